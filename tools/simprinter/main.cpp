// simprinter: a label printer on loopback addresses and pseudo-terminals, for
// running the setting tool against something that answers as a printer does.
//   simprinter --log FILE [--in-bytes FILE] [--config FILE] [--lan ADDR]
//              [--lan-mode auto|3|4] [--com LINK] [--lpt LINK] [--fw-quiet MS]
// Exit status: 0 ended by SIGTERM, 1 a usage or set-up fault, 2 a LAN
// address outside 127.0.0.0/8, 3 a write of the log or the byte record
// failed (said once; the printer stopped serving at once, and a file it
// emptied or made keeps its whole lines and chunks only).
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/jsonparse.h"
#include "platform/host/programhost.h"
#include "tools/simprinter/server.h"

namespace {

std::atomic<bool> g_stop{false};

void OnTerm(int) { g_stop = true; }

int Run(qx::host::ProgramContext& c) {
    simprinter::Options o;
    auto value = [&](const char* key) {
        auto it = c.values.find(key);
        return it == c.values.end() ? std::string() : it->second;
    };
    const std::string logFile = value("--log"), inBytesFile = value("--in-bytes");
    if (logFile.empty()) {
        std::fprintf(stderr, "simprinter: --log FILE is needed\n");
        return 1;
    }
    o.lanAddress = value("--lan");
    o.comLink = value("--com");
    o.lptLink = value("--lpt");
    if (std::string quiet = value("--fw-quiet"); !quiet.empty()) {
        char* end = nullptr;
        long ms = std::strtol(quiet.c_str(), &end, 10);
        if (*end || ms < 1 || ms > 60000) {
            std::fprintf(stderr, "simprinter: --fw-quiet takes milliseconds, 1 to 60000\n");
            return 1;
        }
        o.fwQuietMs = static_cast<int>(ms);
    }
    std::string mode = value("--lan-mode");
    if (mode == "3") o.lanMode = simprinter::LanMode::Status3;
    else if (mode == "4") o.lanMode = simprinter::LanMode::Status4;
    else if (!mode.empty() && mode != "auto") {
        std::fprintf(stderr, "simprinter: --lan-mode takes auto, 3 or 4\n");
        return 1;
    }
    if (!o.lanAddress.empty()) {
        in_addr a{};
        if (::inet_pton(AF_INET, o.lanAddress.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127) {
            std::fprintf(stderr, "simprinter: --lan must be a loopback address (127.0.0.0/8)\n");
            return 2;
        }
    }
    if (std::string file = value("--config"); !file.empty()) {
        std::string why;
        try {
            qx::core::InputLimits limits;
            limits.maxDepth = simprinter::kMaxConfigDepth;
            if (!simprinter::ParseConfig(qx::core::ReadJsonFile(file, limits), o.config, why)) {
                std::fprintf(stderr, "simprinter: %s: %s\n", file.c_str(), why.c_str());
                return 1;
            }
        } catch (const qx::core::InputError& e) {
            std::fprintf(stderr, "simprinter: %s\n", e.what());
            return 1;
        }
    }
    // The log and the byte record, decided by the host (a regular file is
    // held locked from then), are made or emptied once the ports are open.
    std::vector<std::string> outputs{"--log"};
    if (!inBytesFile.empty()) outputs.push_back("--in-bytes");
    o.start = [&](simprinter::Options& started) {
        if (std::string why = c.runFiles.Start(outputs); !why.empty()) return why;
        // Only a file this run emptied or made is its own to cut back.
        auto owned = [](const qx::sim::RunOutput& output) {
            return output.place == qx::sim::RunOutput::Place::kFile ||
                   output.place == qx::sim::RunOutput::Place::kNewFile;
        };
        const qx::sim::RunOutput& log = *c.runFiles.Output("--log");
        started.logFd = log.fd;
        started.cutLog = owned(log);
        if (!inBytesFile.empty()) {
            const qx::sim::RunOutput& inBytes = *c.runFiles.Output("--in-bytes");
            started.inBytesFd = inBytes.fd;
            started.cutInBytes = owned(inBytes);
        }
        return std::string();
    };
    o.writeFailure = [&](int fd, int error) {
        const qx::sim::RunOutput* log = c.runFiles.Output("--log");
        const qx::sim::RunOutput* failed = log && log->fd == fd ? log : c.runFiles.Output("--in-bytes");
        return failed ? failed->Failure(error) : std::string(std::strerror(error));
    };
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::string why;
    int rc = simprinter::Serve(o, g_stop, why);
    if (rc) std::fprintf(stderr, "simprinter: %s\n", why.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    qx::host::ProgramInfo program;
    program.name = "simprinter";
    program.defaultExe = u"C:\\Tools\\simprinter.exe";
    program.valueOptions = {"--log", "--in-bytes", "--config", "--lan", "--lan-mode", "--com", "--lpt", "--fw-quiet"};
    program.inputOptions = {{"--config", {}, {}}};
    program.outputOptions = {{"--log", "the log", qx::sim::OutputWrite::kStreamed},
                             {"--in-bytes", "the byte record", qx::sim::OutputWrite::kStreamed}};
    program.usage =
        "  --log FILE       JSON lines: every chunk, connection, line change and command\n"
        "  --in-bytes FILE  every byte read from the tool, raw\n"
        "  --config FILE    {\"settings\": HEX30, \"version\": HEX50, \"serial\": HEX5, \"parallel\": HEX2,\n"
        "                   \"refuse\": [...], \"rules\": [...]}\n"
        "  --lan ADDR       listen on ADDR:1024 and ADDR:1025 (loopback only)\n"
        "  --lan-mode M     auto (default), 3 or 4: where replies go\n"
        "  --com LINK       a raw pseudo-terminal as serial port, LINK pointing at it (refused\n"
        "                   while another simprinter serves LINK)\n"
        "  --lpt LINK       the same as parallel port\n"
        "  --fw-quiet MS    a firmware frame ends when the link is quiet MS ms (300)\n";
    program.exitStatus = "  0 ended by SIGTERM or SIGINT, 1 a usage or set-up fault, 2 a LAN address outside 127.0.0.0/8,\n"
                         "  3 the log or the byte record could not be written: serving stopped at once\n"
                         "  (a fault is also one line on standard error)\n";
    program.uiScript = false;
    program.writesStandardOutput = true;  // the ready line
    return qx::host::RunProgram(argc, argv, program, Run);
}
