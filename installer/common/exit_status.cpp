/*
 * Writes the one-line standard-error reports for runs that did nothing and records their exit
 * status in ended_, which then outranks whatever the tries recorded. MachineRoot names the current
 * simulated machine's root folder, or is empty when there is none.
 */
#include "installer/common/exit_status.h"

#include <cstdio>
#include <string>

#include "platform/sim/simsystem.h"

namespace qx::installer {

namespace {

std::string MachineRoot() {
    const sim::SimSystem* machine = sim::SimSystem::Current();
    return machine ? machine->Root().string() : std::string();
}

}  // namespace

void RunStatus::NothingDone(const char* program, const char* doing) {
    std::fprintf(stderr, "%s: another %s %s on the machine at %s; nothing was done (try again)\n", program, program,
                 doing, MachineRoot().c_str());
    ended_ = kExitNothingDone;
}

void RunStatus::MutexFailed(const char* program, DWORD error) {
    std::fprintf(stderr, "%s: cannot take its mutex on the machine at %s (error %u); nothing was done\n", program,
                 MachineRoot().c_str(), static_cast<unsigned>(error));
    ended_ = kExitSetupFault;
}

}  // namespace qx::installer
