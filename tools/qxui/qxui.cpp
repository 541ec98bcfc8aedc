/*
 * Runs one sheet of the driver's user interface on a simulated machine and reports what it did.
 * RunUi reads and checks the setup, decides whether the printer must be made before anything on
 * the machine changes, then writes the machine's files, fonts and administrator flag, installs the
 * library fakes, makes the printer if planned, and, inside one registry batch, stores the
 * printer's members and judges the job devmode. It then loads the printer's interface module,
 * calls the single entry point the kind names with the judged devmode as input, and returns a JSON
 * report of the result, the output devmode, the printer's driver data and the call logs.
 */
#include "tools/qxui/qxui.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "driver/common/devmode.h"
#include "driver/common/options.h"
#include "driver/common/printerdata.h"
#include "driver/common/settings.h"
#include "driver/ui/module/drvui.h"
#include "platform/ui/compstui.h"
#include "fakes/barlib/barlib.h"
#include "fakes/devlib/devlib.h"
#include "fakes/htui/htui.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/engine/host.h"
#include "platform/setup/shellexec.h"
#include "platform/sim/files.h"
#include "platform/sim/profile.h"
#include "platform/sim/registry.h"
#include "platform/sim/security.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/version.h"
#include "platform/spooler/driver_module.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/job_devmode.h"
#include "tools/qxprint/print/printer_setup.h"
#include "tools/qxprint/print/printjob.h"
#include "tools/qxui/attempts.h"

