// The simulated printer's links and its loop: a LAN pair of listening ports
// (1024 for commands, 1025 for the replies of the status 4 protocol) and raw
// pseudo-terminals standing in for a serial and a parallel port. Every chunk,
// connection and command is logged as one JSON line.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tools/simprinter/protocol.h"

namespace simprinter {

enum class LanMode { Auto, Status3, Status4 };

// What a rule does in place of the printer's normal answer.
struct Action {
    enum class Kind { Silent, Reply, Short, Close, Delay } kind = Kind::Silent;
    Bytes reply;   // Reply: the payload sent instead
    int count = 0; // Short, Close: bytes of the framed answer sent; Delay: milliseconds
};

struct Rule {
    Command on = Command::None;
    int nth = 0;  // the rule's occurrence of the command, from 1; 0 every one
    Action action;
};

struct Config {
    PrinterState state;
    bool refuseSend = false, refuseRecv = false;
    std::vector<Rule> rules;
};

// Configurations nest no deeper than this.
inline constexpr int kMaxConfigDepth = 64;

// Reads the configuration file's JSON text; false with the reason.
bool ParseConfig(const std::string& text, Config& config, std::string& why);
bool ParseConfig(const nlohmann::json& j, Config& config, std::string& why);

struct Options {
    int logFd = -1;      // open for writing: JSON lines, one an event
    int inBytesFd = -1;  // open for writing, or -1: every byte read, raw
    // The log or the byte record is a regular file the run emptied or made:
    // a write that fails cuts it back to the end of its last whole write (a
    // pipe, a terminal or another program's file is left as it is).
    bool cutLog = false, cutInBytes = false;
    std::string lanAddress;  // empty: no LAN
    LanMode lanMode = LanMode::Auto;
    std::string comLink, lptLink;  // empty: no such port
    int fwQuietMs = 300;           // a firmware frame ends when the link is quiet this long
    Config config;
    // Called once the ports are open, before anything is logged: opens the
    // outputs (setting logFd and inBytesFd of the options it gets). The line
    // that ends the run instead, or empty.
    std::function<std::string(Options&)> start;
    // The line that says a write of the log or the byte record (its
    // descriptor) failed with `error`.
    std::function<std::string(int fd, int error)> writeFailure;
};

// Serve's status when a write of the log or the byte record failed.
inline constexpr int kWriteFailed = 3;

// Opens the ports (printing {"ready":true} on standard output when they are
// open and started) and serves until `stop` is set. Answers 0; 1 with the
// reason when a port cannot be opened or the start fails; kWriteFailed with
// the line of writeFailure as soon as a write of the log or the byte record
// fails, having stopped serving at once (nothing is written after it).
int Serve(const Options& options, const std::atomic<bool>& stop, std::string& why);

}  // namespace simprinter
