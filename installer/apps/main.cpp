// wendari on Linux: the common program host (machine, program path, current
// folder, clock, UI script, which it needs), then the installer's start-up.
#include <string>

#include "installer/apps/app.h"
#include "installer/apps/resources.h"
#include "installer/common/exit_status.h"
#include "platform/host/programhost.h"

CDenvikApp theApp;

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "wendari";
    program.defaultExe = u"D:\\Setup\\Wendari.exe";
    program.usage = "  WORDS            ignored: the installer reads no command line\n";
    program.exitStatus = qx::installer::kExitStatusHelp;
    return qx::host::RunProgram(argc, argv, program, [](qx::host::ProgramContext& context) {
        qx::wendari::RegisterWendariResources();
        std::string line = context.commandLine;
        return AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
    });
}
