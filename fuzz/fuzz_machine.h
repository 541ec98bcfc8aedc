// One simulated machine with a printer of this driver, made once per fuzzing
// process and reused by every input.
#pragma once

#include <string>

#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"

namespace qxfuzz {

inline constexpr const char16_t* kPrinter = u"Label";

// Adds a printer of this driver named `name` to the current machine and
// opens it.
inline HANDLE AddPrinter(const char16_t* name) {
    qx::spooler::PrinterSetup setup;
    setup.name = name;
    setup.driverName = u"QX Label";
    qx::spooler::AddTestPrinter(setup);
    std::u16string printerName = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    OpenPrinterW(printerName.data(), &printer, &defaults);
    return printer;
}

struct Machine {
    qx::sim::TempSimSystem system;
    HANDLE printer = AddPrinter(kPrinter);

    void SetData(const char16_t* value, const uint8_t* data, size_t size) {
        std::u16string name = value;
        SetPrinterDataW(printer, name.data(), REG_BINARY, const_cast<uint8_t*>(data), static_cast<DWORD>(size));
    }
};

inline Machine& TheMachine() {
    static Machine machine;
    return machine;
}

}  // namespace qxfuzz
