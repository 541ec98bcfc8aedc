// denvik on Linux: the common program host (machine, program path, current
// folder, clock, UI script, which it needs), then the installer's start-up.

#include "fakes/monitors/port_monitor.h"
#include "installer/common/exit_status.h"
#include "installer/driver/app.h"
#include "installer/driver/resources.h"
#include "platform/host/programhost.h"
#include "platform/sim/machine.h"

CDenvikApp theApp;

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "denvik";
    program.defaultExe = u"D:\\Setup\\Denvik.exe";
    program.usage = "  WORDS            the installer's command line: I (install), U (uninstall) or N (ask),\n"
                    "                   then the model index (9 for this product), for example -- I9\n";
    program.exitStatus = qx::installer::kExitStatusHelp;
    return qx::host::RunProgram(argc, argv, program, [](qx::host::ProgramContext& context) {
        qx::installer::RegisterDenvikResources(GetUserDefaultUILanguage());
        // The maker's port monitors are outside this program: their fakes.
        qx::fakes::RegisterFakeMonitors();
        std::string line = context.commandLine;
        return AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
    });
}
