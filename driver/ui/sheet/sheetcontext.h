// The property-sheet framework of the driver user interface: the per-sheet
// context, the page table, the records of the item-based page interface, and
// the glue between pages, the common property sheet UI and the settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/common/createfont.h"
#include "driver/common/devmode.h"
#include "driver/ui/drvui.h"
#include "driver/ui/preview.h"
#include "driver/ui/toolkit.h"
#include "platform/ui/compstui.h"

inline constexpr int MAX_PAGES = 20;
inline constexpr uint64_t PAGEKIND_DIALOG = 5;
inline constexpr int PRINTER_NAME_CHARS = 260;
inline constexpr int BACKUP_NAME_CHARS = 130;
inline constexpr WORD ICON_ID_PRINTER = 64062;       // a standard icon of the sheet host
inline constexpr WORD STRING_ID_DEVICE_TITLE = 64717;
inline constexpr WORD STRING_ID_OPTION_NAME = 64734;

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

// One open property sheet. It lives in a private heap of its own; every field
// starts zero.
struct SHEETCONTEXT {
    // guard
    SHEETCONTEXT* Self;
    DWORD Size;
    // pages
    LONG PageCount;
    PAGEENTRY Pages[MAX_PAGES];
    // the printer
    HANDLE hPrinter;
    WCHAR PrinterName[PRINTER_NAME_CHARS];
    WCHAR HelpFile[PRINTER_NAME_CHARS];
    LONG Permission;
    LONG SheetMode;
    DEVMODEIMAGE* Image;
    HANDLE Heap;
    HANDLE ItemHeap;
    DEVMODEIMAGE WorkImage;
    PAGEUI PageUI[MAX_PAGES];
    PFNCOMPROPSHEET pfnComPropSheet;
    HANDLE hComPropSheet;
    // item table of the item-based pages
    OPTITEM* Items;
    LONG ItemCapacity;
    LONG ItemCount;
    LONG FirstItemOfPage;
    // paper page and its dialogs
    PAPERINFO EditPaper;      // the record the page previews and dialog 114 edits
    SHORT PaperIndex;         // the index selected in the page's paper list
    SHORT PaperEditMode;      // PAPEREDIT_NEW, PAPEREDIT_REGISTERED or PAPEREDIT_FREE
    SHORT ReferenceIndex;     // the paper chosen in dialog 121, -1 none
    BOOL ReferenceFlag;       // "data reference" is checked on the page
    WORD PaperLimits[PAPER_LIMIT_COUNT];  // minimum and maximum of each size, in the record's unit
    BOOL Initialising;        // a dialog is filling its controls
    LONG LastSizeEdit;        // the size or offset edit that last had the focus, 0 none
    BOOL PendingSpinClick;    // an up-down was clicked; its edit is rewritten at the next paint
    LONG PendingSpinId;
    // create-font state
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
    // settings file names
    WCHAR BackupReadName[BACKUP_NAME_CHARS];
    WCHAR BackupWriteName[BACKUP_NAME_CHARS];
    // paper preview
    PREVIEWGEOMETRY Preview;
    WORD LabelBitmap;         // the orientation picture of the paper page
    WORD GuideBitmap;         // the picture of the size being edited
    BOOL WholeView;
    PREVIEWSHAPE Shapes[MAX_PREVIEW_SHAPES];
    SHORT ShapeCount;
    // dialog flags, description line, test print, library path
    DWORD PaperDialogFlags;
    DWORD FontDialogFlags;
    const DESCRIPTIONENTRY* CurrentDescription;
    LONG TestPattern;
    WCHAR LibraryPath[MAX_PATH];
    // TrueType tables; the flags say which of the font tables were read from
    // printer data, and only those are ever written back.
    BOOL CreateFontsLoaded;
    // Part of "CreateFont Data" could not be read: the lists show the rest,
    // and the create-font page says so and offers no change.
    BOOL CreateFontsUnreadable;
    BOOL AgfaTableLoaded;
    BOOL BarcodeTTTableLoaded;
    CREATEFONT BarcodeTTFontTable[BARCODE_TT_FONT_COUNT];
    CREATEFONT AgfaFontTable[AGFA_FONT_COUNT];
    // guard
    SHEETCONTEXT* SelfEnd;
};

