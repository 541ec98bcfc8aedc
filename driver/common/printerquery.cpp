/*
 * Answers questions about a printer, its driver and a job from the spooler into caller buffers.
 * GetPrinterInfo zeroes the buffer and sends each selector to a helper. Printer and driver records
 * go through TwoCall: it asks the spooler for the record's size with no buffer, allocates a
 * GlobalBlock of that size, queries again and passes the record to a lambda that copies one field
 * out. The driver directory is written straight into the caller's buffer. GetJobDocumentName takes
 * the same two-call path with the job query.
 */
#include "driver/common/printerquery.h"

#include <cstring>

#include "driver/common/globalblock.h"
#include "driver/common/textconv.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/spooler/winspool.h"

namespace {

// Copies a string into a byte buffer as UTF-16, cut to the buffer and
// terminated; false for a missing string or a buffer without room for one
// character and its terminator.
bool CopyString(void* buffer, DWORD size, const WCHAR* s) {
    if (s == nullptr) return false;
    DWORD chars = size / sizeof(WCHAR);
    if (chars < 1) return false;
    // At most chars - 1 characters are copied, so one slot stays for the terminator: a 10-byte
    // buffer holds 5 characters, 4 of them text.
    CopyBounded(static_cast<WCHAR*>(buffer), chars - 1, s, chars - 1);
    return true;
}

bool CopyAttributes(void* buffer, DWORD size, DWORD attributes) {
    // With fewer than 4 bytes nothing is written and the caller's zeroed buffer stays as it was.
    if (size < sizeof(DWORD)) return false;
    std::memcpy(buffer, &attributes, sizeof(DWORD));
    return true;
}

// Runs the two-call protocol of an information query and hands the filled
// record to `use`.
template <class Query, class Use>
bool TwoCall(Query query, Use use) {
    DWORD needed = 0;
    // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER and report a nonzero size. A
    // success without a buffer, or any other error, ends the query as failed.
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return false;
    // The record's string pointers point into this block, which lives only until TwoCall returns,
    // so `use` must copy what it needs before then.
    GlobalBlock block(needed);
    if (block.get() == nullptr) return false;
    DWORD again = 0;
    if (!query(block.get(), needed, &again)) return false;
    return use(block.get());
}

bool GetPrinterInfo2Field(HANDLE h, void* buffer, DWORD size, int selector) {
    auto query = [h](BYTE* p, DWORD n, DWORD* need) { return GetPrinterW(h, 2, p, n, need) != FALSE; };
    return TwoCall(query, [&](BYTE* raw) {
        PRINTER_INFO_2W info;
        // Only the fixed part is copied out of the raw block; its pointers still lead into the
        // block.
        std::memcpy(&info, raw, sizeof(info));
        switch (selector) {
        case PRNINFO_DRIVERNAME:
        case PRNINFO_DRIVERNAME_B:
            return CopyString(buffer, size, info.pDriverName);
        case PRNINFO_PRINTPROCESSOR:
            return CopyString(buffer, size, info.pPrintProcessor);
        case PRNINFO_PORTNAME:
            return CopyString(buffer, size, info.pPortName);
        case PRNINFO_PRINTERNAME:
            return CopyString(buffer, size, info.pPrinterName);
        case PRNINFO_ATTRIBUTES:
            return CopyAttributes(buffer, size, info.Attributes);
        case PRNINFO_DEVMODE: {
            if (info.pDevMode == nullptr) return false;
            WORD dmSize = 0, dmExtra = 0;
            const BYTE* dm = reinterpret_cast<const BYTE*>(info.pDevMode);
            std::memcpy(&dmSize, dm + offsetof(DEVMODEW, dmSize), sizeof(WORD));
            std::memcpy(&dmExtra, dm + offsetof(DEVMODEW, dmDriverExtra), sizeof(WORD));
            // The devmode is cut to the buffer and still counts as success: dmSize 220 and
            // dmDriverExtra 100 into 256 bytes copies 256 and drops the last 64.
            DWORD n = static_cast<DWORD>(dmSize) + dmExtra;
            if (n > size) n = size;
            std::memcpy(buffer, dm, n);
            return true;
        }
        default:
            return false;
        }
    });
}

bool GetAttributesLevel(HANDLE h, void* buffer, DWORD size, DWORD level) {
    auto query = [h, level](BYTE* p, DWORD n, DWORD* need) { return GetPrinterW(h, level, p, n, need) != FALSE; };
    return TwoCall(query, [&](BYTE* raw) {
        DWORD attributes;
        // Any level but 4 is read as a level-5 record.
        if (level == 4) {
            PRINTER_INFO_4W info;
            std::memcpy(&info, raw, sizeof(info));
            attributes = info.Attributes;
        } else {
            PRINTER_INFO_5W info;
            std::memcpy(&info, raw, sizeof(info));
            attributes = info.Attributes;
        }
        return CopyAttributes(buffer, size, attributes);
    });
}

bool GetDriverDirectory(void* buffer, DWORD size) {
    DWORD needed = 0;
    // The required size is discarded, so a buffer that is too small simply fails.
    return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, static_cast<BYTE*>(buffer), size, &needed) != FALSE;
}

