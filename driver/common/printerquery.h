// Questions about the printer, its driver and a job, answered from the
// spooler.
#pragma once

#include "platform/core/wintypes.h"

// Selectors of GetPrinterInfo.
enum PRNINFO : int {
    PRNINFO_DRIVERNAME = 0,
    PRNINFO_DRIVERDIR3 = 1,
    PRNINFO_DRIVERDIR = 2,
    PRNINFO_DRIVERDIR3_B = 3,
    PRNINFO_PRINTPROCESSOR = 4,
    PRNINFO_DEVMODE = 10,
    PRNINFO_DRIVERNAME_B = 11,
    PRNINFO_PORTNAME = 12,
    PRNINFO_ATTRIBUTES = 13,
    PRNINFO_PRINTERNAME = 14,
    PRNINFO_ATTRIBUTES4 = 20,
    PRNINFO_ATTRIBUTES5 = 30,
    PRNINFO_DRIVERDIR3_C = 100,
    PRNINFO_HELPFILE = 110,
    PRNINFO_DATAFILE = 111,
};

// Stores the answer to `selector` in `buffer` (zeroed first, `size` bytes)
// and answers true when it did. Strings are cut to the buffer and always
// terminated; the devmode is copied for dmSize + dmDriverExtra bytes at most.
// The printer name is not used; the handle is.
BOOL GetPrinterInfo(HANDLE hPrinter, const WCHAR* printerName, void* buffer, DWORD size, int selector);

inline constexpr int DOCUMENT_NAME_CHARS = MAX_PATH;

// The job's document name into a 260-character destination (zeroed first,
// cut and terminated); true when the job could be queried.
BOOL GetJobDocumentName(HANDLE hPrinter, const WCHAR* printerName, DWORD jobId, WCHAR* dest);
