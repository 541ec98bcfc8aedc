// The devmode GetPrinterW answers for a printer at level 2 (what an
// application gets), 8 (the printer's default) or 9 (the user's printing
// preferences), read with the two-call protocol.
#pragma once

#include <cstring>
#include <vector>

#include "platform/spooler/winspool.h"

namespace qx::spooler::test {

// The devmode's dmSize + dmDriverExtra bytes; empty when the level answers
// none or the call fails.
inline std::vector<BYTE> PrinterDevmode(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterW(printer, level, buf.data(), needed, &needed)) return {};
    DEVMODEW* dm = nullptr;
    if (level == 2) {
        PRINTER_INFO_2W info;
        std::memcpy(&info, buf.data(), sizeof info);
        dm = info.pDevMode;
    } else {
        PRINTER_INFO_9W info;
        std::memcpy(&info, buf.data(), sizeof info);
        dm = info.pDevMode;
    }
    if (!dm) return {};
    const auto* at = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(at, at + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace qx::spooler::test