// ---------------------------------------------------------------- module
HINSTANCE GetDriverInstance();
// Dialog templates and strings of the module, registered for its instance.
void RegisterDriverResources(HINSTANCE instance);

// ---------------------------------------------------------------- requests
LONG DocumentPropertiesCommon(HWND window, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode);
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header);
LONG CallCommonPropertySheetUI(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result);

// ---------------------------------------------------------------- context
SHEETCONTEXT* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device);
void FreeSheetContext(SHEETCONTEXT* context);
BOOL IsValidSheetContext(const SHEETCONTEXT* context);
void BuildPageTable(SHEETCONTEXT* context, const WCHAR* printerName, LONG mode);
// SHEETMODE of a document request.
LONG DocumentSheetMode(const DOCUMENTPROPERTYHEADER* header);

// ---------------------------------------------------------------- page glue
BOOL SetSheetResultOk(SHEETCONTEXT* context, HWND page);
BOOL MarkPageChanged(HWND page);
BOOL MarkSheetChanged(HWND dialog);
BOOL RefreshPublicFields(SHEETCONTEXT* context, HWND window);
void SetDlgContext(HWND window, int index, void* pointer);
void* GetDlgContext(HWND window, int index);
INT_PTR RunDialogBox(HINSTANCE instance, HWND owner, int templateId, DLGPROC proc, LPARAM parameter);
BOOL OpenPrinterHandle(const WCHAR* printerName, int access, HANDLE* handle);
BOOL ClosePrinterHandle(HANDLE handle);

// ---------------------------------------------------------------- page conventions
// Keeps the sheet context of a page (the PROPSHEETPAGEW's parameter) at
// WM_INITDIALOG and answers it; PageContext answers it later, null when the
// page has none or it is damaged.
SHEETCONTEXT* KeepPageContext(HWND page, LPARAM propSheetPage);
SHEETCONTEXT* PageContext(HWND page);
// Sets the page's message result and answers TRUE.
INT_PTR SetPageAnswer(HWND page, LRESULT value);
// PSN_APPLY of the operation, paper, extended-processing and utility pages:
// the sheet's result, then the font tables.
void ApplyDocumentPage(SHEETCONTEXT* context, HWND page);
// The page notifications of the operation, paper, extended-processing and
// utility pages: `fill` at PSN_SETACTIVE, `read` at PSN_KILLACTIVE (false
// refuses to leave the page), the common apply, nothing on reset. Answers
// FALSE for any other notification.
using PageFill = void (*)(HWND page, SHEETCONTEXT* context);
using PageRead = BOOL (*)(HWND page, SHEETCONTEXT* context);
INT_PTR HandlePageNotify(HWND page, SHEETCONTEXT* context, const NMHDR* nm, PageFill fill, PageRead read);
// Keeps the sheet context a modal dialog was opened with; a missing or damaged
// one ends the dialog with 2 and answers null.
SHEETCONTEXT* KeepDialogContext(HWND dialog, LPARAM parameter);
// The sheet context KeepDialogContext kept; null when it is missing or damaged.
SHEETCONTEXT* DialogContext(HWND dialog);
// Writes `text` into the description line and selects the dialog's table.
void StartDescriptionLine(HWND window, SHEETCONTEXT* context, int dialog, const WCHAR* text);
// Shows a control's description from the selected table, ranges as plain integers.
void DescribeControl(HWND window, SHEETCONTEXT* context, int control);
void EnableDlgItem(HWND window, int control, BOOL enable);
// Empties a combo box and lists the display names of an option table.
void FillOptionCombo(HWND window, int control, const OPTIONENTRY* table);