namespace qxui {
namespace {

using nlohmann::json;

// Every setup fault becomes one SetupError line of the form "where: why", the shape main prints.
[[noreturn]] void Fail(const std::string& where, const std::string& why) { throw SetupError(where + ": " + why); }

std::u16string Wide(const std::string& text, const std::string& where) {
    std::u16string out;
    if (!qxprint::Utf8ToUtf16(text, &out)) Fail(where, "is not UTF-8");
    return out;
}

// Closes the printer when it leaves scope, including when a later step throws; a null handle is
// left alone.
struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle() {
        if (h) ClosePrinter(h);
    }
};

// The printer and job members, read and checked as qxprint reads them.
qxprint::Job ReadPrinterAndJob(const json& setup) {
    // Wrapped as a job file with no pages so that ParseJob applies its own printer and devmode
    // checks to the setup's members.
    json asJob = {{"pages", json::array()}};
    if (setup.contains("printer")) asJob["printer"] = setup["printer"];
    if (setup.contains("job")) {
        if (!setup["job"].is_object()) Fail("job", "must be an object");
        for (const auto& [key, value] : setup["job"].items())
            if (key != "devmode") Fail("job." + key, "is not a member of the setup's job");
        asJob["job"] = setup["job"];
    }
    try {
        return qxprint::ParseJob(asJob.dump(), std::filesystem::current_path());
    } catch (const qxprint::JobError& e) {
        // Turned into SetupError so that callers deal with a single kind of setup fault.
        throw SetupError(e.what());
    }
}

void SetUpFiles(qx::sim::SimSystem& sys, const json& files) {
    if (!files.is_object()) Fail("machine.files", "must be an object");
    for (const auto& [path, content] : files.items()) {
        const std::string where = "machine.files." + path;
        std::u16string winPath = Wide(path, where);
        // Each file entry must have exactly one member, so an entry naming both hex and text is
        // refused here.
        if (!content.is_object() || content.size() != 1) Fail(where, "takes one of hex, text or version");
        std::filesystem::path host = sys.HostPath(winPath);
        std::error_code ec;
        // A folder that cannot be made is not reported here; the write or version step that
        // follows then fails.
        std::filesystem::create_directories(host.parent_path(), ec);
        if (content.contains("version")) {
            unsigned parts[4] = {};
            char tail = 0;
            std::string v = content["version"].is_string() ? content["version"].get<std::string>() : "";
            if (std::sscanf(v.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4 ||
                parts[0] > 0xFFFF || parts[1] > 0xFFFF || parts[2] > 0xFFFF || parts[3] > 0xFFFF)
                Fail(where + ".version", "must be a.b.c.d with numbers up to 65535");
            // A version is attached to an existing file, so a missing one is first created empty.
            if (!std::filesystem::exists(host, ec)) std::ofstream(host, std::ios::binary).flush();
            qx::sim::SetFileVersion(sys, winPath, WORD(parts[0]), WORD(parts[1]), WORD(parts[2]), WORD(parts[3]));
            continue;
        }
        std::vector<BYTE> bytes;
        if (content.contains("hex")) {
            if (!content["hex"].is_string() || !qxprint::ParseHex(content["hex"].get<std::string>(), &bytes))
                Fail(where + ".hex", "must be hex bytes");
        } else if (content.contains("text") && content["text"].is_string()) {
            std::string text = content["text"].get<std::string>();
            bytes.assign(text.begin(), text.end());
        } else {
            Fail(where, "takes one of hex, text or version");
        }
        std::ofstream out(host, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Checked after the write, so an open that failed and a failed write both give the same
        // refusal.
        if (!out) Fail(where, "cannot be written");
    }
}

void SetUpMachine(qx::sim::SimSystem& sys, const json& setup) {
    // A setup without a machine leaves the machine exactly as it was.
    if (!setup.contains("machine")) return;
    const json& m = setup["machine"];
    if (!m.is_object()) Fail("machine", "must be an object");
    for (const auto& [key, value] : m.items()) {
        if (key == "admin") {
            if (!value.is_boolean()) Fail("machine.admin", "must be true or false");
            qx::sim::SetAdministrator(sys, value.get<bool>());
        } else if (key == "fonts") {
            if (!value.is_array()) Fail("machine.fonts", "must be a list of face names");
            for (const json& face : value) {
                if (!face.is_string() || face.get<std::string>().empty()) Fail("machine.fonts", "takes face names");
                // Registers face X in the profile's fonts section as "X (TrueType)" = "X.ttf".
                std::u16string name = Wide(face.get<std::string>(), "machine.fonts") + u" (TrueType)";
                std::u16string file = Wide(face.get<std::string>(), "machine.fonts") + u".ttf";
                WriteProfileStringW(u"fonts", name.c_str(), file.c_str());
            }
        } else if (key == "files") {
            SetUpFiles(sys, value);
        } else {
            Fail("machine." + key, "is not a member of the machine");
        }
    }
}

void SetUpFakes(const json& setup) {
    // All three fakes are removed first, so one installed by an earlier run does not outlive a
    // setup that leaves it out.
    qx::fakes::htui::Uninstall();
    qx::fakes::barlib::Uninstall();
    qx::fakes::devlib::Uninstall();
    if (!setup.contains("fakes")) return;
    const json& f = setup["fakes"];
    if (!f.is_object()) Fail("fakes", "must be an object");
    for (const auto& [key, value] : f.items()) {
        try {
            if (key == "htui") qx::fakes::htui::Install(value);
            else if (key == "barlib") qx::fakes::barlib::Install(value);
            else if (key == "devlib") qx::fakes::devlib::Install(value);
            else Fail("fakes." + key, "is not a library qxui knows");
        } catch (const std::invalid_argument& e) {
            // Install's invalid_argument is named by its fakes key; the SetupError from Fail above
            // passes through unchanged.
            Fail("fakes." + key, e.what());
        }
    }
}

// The printer the setup names, as PlanPrinter decided at its look: one the
// machine has stays as it stands; one to make is made with the interface
// module `uiFile` and the rendering driver beside it, so it prints too.
// Answers whether this run made it.
bool MakeSetupPrinter(const qxprint::Job& job, qxprint::PrinterPlan plan, const std::filesystem::path& uiFile) {
    bool made = false;
    if (plan == qxprint::PrinterPlan::Make) {
        std::error_code ec;
        // The interface module must exist as a regular file before MakePrinter looks for the
        // rendering driver kDriverFileName in the same folder.
        if (!std::filesystem::is_regular_file(uiFile, ec)) Fail("driver", uiFile.string() + ": no such file");
        std::string why =
            qxprint::MakePrinter(job.printerName, uiFile.parent_path() / qxprint::kDriverFileName, uiFile, &made);
        if (!why.empty()) throw SetupError(why);
    }
    return made;
}

// Stores the members the setup's printer names; each field of its devmode
// stored otherwise than named gets a line in `notes`.
void StoreSetupMembers(const qxprint::Job& job, bool made, std::vector<std::string>* notes) {
    PrinterHandle handle;
    // The open needs full access, because storing members changes the printer.
    if (std::string why = qxprint::OpenJobPrinter(job, PRINTER_ALL_ACCESS, &handle.h); !why.empty())
        throw SetupError(why);
    try {
        std::string why = qxprint::StorePrinterMembers(job, handle.h, made, notes);
        // A printer deleted meanwhile is refused with the line of any printer
        // the machine lacks, as the open refuses it.
        if (!why.empty() && !qxprint::FindPrinter(job.printerName)) throw SetupError(why);
        // Any other refusal is reported under the setup's printer member.
        if (!why.empty()) Fail("printer", why);
    } catch (const qxprint::JobError& e) {
        throw SetupError(e.what());
    }
}

// The modules of the printer's driver, which names its interface module.
qx::spooler::DriverModules InterfaceModules(HANDLE printer, const std::u16string& name) {
    std::optional<qx::spooler::DriverModules> modules = qx::spooler::PrinterDriverModules(printer);
    // A driver without a config file has nothing to show; the error number is read at the time of
    // the refusal.
    if (!modules || modules->configFile.empty())
        Fail(qx::core::ToUtf8(name), "its driver names no interface module (error " + std::to_string(GetLastError()) + ")");
    return *modules;
}

// Every value of the printer's data key.
json PrinterData(const std::u16string& printerName) {
    json all = json::object();
    std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printerName + u"\\PrinterDriverData";
    HKEY key = nullptr;
    // A printer without the key gives an empty object, not a fault.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
    for (DWORD i = 0;; ++i) {
        WCHAR name[512];
        DWORD nameChars = 512, type = 0, size = 0;
        // The first call passes no buffer and only learns the value's size; enumeration ends on
        // any failure, including the end of the values.
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size);
        // The first call wrote the name's length into nameChars, so the buffer's size must be set
        // again.
        nameChars = 512;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        // Each value is reported by name, with its registry type and its bytes as hex.
        all[qx::core::ToUtf8(std::u16string(name, nameChars))] = {{"type", type}, {"hex", qx::core::ToHex(data.data(), size)}};
    }
    RegCloseKey(key);
    return all;
}

json ShellCalls() {
    json calls = json::array();
    // Lists the shell calls logged since RunUi cleared the log, so only those made during the
    // sheet appear.
    for (const auto& r : qx::setup::ShellExecuteLog())
        calls.push_back({{"verb", qx::core::ToUtf8(r.verb)},
                         {"file", qx::core::ToUtf8(r.file)},
                         {"parameters", qx::core::ToUtf8(r.parameters)},
                         {"directory", qx::core::ToUtf8(r.directory)},
                         {"show", r.show}});
    return calls;
}

template <class F>
F* Export(HMODULE module, const char* name) {
    FARPROC p = GetProcAddress(module, name);
    // A missing export refuses the run as "driver: has no NAME".
    if (p == nullptr) Fail("driver", std::string("has no ") + name);
    return qx::core::ProcAs<F>(p);
}

}  // namespace

qxprint::Job ReadSetup(const json& setup) {
    if (!setup.is_object()) Fail("setup", "must be an object");
    // Any top-level key other than printer, job, machine or fakes is refused by its own name.
    for (const auto& [key, value] : setup.items())
        if (key != "printer" && key != "job" && key != "machine" && key != "fakes")
            Fail(key, "is not a member of the setup");
    return ReadPrinterAndJob(setup);
}

std::string NewMachineRefusal(const json& setup, const std::filesystem::path& root, qx::host::RootHolds holds) {
    try {
        return qxprint::NoMachineRefusal(ReadSetup(setup), root, holds);
    } catch (const SetupError& e) {
        // Setup faults come back as refusal text, so main's hook can report them as its refusal.
        return e.what();
    }
}

std::filesystem::path DefaultUiDriverFile() {
    std::error_code ec;
    // On failure to resolve the running program, the module is looked for in the current folder
    // instead.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : self.parent_path()) / "QXDRV1.so";
}

json RunUi(const UiRequest& request) {
    const std::string& kind = request.kind;
    if (kind != "preferences" && kind != "document" && kind != "advanced" && kind != "printer")
        Fail("kind", "must be preferences, document, advanced or printer");
    qx::sim::SimSystem* sys = qx::sim::SimSystem::Current();
    if (sys == nullptr) Fail("machine", "none is current");
    qxprint::Job job = ReadSetup(request.setup);
    // A machine shows only the printers it has, unless the setup adds one:
    // decided before anything of the machine changes.
    qxprint::PrinterPlan plan = qxprint::PrinterPlan::Use;
    // PlanPrinter runs before SetUpMachine, so a printer refused at this step leaves the machine's
    // files, fonts and fakes untouched.
    if (std::string why = qxprint::PlanPrinter(job, &plan); !why.empty()) throw SetupError(why);
    SetUpMachine(*sys, request.setup);
    SetUpFakes(request.setup);
    const bool made = MakeSetupPrinter(job, plan, request.driverFile);

    std::u16string name = job.printerName;
    PrinterHandle handle;
    std::optional<qx::spooler::DriverModules> modules;
    // The setup's job devmode, judged as qxprint judges it, is the input
    // devmode of the sheets.
    qxprint::JudgedDevmode judged;
    std::vector<std::string> memberNotes;
    // The members the setup's printer names are saved only with a setup
    // whose job devmode is taken: a refused setup keeps none of them.
    qx::sim::RegistryBatch members;
    const std::string unsaved = qxprint::SaveTogether(members, [&] {
        StoreSetupMembers(job, made, &memberNotes);
        if (std::string why = qxprint::OpenJobPrinter(
                job, request.noPermission ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS, &handle.h);
            !why.empty())
            throw SetupError(why);
        // With no job devmode, nothing is judged and judged.devmode stays empty, so the sheet
        // later gets no input devmode.
        if (!job.jobDevmode) return std::string();
        // Fetched here for the judge; otherwise fetched after the batch, from the handle opened
        // just above.
        modules = InterfaceModules(handle.h, name);
        try {
            if (std::string fault = qxprint::JudgeJobDevmode(job, handle.h, modules->configFile, &judged);
                !fault.empty())
                throw SetupError(fault);
            // Refused only for what the job asks for: the sheet shows the
            // printer's stored settings to mend them.
            if (std::string fault = qxprint::CheckPrinted(*judged.printed, judged.sources, qxprint::FaultsOf::Job);
                !fault.empty())
                throw SetupError(fault);
        } catch (const qxprint::JobError& e) {
            throw SetupError(e.what());
        }
        return std::string();
    });
    // A batch that could not be saved is reported against the machine.
    if (!unsaved.empty()) Fail("machine", unsaved);
    // Notes are given only once the batch is saved, so a refused setup prints none.
    if (request.note) {
        for (const std::string& line : memberNotes) request.note(line);
        for (const std::string& line : judged.notes) request.note(line);
    }
    if (!modules) modules = InterfaceModules(handle.h, name);
    std::vector<BYTE>& input = judged.devmode;
    // Cleared before the sheet runs, so the report's shell calls are only those the sheet made.
    qx::setup::ClearShellExecuteLog();
    auto* in = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(input.data());
    DRVDEVMODE out;
    // Zeroed, so bytes of out that the driver does not write show up as zeros in the report's hex.
    std::memset(&out, 0, sizeof out);

    std::string why;
    HMODULE module = qx::spooler::LoadPrinterDriverModule(name, modules->configFile, &why);
    if (module == nullptr) throw SetupError(why);
    struct Unload {
        HMODULE m;
        ~Unload() { FreeLibrary(m); }
    } unload{module};
    std::optional<UiAttempts> attempts;
    // Declared after unload, so it is destroyed first and the observer is removed before the
    // module is freed.
    if (request.attempts) attempts.emplace(module, *request.attempts);
    // Every entry point the kind calls is found before the work starts: a
    // module lacking it refuses the run with its outputs as they were.
    using SheetsFn = LONG(PPROPSHEETUI_INFO, LPARAM);
    using DocumentFn = LONG(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
    using AdvancedFn = LONG(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);
    using PrinterFn = BOOL(HWND, HANDLE);
    // Only the kind's entry point is looked up; the kind was checked above, so exactly one of the
    // four is non-null.
    SheetsFn* sheets = kind == "preferences" ? Export<SheetsFn>(module, "DrvDocumentPropertySheets") : nullptr;
    DocumentFn* document = kind == "document" ? Export<DocumentFn>(module, "DrvDocumentProperties") : nullptr;
    AdvancedFn* advanced = kind == "advanced" ? Export<AdvancedFn>(module, "DrvAdvancedDocumentProperties") : nullptr;
    PrinterFn* printer = kind == "printer" ? Export<PrinterFn>(module, "PrinterProperties") : nullptr;
    // Called only after every lookup has succeeded, so a module missing its entry point leaves the
    // outputs as they were.
    if (request.startWork) request.startWork();

    // DM_IN_BUFFER is set only when there is a judged input devmode; DM_NOPERMISSION follows
    // --no-permission.
    const DWORD extra = (in ? DM_IN_BUFFER : 0) | (request.noPermission ? DM_NOPERMISSION : 0);
    LONG result = 0;
    if (sheets) {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = handle.h;
        header.pszPrinterName = name.data();
        header.pdmIn = in;
        header.pdmOut = &out.dm;
        header.fMode = DM_USER_DEFAULT | DM_PROMPT | DM_COPY | extra;
        DWORD sheetResult = 0;
        // The sheets entry point runs under the common property sheet host with the header as its
        // parameter; sheetResult is not reported.
        result = CommonPropertySheetUIW(nullptr, sheets, reinterpret_cast<LPARAM>(&header), &sheetResult);
        // OK: the host keeps the output as the user's printing preferences
        // of the printer, which need no right on it.
        if (result == CPSUI_OK) {
            PRINTER_INFO_9W preferences{&out.dm};
            // Level 9 sets the per-user printing preferences; a refusal carries the error number.
            if (!SetPrinterW(handle.h, 9, reinterpret_cast<LPBYTE>(&preferences), 0))
                Fail(qx::core::ToUtf8(name), "cannot store the printing preferences (error " +
                                                 std::to_string(GetLastError()) + ")");
        }
    } else if (document) {
        // Called with DM_PROMPT and DM_COPY, so the dialog shows and its result is copied into
        // out.
        result = document(nullptr, handle.h, name.data(), &out.dm, in, DM_PROMPT | DM_COPY | extra);
    } else if (advanced) {
        result = advanced(nullptr, handle.h, name.data(), &out.dm, in);
    } else {
        result = printer(nullptr, handle.h);
    }
    // The devmode is the whole DRVDEVMODE buffer, whatever size the driver wrote into it.
    return {{"kind", kind},
            {"result", result},
            {"devmode", qx::core::ToHex(&out, sizeof out)},
            {"printerData", PrinterData(name)},
            {"calls",
             {{"htui", qx::fakes::htui::Log()},
              {"devlib", qx::fakes::devlib::Log()},
              {"barlib", qx::fakes::barlib::Log()},
              {"shell", ShellCalls()}}}};
}

}  // namespace qxui
