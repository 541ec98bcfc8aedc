// Devmode requests, "Private DevMode", devmode conversion, printer events
// and the initialisation of a new printer.
#include <cstring>

#include "driver/common/createfont.h"
#include "driver/common/printerdata.h"
#include "driver/common/settings.h"
#include "driver/ui/module/devmodesvc.h"
#include "driver/ui/module/sheets.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

namespace {

// Value name that InitializePrinter writes, as REG_SZ, with the text below.
constexpr WCHAR VALUE_USER_MODE_DRIVER[] = u"SPLUserModePrinterDriver";
constexpr WCHAR USER_MODE_DRIVER_TEXT[] = u"QXDRV2";

// Reads through memcpy, so a devmode at any alignment and of an older, shorter shape can be read
// field by field.
WORD ReadWord(const void* base, size_t offset) {
    WORD v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
    return v;
}

void WriteWord(void* base, size_t offset, WORD v) { std::memcpy(static_cast<BYTE*>(base) + offset, &v, sizeof v); }

// Copies an input devmode whose public part is older and shorter than ours:
// its own public bytes, then its private part, at most the size of ours.
void CopyShortInput(void* output, const DEVMODEW* input) {
    // The header words are read before the move, because output may overlap input and the move
    // could change them.
    WORD size = ReadWord(input, offsetof(DEVMODEW, dmSize));
    WORD specVersion = ReadWord(input, offsetof(DEVMODEW, dmSpecVersion));
    WORD extra = ReadWord(input, offsetof(DEVMODEW, dmDriverExtra));
    // The private part is clamped, so at most DRVEXTRA_SIZE bytes follow the caller's public part.
    if (extra > DRVEXTRA_SIZE) extra = DRVEXTRA_SIZE;
    // The caller may pass the same buffer as input and output.
    std::memmove(output, input, static_cast<size_t>(size) + extra);
    constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    // The header is rewritten only when the caller's public part reaches past dmDriverExtra, since
    // a shorter part leaves those offsets outside the copied bytes; the rewrite stores the clamped
    // extra size, so dmDriverExtra matches what was copied.
    if (size >= kHeaderEnd) {
        WriteWord(output, offsetof(DEVMODEW, dmSpecVersion), specVersion);
        WriteWord(output, offsetof(DEVMODEW, dmSize), size);
        WriteWord(output, offsetof(DEVMODEW, dmDriverExtra), extra);
    }
}

void WriteUserModeDriverValue(HANDLE hPrinter, const WCHAR* /*printerName*/, const WCHAR* text) {
    // The text's characters without a terminating zero.
    DWORD chars = 0;
    while (text[chars] != 0) ++chars;
    // The byte count leaves out the terminator, so a six-character text is stored as 12 bytes.
    SetPrinterDataValue(hPrinter, VALUE_USER_MODE_DRIVER, text, chars * sizeof(WCHAR), REG_SZ);
}

// Answers TRUE even when the printer cannot be opened or memory is short; each later step is
// skipped or done on its own. Access level 1 opens the printer with PRINTER_ALL_ACCESS for the
// writes below.
BOOL InitializePrinter(const WCHAR* printerName) {
    HANDLE printer = nullptr;
    if (!OpenPrinterHandle(printerName, 1, &printer)) return TRUE;
    if (HGLOBAL mem = GlobalAlloc(GPTR, sizeof(DEVMODEIMAGE))) {
        auto* image = static_cast<DEVMODEIMAGE*>(mem);
        SetDefaultDevmode(image, printer, printerName);
        // The signature is stamped after the defaults and before WritePrinterExtra, so the stored
        // private devmode carries it.
        image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
        WritePrinterExtra(image, printer, printerName);
        GlobalFree(mem);
    }
    WriteUserModeDriverValue(printer, printerName, USER_MODE_DRIVER_TEXT);
    // The font table is read into a zeroed buffer of AGFA_TABLE_BYTES, which is freed right after
    // the call.
    if (HGLOBAL mem = GlobalAlloc(GPTR, AGFA_TABLE_BYTES)) {
        ReadAgfaFontTable(printer, printerName, static_cast<CREATEFONT*>(mem));
        GlobalFree(mem);
    }
    ClosePrinterHandle(printer);
    return TRUE;
}

}  // namespace

