#include "installer/common/exit_status.h"

#include <cstdio>
#include <string>

#include "platform/sim/simsystem.h"

namespace qx::installer {

void RunStatus::NothingDone(const char* program, const char* doing) {
    const sim::SimSystem* machine = sim::SimSystem::Current();
    const std::string root = machine ? machine->Root().string() : std::string();
    std::fprintf(stderr, "%s: another %s %s on the machine at %s; nothing was done (try again)\n", program, program,
                 doing, root.c_str());
    status_ = kExitNothingDone;
}

}  // namespace qx::installer
