// Devmode services of the user interface: the one routine through which
// every devmode request goes and the writing of "Private DevMode".
#pragma once

#include "driver/common/devmode.h"
#include "driver/ui/module/drvui.h"

// Requests of ProcessDevmodeRequest besides DM_COPY and DM_IN_BUFFER.
inline constexpr DWORD REQUEST_IMAGE = 0x1000;  // copy the whole image out
inline constexpr DWORD REQUEST_MERGE = 0x2000;  // merge the input, as DM_IN_BUFFER

// Builds the printer's image, merges `input` into it when asked and copies
// the result to `output` (508 bytes, the whole image, or an older, shorter
// input devmode as it came). False only when no memory could be had.
BOOL ProcessDevmodeRequest(void* output, const DEVMODEW* input, HANDLE hPrinter, const WCHAR* printerName,
                           DWORD request);
BOOL WritePrinterExtra(const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName);
