// Morcle_QX_x64: the printer setting tool.
#include "platform/host/programhost.h"
#include "platform/mfc/afxwin.h"
#include "settool/app.h"

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "Morcle_QX_x64";
    program.defaultExe = u"C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe";
    program.flagOptions = {"--printer-pages"};
    program.usage = "  --printer-pages  the printer's RS-232C and IEEE 1284 settings as tabs of the main dialog\n"
                    "  WORDS            ignored: the tool reads no command line\n";
    program.environment = "  QX_LOOPBACK_ONLY  1: connections reach loopback addresses (127.0.0.0/8) only\n";
    program.exitStatus = kExitStatusHelp;
    return qx::host::RunProgram(argc, argv, program, [](qx::host::ProgramContext& context) {
        // The application object lives in the library; naming it keeps it
        // in the program. The tool reads no Windows command line.
        theApp.m_nSearchTime = 0;
        theApp.m_bPrinterPages = context.flags.count("--printer-pages") ? 1 : 0;
        char empty[] = "";
        return AfxWinMain(nullptr, nullptr, empty, SW_SHOWNORMAL);
    });
}