bool GetDriverDirectory3(void* buffer, DWORD size) {
    if (!GetDriverDirectory(buffer, size)) return false;
    WCHAR* dir = static_cast<WCHAR*>(buffer);
    DWORD chars = size / sizeof(WCHAR);
    size_t len = BoundedLength(dir, chars);
    // Appending a backslash, '3' and a terminator needs three more characters: a 520-byte buffer
    // (260 characters) takes a directory of up to 257 characters. When it does not fit, the buffer
    // is zeroed so no partial path is left.
    if (len + 3 > chars) {
        std::memset(buffer, 0, size);
        return false;
    }
    dir[len] = u'\\';
    dir[len + 1] = u'3';
    dir[len + 2] = 0;
    return true;
}

bool GetDriverInfo3File(HANDLE h, void* buffer, DWORD size, int selector) {
    auto query = [h](BYTE* p, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, p, n, need) != FALSE; };
    return TwoCall(query, [&](BYTE* raw) {
        DRIVER_INFO_3W info;
        std::memcpy(&info, raw, sizeof(info));
        // Any selector but PRNINFO_HELPFILE yields the data file.
        return CopyString(buffer, size, selector == PRNINFO_HELPFILE ? info.pHelpFile : info.pDataFile);
    });
}

}  // namespace

BOOL GetPrinterInfo(HANDLE hPrinter, const WCHAR* /*printerName*/, void* buffer, DWORD size, int selector) {
    if (buffer == nullptr) return FALSE;
    // Zeroing first means an unknown selector or a failed query leaves an all-zero buffer. `size`
    // must therefore be the buffer's real size.
    std::memset(buffer, 0, size);
    bool ok = false;
    switch (selector) {
    case PRNINFO_DRIVERNAME:
    case PRNINFO_DRIVERNAME_B:
    case PRNINFO_PRINTPROCESSOR:
    case PRNINFO_DEVMODE:
    case PRNINFO_PORTNAME:
    case PRNINFO_ATTRIBUTES:
    case PRNINFO_PRINTERNAME:
        ok = GetPrinterInfo2Field(hPrinter, buffer, size, selector);
        break;
    case PRNINFO_ATTRIBUTES4:
        ok = GetAttributesLevel(hPrinter, buffer, size, 4);
        break;
    case PRNINFO_ATTRIBUTES5:
        ok = GetAttributesLevel(hPrinter, buffer, size, 5);
        break;
    case PRNINFO_DRIVERDIR:
        ok = GetDriverDirectory(buffer, size);
        break;
    case PRNINFO_DRIVERDIR3:
    case PRNINFO_DRIVERDIR3_B:
    case PRNINFO_DRIVERDIR3_C:
        ok = GetDriverDirectory3(buffer, size);
        break;
    case PRNINFO_HELPFILE:
    case PRNINFO_DATAFILE:
        ok = GetDriverInfo3File(hPrinter, buffer, size, selector);
        break;
    default:
        break;
    }
    return ok ? TRUE : FALSE;
}

BOOL GetJobDocumentName(HANDLE hPrinter, const WCHAR* /*printerName*/, DWORD jobId, WCHAR* dest) {
    if (dest == nullptr) return FALSE;
    // `dest` must hold DOCUMENT_NAME_CHARS characters. A job with no document name gives an empty
    // string and still returns true.
    std::memset(dest, 0, DOCUMENT_NAME_CHARS * sizeof(WCHAR));
    auto query = [hPrinter, jobId](BYTE* p, DWORD n, DWORD* need) {
        return GetJobW(hPrinter, jobId, 1, p, n, need) != FALSE;
    };
    bool ok = TwoCall(query, [&](BYTE* raw) {
        JOB_INFO_1W info;
        std::memcpy(&info, raw, sizeof(info));
        if (info.pDocument != nullptr) CopyBounded(dest, DOCUMENT_NAME_CHARS - 1, info.pDocument, DOCUMENT_NAME_CHARS - 1);
        return true;
    });
    return ok ? TRUE : FALSE;
}
