#include "tools/qxprint/print/printer_setup.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "driver/common/options.h"
#include "driver/common/settings.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/engine/host.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"
#include "platform/spooler/winspool.h"
#include "tools/qxprint/print/printjob.h"
#include "tools/qxprint/print/settings_check.h"

namespace qxprint {

std::optional<qx::spooler::PrinterSetup> FindPrinter(const std::u16string& name) {
    HANDLE probe = nullptr;
    std::u16string n = name;
    if (!OpenPrinterW(n.data(), &probe, nullptr)) return std::nullopt;
    ClosePrinter(probe);
    const std::u16string folded = qx::spooler::FoldName(name);
    for (qx::spooler::PrinterSetup& p : qx::spooler::ListPrinters())
        if (qx::spooler::FoldName(p.name) == folded) return p;
    return std::nullopt;
}

std::string MakePrinter(const std::u16string& name, const std::filesystem::path& driverFile,
                        const std::filesystem::path& configFile) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(driverFile, ec)) return "driver " + driverFile.string() + ": no such file";
    // The version-3 folder of the machine's driver directory.
    WCHAR directory[260] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory, &needed))
        return "the machine has no driver directory (error " + std::to_string(GetLastError()) + ")";
    const std::u16string folder = std::u16string(directory) + u"\\3\\";
    if (!qx::engine::PrintHost::InstallModule(driverFile, folder + kDriverFileName))
        return "cannot copy " + driverFile.string() + " into the machine";
    if (std::filesystem::is_regular_file(configFile, ec) &&
        !qx::engine::PrintHost::InstallModule(configFile, folder + kConfigFileName))
        return "cannot copy " + configFile.string() + " into the machine";
    qx::spooler::DriverSetup driver;
    driver.name = ModelTable[0].ModelName;
    driver.driverPath = kDriverFileName;
    driver.configFile = kConfigFileName;
    if (!qx::spooler::AddTestDriver(driver)) return "cannot add the printer driver";
    qx::spooler::PrinterSetup printer;
    printer.name = name;
    printer.driverName = driver.name;
    if (!qx::spooler::AddTestPrinter(printer)) return "cannot add the printer " + qx::core::ToUtf8(name);
    return {};
}

std::string StorePrinterMembers(const Job& job, HANDLE handle, bool made) {
    const std::u16string& name = job.printerName;
    if (made || (job.printerDevmode && !job.printerDevmode->empty())) {
        std::optional<qx::spooler::PrinterSetup> printer = FindPrinter(name);
        if (!printer) return "the printer " + qx::core::ToUtf8(name) + " is gone";
        auto image = BuildImage(job.printerDevmode, FieldScope::Image, "printer.devmode", handle, name,
                                made ? SettingsBase::Defaults : SettingsBase::Printer);
        if (std::string fault = CheckSettings(*image, FieldScope::Image, "printer.devmode", job.printerDevmode.get());
            !fault.empty())
            return fault;
        printer->defaultDevmode.resize(sizeof(DRVDEVMODE));
        std::memcpy(printer->defaultDevmode.data(), &image->dev, sizeof(DRVDEVMODE));
        if (!qx::spooler::AddTestPrinter(*printer)) return "cannot store the printer's default devmode";
        std::u16string privateName = VALUE_PRIVATE_DEVMODE;
        if (SetPrinterDataW(handle, privateName.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&image->prn),
                            sizeof(PRINTEREXTRA)) != ERROR_SUCCESS)
            return "cannot store \"Private DevMode\"";
    }
    for (const auto& [valueName, bytes] : job.printerData) {
        std::u16string n = valueName;
        std::vector<BYTE> data = bytes;
        if (SetPrinterDataW(handle, n.data(), REG_BINARY, data.data(), DWORD(data.size())) != ERROR_SUCCESS)
            return "cannot store printer data \"" + qx::core::ToUtf8(valueName) + "\"";
    }
    return {};
}

}  // namespace qxprint
