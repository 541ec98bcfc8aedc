// The printer interface module QXDRV1: the records the spooler and the
// applications hand its entry points, their constants, and the sixteen
// exported entry points. Exported names have C linkage so that the module
// loader finds them by name.
#pragma once

#include <cstddef>

#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"
#include "platform/ui/compstui.h"

// ---------------------------------------------------------------- document requests
inline constexpr DWORD DM_ADVANCED = 0x10;
// CreateSheetContext clears the page permission when a document request carries this flag.
inline constexpr DWORD DM_NOPERMISSION = 0x20;
// Makes DocumentSheetMode choose the preferences mode.
inline constexpr DWORD DM_USER_DEFAULT = 0x40;

// A document-properties request, as the spooler passes it to the document
// sheet callback (48 bytes on a 64-bit system).
struct DOCUMENTPROPERTYHEADER {
    // Set to sizeof(DOCUMENTPROPERTYHEADER) by DocumentPropertiesCommon.
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    // Left at 0 by DocumentPropertiesCommon and set to DRVDEVMODE_SIZE by DocumentPropertiesNoUI;
    // a zero value, together with pdmIn equal to pdmOut, is part of the shell-preferences test.
    DWORD cbOut;
    // DM_ flags of the request; 0 asks only for the devmode size.
    DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;
// The assertions bind only on 64-bit builds. There, two WORDs and 4 padding bytes put hPrinter at
// 8, the three later pointers end at 40, and cbOut and fMode end at 48.
static_assert(sizeof(void*) != 8 || sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(sizeof(void*) != 8 || offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40);

// A printer-properties request (24 bytes on a 64-bit system).
inline constexpr WORD DPS_NOPERMISSION = 0x0001;
// Flags carries DPS_NOPERMISSION; the two WORDs, 4 padding bytes and two 8-byte pointers make 24
// bytes.
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;
static_assert(sizeof(void*) != 8 || sizeof(DEVICEPROPERTYHEADER) == 24);

// DevQueryPrintEx accepts this without reading it.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// ---------------------------------------------------------------- devmode conversion
inline constexpr DWORD CDM_CONVERT = 1;
// DrvConvertDevMode refuses this mode with ERROR_INVALID_PARAMETER.
inline constexpr DWORD CDM_CONVERT351 = 2;
// Asks DrvConvertDevMode for the printer's devmode without an input.
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// ---------------------------------------------------------------- printer events
inline constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
// DrvPrinterEvent acknowledges these, apart from INITIALIZE, with no work.
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
// Triggers InitializePrinter, which writes the default private devmode.
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;
inline constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
inline constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
inline constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
inline constexpr INT PRINTER_EVENT_CONFIGURATION_UPDATE = 8;

// What DrvDocumentEvent returns for every escape.
inline constexpr INT DOCUMENTEVENT_UNSUPPORTED = 0;

// ---------------------------------------------------------------- device capabilities
inline constexpr WORD DC_FIELDS = 1;
// Capability answers these by index; an index it has no case for answers GDI_ERROR.
inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_PAPERSIZE = 3;
inline constexpr WORD DC_MINEXTENT = 4;
inline constexpr WORD DC_MAXEXTENT = 5;
inline constexpr WORD DC_BINS = 6;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_SIZE = 8;
inline constexpr WORD DC_EXTRA = 9;
inline constexpr WORD DC_VERSION = 10;
inline constexpr WORD DC_DRIVER = 11;
inline constexpr WORD DC_BINNAMES = 12;
inline constexpr WORD DC_ENUMRESOLUTIONS = 13;
inline constexpr WORD DC_FILEDEPENDENCIES = 14;
inline constexpr WORD DC_TRUETYPE = 15;
// Names come back as fixed 64-character slots, also through DrvSplDeviceCaps.
inline constexpr WORD DC_PAPERNAMES = 16;
inline constexpr WORD DC_ORIENTATION = 17;
inline constexpr WORD DC_COPIES = 18;
// Capability has no case for this one, so the answer is GDI_ERROR; the same holds for
// DC_DATATYPE_PRODUCED, the manufacturer, model, personality, print rate and printer memory
// queries, and DC_NUP.
inline constexpr WORD DC_BINADJUST = 19;
inline constexpr WORD DC_EMF_COMPLIANT = 20;
inline constexpr WORD DC_DATATYPE_PRODUCED = 21;
inline constexpr WORD DC_COLLATE = 22;
inline constexpr WORD DC_MANUFACTURER = 23;
inline constexpr WORD DC_MODEL = 24;
inline constexpr WORD DC_PERSONALITY = 25;
inline constexpr WORD DC_PRINTRATE = 26;
inline constexpr WORD DC_PRINTRATEUNIT = 27;
inline constexpr WORD DC_PRINTERMEM = 28;
// Answered with the same list as DC_PAPERNAMES.
inline constexpr WORD DC_MEDIAREADY = 29;
inline constexpr WORD DC_STAPLE = 30;
inline constexpr WORD DC_PRINTRATEPPM = 31;
inline constexpr WORD DC_COLORDEVICE = 32;
inline constexpr WORD DC_NUP = 33;
inline constexpr WORD DC_MEDIATYPENAMES = 34;
inline constexpr WORD DC_MEDIATYPES = 35;
// Capability's answer to DC_TRUETYPE.
inline constexpr DWORD DCTT_BITMAP = 1;
// Equals a LONG -1 cast to DWORD, which is how unsupported capabilities come out.
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

// Cast to WORD for the single row of the bin table.
inline constexpr SHORT DMBIN_USER = 256;
// DC_MEDIATYPES reports these in this order.
inline constexpr DWORD DMMEDIA_STANDARD = 1;
inline constexpr DWORD DMMEDIA_TRANSPARENCY = 2;
inline constexpr DWORD DMMEDIA_GLOSSY = 3;

// ---------------------------------------------------------------- exports
#define QXDRV1_EXPORT extern "C" __attribute__((visibility("default")))

// QXDRV1_EXPORT gives each of these C linkage and default visibility, so their names are exported
// unmangled.
QXDRV1_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
// When called with a null info block, it handles lParam as a document header without showing a
// sheet.
QXDRV1_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
QXDRV1_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
QXDRV1_EXPORT LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                         DEVMODEW* pdmInput, DWORD fMode);
QXDRV1_EXPORT LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                 DEVMODEW* pdmOutput, DEVMODEW* pdmInput);
// Answers TRUE only when the sheet host reports a nonzero result.
QXDRV1_EXPORT BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
QXDRV1_EXPORT INT DrvDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                   PVOID pvOut);
QXDRV1_EXPORT BOOL DevQueryPrint(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD* pResID);
QXDRV1_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);
QXDRV1_EXPORT BOOL DrvQueryColorProfile(HANDLE hPrinter, DEVMODEW* pdmSrc, ULONG ulQueryMode, void* pvProfileData,
                                        ULONG* pcbProfileData, ULONG* pflProfileData);
QXDRV1_EXPORT BOOL DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD dwLevel, LPBYTE lpAttributeInfo);
QXDRV1_EXPORT BOOL DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);
QXDRV1_EXPORT BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                     DWORD fMode);
// Builds a fresh image from the printer and pDevMode on each call.
QXDRV1_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput,
                                          DEVMODEW* pDevMode);
// Answers only the paper-name queries; cchBuf counts characters, not bytes.
QXDRV1_EXPORT DWORD DrvSplDeviceCaps(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput,
                                     DWORD cchBuf, DEVMODEW* pDevMode);
QXDRV1_EXPORT BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
