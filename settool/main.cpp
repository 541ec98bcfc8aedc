// Morcle_QX_x64: the printer setting tool.
#include "platform/host/programhost.h"
#include "platform/mfc/afxwin.h"
#include "settool/app.h"

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "Morcle_QX_x64";
    program.defaultExe = u"C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe";
    return qx::host::RunProgram(argc, argv, program, [](qx::host::ProgramContext&) {
        // The application object lives in the library; naming it keeps it
        // in the program. The tool reads no command line.
        theApp.m_nSearchTime = 0;
        char empty[] = "";
        return AfxWinMain(nullptr, nullptr, empty, SW_SHOWNORMAL);
    });
}
