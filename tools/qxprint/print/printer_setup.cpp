#include "tools/qxprint/print/printer_setup.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/common/options.h"
#include "driver/common/settings.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/engine/host.h"
#include "platform/host/newmachine.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler_state.h"
#include "platform/spooler/winspool.h"
#include "tools/qxprint/print/printer_devmode.h"
#include "tools/qxprint/print/printjob.h"
#include "tools/qxprint/print/settings_check.h"

namespace qxprint {
namespace {

// A printer name within this many edits of a name the machine lacks is
// taken for the one meant.
constexpr size_t kLikelyEdits = 2;

// The edits (a character inserted, removed or changed) that turn `a` into `b`.
size_t Edits(const std::u16string& a, const std::u16string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string QuotedPrinterName(const std::u16string& name) {
    return nlohmann::json(qx::core::ToUtf8(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool HasPrintingPreferences(HANDLE handle) {
    DWORD needed = 0;
    GetPrinterW(handle, 9, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed < sizeof(PRINTER_INFO_9W) || !GetPrinterW(handle, 9, info.data(), needed, &needed)) return false;
    PRINTER_INFO_9W record;
    std::memcpy(&record, info.data(), sizeof record);
    return record.pDevMode != nullptr;
}

std::string NoMachineRefusal(const Job& job, const std::filesystem::path& root, qx::host::RootHolds holds) {
    if (job.addPrinter || !qx::host::MakesNewMachine(holds)) return {};
    // What the folder holds, by RootHolds.
    static constexpr const char* kWhy[] = {"", "no such folder", "an empty folder", "a folder of other files", ""};
    static_assert(std::size(kWhy) == size_t(qx::host::RootHolds::NotAFolder) + 1);
    const std::string folder = qx::host::ShownFolder(root);
    return folder + " holds no machine (" + kWhy[size_t(holds)] +
           "); \"add\": true in printer makes one there with the printer, or qxmachine --root " + folder +
           " setup M.json makes one";
}

std::string MissingPrinter(const Job& job) {
    const qx::sim::SimSystem* machine = qx::sim::SimSystem::Current();
    const std::u16string wanted = qx::spooler::FoldName(job.printerName);
    std::string names, likely;
    size_t fewest = kLikelyEdits + 1;
    for (const qx::spooler::PrinterSetup& p : qx::spooler::ListPrinters()) {
        names += (names.empty() ? "" : ", ") + QuotedPrinterName(p.name);
        if (const size_t edits = Edits(wanted, qx::spooler::FoldName(p.name)); edits < fewest) {
            fewest = edits;
            likely = QuotedPrinterName(p.name);
        }
    }
    return "printer.name: the machine at " + (machine ? qx::host::ShownFolder(machine->Root()) : std::string("?")) +
           " has no printer " + QuotedPrinterName(job.printerName) + " (its printers: " +
           (names.empty() ? "none" : names) + ")" + (likely.empty() ? "" : "; likely meant: " + likely) +
           "; \"add\": true in printer makes a new one";
}

std::string PlanPrinter(const Job& job, PrinterPlan* plan) {
    const qx::sim::SimSystem* machine = qx::sim::SimSystem::Current();
    if (FindPrinter(job.printerName)) {
        *plan = PrinterPlan::Use;
    } else if (job.addPrinter || (machine && machine->Temporary())) {
        *plan = PrinterPlan::Make;
    } else {
        return MissingPrinter(job);
    }
    // Tests hold the run here, between its look and its store or open.
    qx::spooler::HoldBeforeStore("job-printer");
    return {};
}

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
                        const std::filesystem::path& configFile, bool* made) {
    *made = false;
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
    // The driver and the printer are one save; the printer's name must be
    // new both as it is stored and as the save is made.
    qx::sim::RegistryBatch batch;
    qx::spooler::DriverSetup driver;
    driver.name = ModelTable[0].ModelName;
    driver.driverPath = kDriverFileName;
    driver.configFile = kConfigFileName;
    if (!qx::spooler::AddTestDriver(driver)) {
        batch.Abandon(ERROR_ACCESS_DENIED);
        return "cannot add the printer driver";
    }
    qx::spooler::PrinterSetup printer;
    printer.name = name;
    printer.driverName = driver.name;
    const DWORD error =
        DWORD(batch.Finish(LSTATUS(qx::spooler::StorePrinter(printer, ERROR_PRINTER_ALREADY_EXISTS))));
    // Another program made a printer of the name since the look: it is used
    // as it stands, its driver's entry too.
    if (error == ERROR_PRINTER_ALREADY_EXISTS) return {};
    if (error != ERROR_SUCCESS)
        return "cannot add the printer " + QuotedPrinterName(name) + " (error " + std::to_string(error) + ")";
    *made = true;
    return {};
}

std::string OpenJobPrinter(const Job& job, ACCESS_MASK access, HANDLE* handle) {
    std::u16string name = job.printerName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (OpenPrinterW(name.data(), handle, &defaults)) return {};
    const DWORD error = GetLastError();
    // Gone since the look (another program deleted it): as any printer the
    // machine lacks.
    if (error == ERROR_INVALID_PRINTER_NAME) return MissingPrinter(job);
    return "cannot open the printer " + QuotedPrinterName(name) + " (error " + std::to_string(error) + ")";
}

namespace {

std::string StoreMembers(const Job& job, HANDLE handle, bool made, std::vector<std::string>* notes) {
    const std::u16string& name = job.printerName;
    if (made || (job.printerDevmode && !job.printerDevmode->empty())) {
        if (!qx::spooler::ReadPrinter(name)) return MissingPrinter(job);
        // Tests hold the run here, inside the save and after the look, while
        // another program deletes the printer.
        qx::spooler::HoldBeforeStore("printer-members");
        StoredPublicFields merged;
        auto image = BuildImage(job.printerDevmode, FieldScope::Image, "printer.devmode", handle, name,
                                made ? SettingsBase::Defaults : SettingsBase::Printer, &merged);
        if (!merged.refusal.empty()) return merged.refusal;
        if (std::string fault = CheckSettings(*image, FieldScope::Image, "printer.devmode", job.printerDevmode.get());
            !fault.empty())
            return fault;
        std::vector<BYTE> devmode(sizeof(DRVDEVMODE));
        std::memcpy(devmode.data(), &image->dev, sizeof(DRVDEVMODE));
        if (DWORD error = qx::spooler::StorePrinterDefaultDevmode(name, devmode)) {
            if (error == ERROR_INVALID_PRINTER_NAME) return MissingPrinter(job);
            return "cannot store the printer's default devmode (error " + std::to_string(error) + ")";
        }
        std::u16string privateName = VALUE_PRIVATE_DEVMODE;
        if (SetPrinterDataW(handle, privateName.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&image->prn),
                            sizeof(PRINTEREXTRA)) != ERROR_SUCCESS)
            return "cannot store \"Private DevMode\"";
        if (notes) notes->insert(notes->end(), merged.notes.begin(), merged.notes.end());
    }
    for (const auto& [valueName, bytes] : job.printerData) {
        std::u16string n = valueName;
        std::vector<BYTE> data = bytes;
        if (SetPrinterDataW(handle, n.data(), REG_BINARY, data.data(), DWORD(data.size())) != ERROR_SUCCESS)
            return "cannot store printer data \"" + qx::core::ToUtf8(valueName) + "\"";
    }
    return {};
}

}  // namespace

std::string SaveTogether(qx::sim::RegistryBatch& batch, const std::function<std::string()>& steps) {
    std::string why;
    try {
        why = steps();
    } catch (...) {
        batch.Abandon(ERROR_INVALID_DATA);
        throw;
    }
    if (!why.empty()) {
        batch.Abandon(ERROR_INVALID_DATA);
        return why;
    }
    if (LSTATUS rc = batch.Commit()) return "cannot save the registry (error " + std::to_string(rc) + ")";
    return {};
}

// The members are one save: a step that fails keeps none of them, and a
// printer another program deletes meanwhile is not brought back by it (the
// save drops changes to a key that is gone).
std::string StorePrinterMembers(const Job& job, HANDLE handle, bool made, std::vector<std::string>* notes) {
    qx::sim::RegistryBatch batch;
    if (std::string why = SaveTogether(batch, [&] { return StoreMembers(job, handle, made, notes); }); !why.empty())
        return why;
    // Deleted meanwhile: the save kept nothing of it, and the run goes no
    // further than for any printer the machine lacks.
    if (!qx::spooler::ReadPrinter(job.printerName)) return MissingPrinter(job);
    return {};
}

std::string PreferencesSetInstead(const Job& job, HANDLE handle, const nlohmann::json& jobNamed) {
    if (!job.printerDevmode || job.printerDevmode->empty() || !HasPrintingPreferences(handle)) return {};
    const std::u16string& name = job.printerName;
    // What printer.devmode stored, and what the job starts from.
    auto stored = BuildImage(job.printerDevmode, FieldScope::Image, "printer.devmode", handle, name,
                             SettingsBase::Printer);
    auto printed = std::make_unique<DEVMODEIMAGE>();
    ReadDevmode(printed.get(), handle, name.c_str());
    std::string fields;
    for (const std::string& field : DevmodeFieldsThatDiffer(*job.printerDevmode, *stored, *printed))
        if (!jobNamed.is_object() || !jobNamed.contains(field)) fields += (fields.empty() ? "" : ", ") + field;
    if (fields.empty()) return {};
    return "note: printer.devmode is stored as the default devmode of " + QuotedPrinterName(name) +
           ", but this user's printing preferences set " + fields + " instead for this job";
}

}  // namespace qxprint
