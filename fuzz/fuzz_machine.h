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

struct Machine {
    qx::sim::TempSimSystem system;
    HANDLE printer = nullptr;

    Machine() {
        qx::spooler::PrinterSetup setup;
        setup.name = kPrinter;
        setup.driverName = u"QX Label";
        qx::spooler::AddTestPrinter(setup);
        std::u16string name = kPrinter;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(name.data(), &printer, &defaults);
    }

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