// ---------------------------------------------------------------- modal dialogs
inline constexpr int DLG_PAPER_REGISTER = 114;
inline constexpr int DLG_REFERENCE_PAPER = 121;
inline constexpr int DLG_DEVICE = 122;
inline constexpr int DLG_BACKUP = 153;
inline constexpr int DLG_FONT_INFO = 154;
inline constexpr int DLG_TEST_PRINT = 155;
// Opens one of the modal dialogs of the pages with the sheet context as its
// parameter; answers its end code, -1 when it cannot be made, 2 for a dialog
// that is not offered.
INT_PTR OpenModalDialog(HWND parent, int dialogId, SHEETCONTEXT* context);
INT_PTR PaperRegisterDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ReferencePaperDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- pages
BOOL IsUserAdministrator();
// Writes the registry value "SyncPrint" of the sheet's printer (1 for a
// non-zero value, else 0), creating its key when needed.
void WriteSyncPrint(const SHEETCONTEXT* context, SHORT syncPrint);
void ShowModuleVersions(HWND page);
void InitOperationPage(HWND page, SHEETCONTEXT* context);
// `first` also pairs the edits with their up-downs (at WM_INITDIALOG).
void InitExtendedPage(HWND page, SHEETCONTEXT* context, BOOL first);
void FillOverlayCombo(HWND page, const DEVMODEIMAGE* image);
void InitPaperPage(HWND page, SHEETCONTEXT* context, BOOL first);
void FillPaperCombo(HWND page, const DEVMODEIMAGE* image);
void DeletePaper(DEVMODEIMAGE* image, int index);
// The PaperID of a paper index: 258 + i for a registered paper, else 257.
SHORT PaperIndexToId(const DEVMODEIMAGE* image, int index);

// ---------------------------------------------------------------- paper registration
// The 16 size limits in 0.1 mm for the image's head density (305 when it has
// none); direction 0 converts them to 0.001 inch, 1 back to 0.1 mm.
void ComputePaperLimits(WORD* limits, const DEVMODEIMAGE* image);
void ConvertPaperLimits(WORD* limits, int direction);
void SetNewPaperDefaults(PAPERINFO* paper);
void InitPaperRegisterDlg(SHEETCONTEXT* context, HWND dialog, BOOL fill);
void GetPaperFields(HWND dialog, PAPERINFO* paper);
void GetPaperFieldsDerived(HWND dialog, PAPERINFO* paper);
void ChangePaperUnit(HWND dialog, int oldUnit, int newUnit, int dpi);
// The checks of the registration dialog; each shows its own message.
bool CheckPaperName(HWND dialog, const DEVMODEIMAGE* image, WCHAR* name, int skip);
bool CheckPaperLimits(HWND dialog, const WORD* limits, int unit, int compatibility);
bool CheckPrintableArea(HWND dialog, const DEVMODEIMAGE* image, const PAPERINFO* paper);

// ---------------------------------------------------------------- page procedures
INT_PTR VersionPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR PaperPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR OperationPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ExtendedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CreateFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR TrueTypePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR EmptyPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------- font data of a sheet
// Reads the create fonts, the settings-file names and the TrueType table
// (document and printing-preferences sheets only) and frees them.
void LoadSheetFontData(SHEETCONTEXT* context);
void FreeSheetFontData(SHEETCONTEXT* context);
// Barcode fonts first, at most 70; decorated fonts at most what is left of 70.
void TrimCreateFontCounts(int* decoCount, int* barCount);
// Direction 0 reads the count of "CreateFont Number" (0 unless 6 bytes);
// direction 1 stores {count, DRIVER_VERSION, 0} and answers the count, or -1
// when the write failed.
int TransferCreateFontCount(HANDLE hPrinter, const WCHAR* printerName, int count, int direction);
// Stores the lists, trimmed as above: "CreateFont Data" first, then
// "CreateFont Number" only when the data was stored; answers whether both were.
BOOL WriteCreateFontData(HANDLE hPrinter, const WCHAR* printerName, int decoCount, int barCount,
                         const CREATEFONT* decoFonts, const CREATEFONT* barFonts);
// Writes what the sheet loaded: the create fonts, "Agfa TrueType Font" and,
// when asked, "Barcode Truetype Font".
void WriteSheetCreateFonts(SHEETCONTEXT* context);
void WriteSheetAgfaTable(SHEETCONTEXT* context);
void WriteSheetBarcodeTTTable(SHEETCONTEXT* context);
