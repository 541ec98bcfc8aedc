// qxmachine: sets a simulated machine up from a description, dumps it as
// the same description, lists it for a person and carries out a restart.
#include <iostream>

#include "platform/host/programhost.h"
#include "tools/qxmachine/machine_json.h"

int main(int argc, char** argv) {
    qx::host::HoldClosedStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return qxmachine::QxmachineMain(args, std::cout, std::cerr);
}
