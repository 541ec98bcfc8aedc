/*
 * Reads download-font descriptions out of printer data: a count record, a fixed 100-byte record
 * per font, and each font's character codes, which are stored in numbered parts. Each reader
 * zeroes its destination before reading, so any field that a failed or short read leaves untouched
 * is zero. The codes are gathered part by part into one caller array.
 */
#include "driver/common/dlfont.h"

#include <algorithm>
#include <cstring>

#include "driver/common/printerdata.h"
#include "driver/common/textconv.h"

// The stored bytes are copied straight into these structs, so their field offsets must match the
// stored layout.
static_assert(offsetof(DLFONTCOUNT, FontCount) == 2);
static_assert(offsetof(DLFONTCODE, Word1) == 2 && offsetof(DLFONTCODE, Width) == 4);

BOOL ReadDownloadFontCount(HANDLE hPrinter, const WCHAR* /*printerName*/, DLFONTCOUNT* dest) {
    std::memset(dest, 0, sizeof(*dest));
    // The result is not checked: GetPrinterDataExact copies only a value of exactly six bytes, and
    // anything else leaves the zeroed record.
    GetPrinterDataExact(hPrinter, u"FONT_NUM", dest, sizeof(*dest));
    return TRUE;
}

BOOL ReadDownloadFontData(HANDLE hPrinter, const WCHAR* printerName, DLFONTDATA* dest, int n) {
    std::memset(dest, 0, sizeof(*dest));
    WCHAR name[32];
    FormatStringW(name, 32, u"FONT%d_DATA", n);
    DWORD needed = 0;
    return GetPrinterDataValue(hPrinter, printerName, name, dest, sizeof(*dest), &needed);
}

int ReadDownloadFontCodes(HANDLE hPrinter, const WCHAR* printerName, DLFONTCODE* dest, int count, int n) {
    if (dest == nullptr || count <= 0) return 0;
    std::memset(dest, 0, static_cast<size_t>(count) * sizeof(DLFONTCODE));
    WCHAR name[32];
    FormatStringW(name, 32, u"FONT%d_CODE_NUM", n);
    WORD parts = 0;
    DWORD needed = 0;
    // If the count value is missing or is zero, no codes are read and the destination stays
    // zeroed.
    if (!GetPrinterDataValue(hPrinter, printerName, name, &parts, sizeof(parts), &needed) || parts < 1) return 0;
    int read = 0;
    for (int m = 1; m <= parts && read < count; ++m) {
        // For example, a count of 9000 asks parts 1, 2 and 3 for 4000, 4000 and 1000 codes.
        int take = std::min(count - read, DLFONT_CODES_PER_PART);
        DWORD bytes = static_cast<DWORD>(take) * sizeof(DLFONTCODE);
        FormatStringW(name, 32, u"FONT%d_CODE%02d", n, m);
        if (!GetPrinterDataValue(hPrinter, printerName, name, dest + read, bytes, &needed)) break;
        // needed is capped at the bytes asked for, so got never exceeds take; a trailing partial
        // entry is dropped by the division.
        int got = static_cast<int>(std::min(needed, bytes) / sizeof(DLFONTCODE));
        read += got;
        if (got < take) break;
    }
    return read;
}
