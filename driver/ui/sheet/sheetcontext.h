// The per-sheet context of the driver user interface: the record every page
// and dialog works on, the page table, the records of the item-based page
// interface, and the module handle the sheets' resources come from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/common/createfont.h"
#include "driver/common/devmode.h"
#include "driver/common/paper_limits.h"
#include "platform/core/wintypes.h"
#include "platform/ui/compstui.h"
#include "platform/ui/winuser.h"

struct DESCRIPTIONENTRY;

inline constexpr int MAX_PAGES = 20;
inline constexpr uint64_t PAGEKIND_DIALOG = 5;
inline constexpr int PRINTER_NAME_CHARS = 260;
inline constexpr int BACKUP_NAME_CHARS = 130;
// The printer data values of the settings-file names the sheet remembers.
inline constexpr WCHAR BACKUP_READ_NAME_VALUE[] = u"BackupFile Read Name";
inline constexpr WCHAR BACKUP_WRITE_NAME_VALUE[] = u"BackupFile Write Name";

enum SHEETMODE : LONG {
    SHEETMODE_DOCUMENT = 0,
    SHEETMODE_ADVANCED = 1,
    SHEETMODE_PREFERENCES = 2,
    SHEETMODE_PRINTER = 3,
};

// Page templates of the sheets.
inline constexpr int DLG_VERSION_PAGE = 145;
inline constexpr int DLG_PAPER_PAGE = 111;
inline constexpr int DLG_OPERATION_PAGE = 110;
inline constexpr int DLG_EXTENDED_PAGE = 117;
inline constexpr int DLG_CREATEFONT_PAGE = 129;
inline constexpr int DLG_UTILITY_PAGE = 102;
inline constexpr int DLG_TRUETYPE_PAGE = 157;
inline constexpr int DLG_EMPTY_PAGE = 100;  // the one page of a sheet without pages

struct PAGEENTRY {
    uint64_t Kind;
    DLGPROC Proc;
    DWORD TemplateId;
};

// Records of the item-based page interface of systems before Windows XP.
// They are built for every page and handed over only on those systems.
struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;
    ULONG_PTR UserData;
    LPWSTR pName;
    LONG_PTR Sel;
    void* pExtension;
    void* pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
};
static_assert(sizeof(void*) != 8 || sizeof(OPTITEM) == 88);
inline constexpr DWORD OPTIF_CALLBACK = 0x0004;

struct DLGPAGE {
    WORD cbSize;
    WORD Flags;
    DLGPROC DlgProc;
    LPWSTR pTabName;
    ULONG_PTR IconID;
    WORD DlgTemplateID;
};
static_assert(sizeof(void*) != 8 || sizeof(DLGPAGE) == 40);

struct COMPROPSHEETUI {
    WORD cbSize;
    WORD Flags;
    HINSTANCE hInstCaller;
    LPWSTR pCallerName;
    ULONG_PTR UserData;
    LPWSTR pHelpFile;
    void* pfnCallBack;
    OPTITEM* pOptItem;
    DLGPAGE* pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    LPWSTR pOptItemName;
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
};
static_assert(sizeof(void*) != 8 || sizeof(COMPROPSHEETUI) == 128);
inline constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;

struct PAGEUI {
    HANDLE hPage;  // what the sheet host answered when the page was added
    COMPROPSHEETUI ComPropSheetUI;
    DLGPAGE DlgPage;
};

// ---------------------------------------------------------------- paper preview
inline constexpr int MAX_PREVIEW_SHAPES = 16;

// Edit modes of the paper registration dialog.
inline constexpr SHORT PAPEREDIT_NEW = 0;
inline constexpr SHORT PAPEREDIT_REGISTERED = 1;
inline constexpr SHORT PAPEREDIT_FREE = 2;

// A label scaled into a preview control.
struct PREVIEWGEOMETRY {
    RECT Area;  // the control's client rectangle
    LONG CenterX;
    LONG CenterY;
    SHORT LabelWidth;
    SHORT LabelLength;
    SHORT PrintableLeft;
    SHORT PrintableTop;
    SHORT PrintableWidth;
    SHORT PrintableLength;
    SHORT Gap;
    RECT Square;  // the guide square, relative to the printable area's corner
    float Scale;
    SHORT Unit;
};

// One label of the stack, in control coordinates.
struct PREVIEWSHAPE {
    RECT Label;
    RECT Printable;
    RECT Guide;
};

