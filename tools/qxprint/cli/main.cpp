// qxprint: prints a job file through the rendering driver on a printer of a
// simulated machine and writes the bytes the printer received.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/host/programhost.h"
#include "tools/qxprint/cli/cli.h"

int main(int argc, char** argv) {
    // A closed standard stream is held, so that the next file the run
    // opens never takes its number.
    qx::host::HoldClosedStandardStreams();
    std::ios::sync_with_stdio(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    return qxprint::QxprintMain(args, std::cout, std::cerr, ::isatty(1) == 1);
}
