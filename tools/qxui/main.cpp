// qxui KIND [--setup S.json] [--root DIR] [--report R.json] [--driver QXDRV1.so] [--no-permission]
// Shows printing preferences (KIND preferences), document properties
// (document), advanced document properties (advanced) or printer properties
// (printer) of the driver user interface, answered by the UI script that
// QX_UI_SCRIPT names, and writes the report. Exit status: 0 the script is
// done, 1 a usage or set-up fault, 2 an unreadable script, 3 something
// unexpected, 4 the last attempt of an operation of the driver's dialogs
// showed its failure message (tools/qxui/attempts.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/jsonparse.h"
#include "platform/host/programhost.h"
#include "platform/testkit/testkit.h"
#include "tools/qxui/attempts.h"
#include "tools/qxui/qxui.h"

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "qxui";
    program.synopsis = "qxui preferences|document|advanced|printer [options]";
    program.defaultExe = u"C:\\Program Files\\qxui\\qxui.exe";
    program.valueOptions = {"--setup", "--report", "--driver"};
    program.inputOptions = {{"--setup", {}, {}}, {"--driver", {"QXDRV.so"}, qxui::DefaultUiDriverFile()}};
    program.outputOptions = {{"--report", "the report", qx::sim::OutputWrite::kReplaced, true}};
    // The transcript is emptied once the setup, its printer and its job
    // devmode are taken, so a setup refused leaves it as it was.
    program.startsWork = true;
    program.flagOptions = {"--no-permission"};
    program.exitStatus =
        "  0 done, 1 a usage or set-up fault, 2 an unreadable UI script, 3 something unexpected,\n"
        "  4 the last attempt of some operation showed its failure message: the settings-file\n"
        "    dialog's (153) save (2401) and load (2405), the device dialog's (122) mode read and\n"
        "    version read (2472), the test print (\"テスト印字を実行できませんでした。\"), the extended\n"
        "    page's (117) overlay read (2407, 2408, 2409) and clear (2414, 2408, 2409). An attempt\n"
        "    is one click of its button (a clear once confirmed); a later attempt of the same\n"
        "    operation that succeeds makes an earlier failure good; a load declined at the\n"
        "    device check decides nothing, and no other box does\n"
        "  (a fault is also one line on standard error, and so is status 4: the operations whose\n"
        "    last attempt failed, the machine and the transcript)\n";
    program.usage = "  KIND             preferences (printing preferences), document (document properties),\n"
                    "                   advanced (advanced document properties) or printer (printer properties)\n"
                    "  --setup S.json   printer, job devmode, machine and fakes\n"
                    "  --report R.json  where the report goes (standard output by default)\n"
                    "  --driver FILE    the QXDRV1.so of a printer qxui makes, with the QXDRV.so beside it\n"
                    "                   (default: next to qxui); a printer the machine has keeps its own\n"
                    "  --no-permission  without the right to change the printer's settings\n"
                    "On a --root machine, a printer it lacks is refused unless the setup's printer says\n"
                    "\"add\": true, and so is a --root folder that holds no machine. OK in printing\n"
                    "preferences stores the output devmode as the user's printing preferences of the\n"
                    "printer. The setup's job devmode goes over the devmode the driver hands an application\n"
                    "for the printer (its printing preferences, else its default devmode, where the driver\n"
                    "reads them; else the driver's defaults); a field it restates as that devmode holds\n"
                    "it is the printer's, and a public field its dmFields leaves unmarked asks for nothing.\n"
                    "It is refused only for a paper it asks for that the printer does not offer, or a value\n"
                    "it asks for that the driver takes and does not offer. A field it asks for that prints\n"
                    "otherwise (kept from the printer, set from a public field, never read, beyond the\n"
                    "devmode's sizes, every private one while the printer's CompulsorySet is set, a MoveMode\n"
                    "its Mecha lacks) is shown as the driver merges it, with a note:\n"
                    "qxui: note: job.devmode.F: V is not taken; W prints (why).\n";
    const bool help = argc >= 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    // A first word that names no sheet is said as the host says a misuse,
    // once every argument is read and standard error is decided.
    const bool sheetGiven = help || (argc >= 2 && argv[1][0] != '-');
    if (!sheetGiven)
        program.leadingMisuse = "the first word is the sheet: preferences, document, advanced or printer";
    std::string kind = sheetGiven && !help ? argv[1] : "";
    // The setup file, read once: before the machine when --root holds none.
    std::optional<nlohmann::json> setup;
    auto readSetup = [&](const std::map<std::string, std::string>& values) -> const nlohmann::json& {
        if (!setup) setup = values.count("--setup") ? qx::core::ReadJsonFile(values.at("--setup")) : nlohmann::json::object();
        return *setup;
    };
    // A folder that holds no machine gets one only for a setup that adds
    // its printer.
    program.refuseNewMachine = [&](const std::filesystem::path& root, qx::host::RootHolds holds,
                                   const std::map<std::string, std::string>& values) -> std::string {
        try {
            return qxui::NewMachineRefusal(readSetup(values), root, holds);
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    std::vector<char*> rest{argv[0]};
    for (int i = sheetGiven && !help ? 2 : 1; i < argc; ++i) rest.push_back(argv[i]);
    return qx::host::RunProgram(static_cast<int>(rest.size()), rest.data(), program, [&](qx::host::ProgramContext& c) {
        qxui::UiRequest request;
        request.kind = kind;
        request.noPermission = c.flags.count("--no-permission") != 0;
        request.note = [](const std::string& line) { std::fprintf(stderr, "qxui: %s\n", line.c_str()); };
        request.startWork = [] { qx::testkit::StartUiTranscript(); };
        request.driverFile = c.values.count("--driver") ? std::filesystem::path(c.values["--driver"])
                                                         : qxui::DefaultUiDriverFile();
        qx::host::OperationStatus attempts(qxui::UiOperationNames());
        request.attempts = &attempts;
        try {
            request.setup = readSetup(c.values);
            nlohmann::json report = qxui::RunUi(request);
            std::string text = report.dump(1) + "\n";
            if (const qx::sim::RunOutput* output = c.runFiles.Output("--report")) {
                if (int err = output->Write(text)) throw qxui::SetupError(output->Failure(err));
            } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
                throw qxui::SetupError(std::string("report: cannot write to standard output: ") + std::strerror(errno));
            }
        } catch (const std::exception& e) {
            // A bad setup, or a file or folder the host cannot use (its
            // current folder removed, say): a set-up fault, not a crash.
            std::fprintf(stderr, "qxui: %s\n", e.what());
            return 1;
        }
        return attempts.Exit(0);
    });
}
