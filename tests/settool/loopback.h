// Loopback addresses of one test process: a printer's ports are fixed, so
// each printer gets an address of its own, also when several test runs share
// the machine.
#pragma once

#include <unistd.h>

#include <string>

inline std::string Loopback(int host) {
    unsigned pid = static_cast<unsigned>(::getpid());
    return "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + "." + std::to_string(host);
}