// Starts from the printer's stored devmode in a fresh zeroed image; MergeDevmode runs when
// DM_IN_BUFFER or REQUEST_MERGE is set and input exists.
BOOL ProcessDevmodeRequest(void* output, const DEVMODEW* input, HANDLE hPrinter, const WCHAR* printerName,
                           DWORD request) {
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(DEVMODEIMAGE));
    if (mem == nullptr) return FALSE;
    auto* image = static_cast<DEVMODEIMAGE*>(mem);
    ReadDevmode(image, hPrinter, printerName);

    bool merged = false;
    if ((request & (DM_IN_BUFFER | REQUEST_MERGE)) && input != nullptr) {
        MergeDevmode(image, input, hPrinter, printerName);
        merged = true;
    }
    if ((request & DM_COPY) && output != nullptr) {
        // The input's size is read only after a merge, since input may be null otherwise.
        WORD inputSize = merged ? ReadWord(input, offsetof(DEVMODEW, dmSize)) : 0;
        // An input whose dmSize is smaller than ours goes back in its own, shorter shape instead
        // of the merged devmode.
        if (merged && inputSize < image->dev.dm.dmSize) {
            CopyShortInput(output, input);
        } else {
            // The output may be the input itself.
            std::memmove(output, &image->dev, sizeof(DRVDEVMODE));
        }
    }
    // REQUEST_IMAGE runs last, so when DM_COPY is also set, the whole image overwrites the devmode
    // just copied.
    if ((request & REQUEST_IMAGE) && output != nullptr) std::memmove(output, image, sizeof(DEVMODEIMAGE));
    GlobalFree(mem);
    return TRUE;
}

// Only the printer part of the image, PRINTEREXTRA_SIZE bytes, is stored, as a binary value under
// VALUE_PRIVATE_DEVMODE.
BOOL WritePrinterExtra(const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* /*printerName*/) {
    if (image == nullptr) return FALSE;
    return SetPrinterDataValue(hPrinter, VALUE_PRIVATE_DEVMODE, &image->prn, PRINTEREXTRA_SIZE, REG_BINARY);
}

BOOL DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD /*Flags*/, LPARAM /*lParam*/) {
    // The listed events are acknowledged without work; PRINTER_EVENT_CONFIGURATION_CHANGE (0) and
    // unknown events fail with ERROR_INVALID_PARAMETER.
    switch (DriverEvent) {
        case PRINTER_EVENT_ADD_CONNECTION:
        case PRINTER_EVENT_DELETE_CONNECTION:
        case PRINTER_EVENT_CACHE_REFRESH:
        case PRINTER_EVENT_CACHE_DELETE:
        case PRINTER_EVENT_ATTRIBUTES_CHANGED:
        case PRINTER_EVENT_DELETE:
        case PRINTER_EVENT_CONFIGURATION_UPDATE: return TRUE;
        case PRINTER_EVENT_INITIALIZE: return InitializePrinter(pPrinterName);
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode) {
    // CDM_CONVERT needs input, output and a size of at least DRVDEVMODE_SIZE bytes; a short buffer
    // fails without the needed size being written back.
    if (fMode == CDM_CONVERT) {
        if (pdmIn == nullptr || pdmOut == nullptr || pcbNeeded == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*pcbNeeded < static_cast<LONG>(DRVDEVMODE_SIZE)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
    } else if (fMode == CDM_DRIVER_DEFAULT) {
        if (pcbNeeded == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // A null output is treated like a short buffer: the needed size goes back so the caller
        // can retry.
        if (*pcbNeeded < static_cast<LONG>(DRVDEVMODE_SIZE) || pdmOut == nullptr) {
            *pcbNeeded = DRVDEVMODE_SIZE;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
    } else {
        // CDM_CONVERT351 and any other mode are refused.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE printer = nullptr;
    // Access level 2 opens the printer without explicit defaults.
    if (!OpenPrinterHandle(pPrinterName, 2, &printer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a conversion merges pdmIn; the driver default copies the printer's devmode as
    // ReadDevmode produces it.
    DWORD request = fMode == CDM_CONVERT ? (DM_IN_BUFFER | DM_COPY) : DM_COPY;
    BOOL ok = ProcessDevmodeRequest(pdmOut, fMode == CDM_CONVERT ? pdmIn : nullptr, printer, pPrinterName, request);
    ClosePrinterHandle(printer);
    *pcbNeeded = ok ? static_cast<LONG>(DRVDEVMODE_SIZE) : 0;
    return ok;
}
