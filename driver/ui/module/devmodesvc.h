// Devmode services of the user interface: the one routine through which
// every devmode request goes, the writing of "Private DevMode", printer
// initialisation and the capability tables.
#pragma once

#include "driver/common/devmode.h"
#include "driver/ui/module/drvui.h"

// Requests of ProcessDevmodeRequest besides DM_COPY and DM_IN_BUFFER.
inline constexpr DWORD REQUEST_IMAGE = 0x1000;  // copy the whole image out
inline constexpr DWORD REQUEST_MERGE = 0x2000;  // merge the input, as DM_IN_BUFFER

inline constexpr WCHAR VALUE_USER_MODE_DRIVER[] = u"SPLUserModePrinterDriver";
inline constexpr WCHAR USER_MODE_DRIVER_TEXT[] = u"QXDRV2";

// Builds the printer's image, merges `input` into it when asked and copies
// the result to `output` (508 bytes, the whole image, or an older, shorter
// input devmode as it came). False only when no memory could be had.
BOOL ProcessDevmodeRequest(void* output, const DEVMODEW* input, HANDLE hPrinter, const WCHAR* printerName,
                           DWORD request);
BOOL WritePrinterExtra(const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);
void WriteUserModeDriverValue(HANDLE hPrinter, const WCHAR* printerName, const WCHAR* text);
BOOL InitializePrinter(const WCHAR* printerName);

// ---------------------------------------------------------------- capabilities
inline constexpr int BIN_NAME_CHARS = 24;
inline constexpr int MEDIA_NAME_CHARS = 64;
inline constexpr int CAP_PAPER_NAME_CHARS = 64;
inline constexpr SHORT MIN_EXTENT_X = 250, MIN_EXTENT_Y = 150;
inline constexpr SHORT MAX_EXTENT_X = 1180, MAX_EXTENT_Y = 2060;

struct BINENTRY {
    WCHAR Name[BIN_NAME_CHARS];  // empty ends the table
    WORD Id;
};
struct MEDIATYPEENTRY {
    WCHAR Name[MEDIA_NAME_CHARS];  // empty ends the table
    DWORD Value;
};
extern const BINENTRY BinTable[];
extern const MEDIATYPEENTRY MediaTypeTable[];

int GetBinCount();
void GetBinName(int index, WCHAR* output, int chars);
WORD GetBinId(int index);
int GetMediaTypeCount();
void GetMediaTypeName(int index, WCHAR* output, int chars);
DWORD GetMediaTypeId(int index);
LONG GetMinExtent();
LONG GetMaxExtent();
LONG GetOrientationAngle();
LONG GetMaxCopies();
LONG CapabilityUnsupported();
// Writes the paper names, 64 characters each, as many as `outputChars`
// holds; answers the number written.
int ListPaperNames(const DEVMODEIMAGE* image, DWORD outputChars, WCHAR* output);
int ListReadyPaperNames(const DEVMODEIMAGE* image, DWORD outputChars, WCHAR* output);