// ---------------------------------------------------------------- the sheet
// One open property sheet. It lives in a private heap of its own; every field
// starts zero. Its groups follow one another in the order below, between the
// guard at its start and the second self pointer in its last field.
struct SHEETCONTEXT {
    // guard
    SHEETCONTEXT* Self;
    DWORD Size;
    // the page table
    struct PageTable {
        LONG Count;  // at most MAX_PAGES
        PAGEENTRY Entry[MAX_PAGES];
    } Pages;
    // the printer
    struct PrinterRef {
        HANDLE Handle;  // as the request's header gave it
        WCHAR Name[PRINTER_NAME_CHARS];
        WCHAR HelpFile[PRINTER_NAME_CHARS];  // the driver's help file
    } Printer;
    // what the sheet may do and for whom it is shown
    struct AccessState {
        LONG Permission;  // nonzero when the user may change the printer's stored settings
        LONG SheetMode;   // SHEETMODE
    } Access;
    // the working image every page reads and writes (WorkImage)
    DEVMODEIMAGE* Image;
    // the context's own heap and the heap of the item table
    struct HeapPair {
        HANDLE Own;
        HANDLE Items;
    } Heaps;
    DEVMODEIMAGE WorkImage;
    // the pages' records for the sheet host and what came with the sheet
    struct HostState {
        PAGEUI PageUI[MAX_PAGES];
        PFNCOMPROPSHEET pfnComPropSheet;
        HANDLE hComPropSheet;
    } Host;
    // item table of the item-based pages
    struct ItemTable {
        OPTITEM* Table;
        LONG Capacity;
        LONG Count;
        LONG FirstOfPage;  // the item of the page being recorded
    } Items;
    // paper page and its dialogs
    struct PaperState {
        PAPERINFO EditPaper;                  // the record the page previews and dialog 114 edits
        SHORT PaperIndex;                     // the index selected in the page's paper list
        SHORT PaperEditMode;                  // PAPEREDIT_NEW, PAPEREDIT_REGISTERED or PAPEREDIT_FREE
        SHORT ReferenceIndex;                 // the paper chosen in dialog 121, -1 none
        BOOL ReferenceFlag;                   // "data reference" is checked on the page
        WORD PaperLimits[PAPER_LIMIT_COUNT];  // minimum and maximum of each size, in the record's unit
        BOOL Initialising;                    // a dialog is filling its controls
        LONG LastSizeEdit;                    // the size or offset edit that last had the focus, 0 none
        BOOL PendingSpinClick;                // an up-down was clicked; its edit is rewritten at the next paint
        LONG PendingSpinId;
    } Paper;
    // create-font state
    struct FontState {
        LONG FontDialogMode;
        CREATEFONT EditFont;
        LONG EditIndex;
        LONG DecoFontCount;
        CREATEFONT* DecoFonts;
        LONG BarFontCount;
        CREATEFONT* BarFonts;
        BOOL DecoReference;
        BOOL BarReference;
        BOOL EditFontCopied;  // the page copied a list entry into EditFont for reference
        SHORT DecoDlgBusy;    // the decorated-font dialog is rewriting its own controls
        WCHAR BarcodeLibPath[MAX_PATH];
        // The lists were read from printer data; only then are they written back.
        BOOL CreateFontsLoaded;
        // Part of "CreateFont Data" could not be read: the lists show the rest,
        // and the create-font page says so and offers no change.
        BOOL CreateFontsUnreadable;
    } Fonts;
    // settings file names ("BackupFile Read Name", "BackupFile Write Name")
    struct BackupNames {
        WCHAR ReadName[BACKUP_NAME_CHARS];
        WCHAR WriteName[BACKUP_NAME_CHARS];
    } Backup;
    // paper preview
    struct PreviewState {
        PREVIEWGEOMETRY Geometry;
        WORD LabelBitmap;  // the orientation picture of the paper page
        WORD GuideBitmap;  // the picture of the size being edited
        BOOL WholeView;
        PREVIEWSHAPE Shapes[MAX_PREVIEW_SHAPES];
        SHORT ShapeCount;
    } Preview;
    // dialog flags, description line, test print, library path
    struct DialogState {
        DWORD PaperDialogFlags;
        DWORD FontDialogFlags;
        const DESCRIPTIONENTRY* CurrentDescription;
        LONG TestPattern;
        WCHAR LibraryPath[MAX_PATH];  // the outside library being loaded
    } Dialogs;
    // TrueType tables; the flags say which were read from printer data, and
    // only those are ever written back.
    struct TrueTypeTables {
        BOOL AgfaTableLoaded;
        BOOL BarcodeTTTableLoaded;
        CREATEFONT BarcodeTTFontTable[BARCODE_TT_FONT_COUNT];
        CREATEFONT AgfaFontTable[AGFA_FONT_COUNT];
    } TrueType;
    // guard
    SHEETCONTEXT* SelfEnd;
};
// The guard opens and closes the block, so that IsValidSheetContext sees a
// block cut short or overrun at either end.
static_assert(offsetof(SHEETCONTEXT, Self) == 0);
static_assert(offsetof(SHEETCONTEXT, Size) == sizeof(SHEETCONTEXT*));
static_assert(offsetof(SHEETCONTEXT, SelfEnd) == sizeof(SHEETCONTEXT) - sizeof(SHEETCONTEXT*));

// A context made by CreateSheetContext and not yet freed: both self pointers
// and the size word intact.
BOOL IsValidSheetContext(const SHEETCONTEXT* context);

// ---------------------------------------------------------------- module
// The module's instance, kept by DllMain; the sheets' templates, strings and
// pictures are registered for it.
HINSTANCE GetDriverInstance();
void KeepDriverInstance(HINSTANCE instance);
