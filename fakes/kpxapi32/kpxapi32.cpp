// The fake KPXAPI32.DLL's nine functions and its configuration.
#include "fakes/kpxapi32/kpxapi32_state.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/core/jsonparse.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::fakes::kpxapi32::detail {

namespace {

struct State {
    std::mutex lock;
    // Set by Configure or by the first Current; after that, the JSON file beside the module is
    // never read again.
    bool configured = false;
    Config config;
    std::string logPath;
    std::vector<nlohmann::json> log;
};

State& S() {
    static State state;
    return state;
}

// The shared object's own folder on the host: where its configuration and
// its log lie.
std::filesystem::path OwnFolder() {
    // dladdr on one of the module's own functions gives the path of the file that contains it; the
    // result is empty when that path is unknown.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&KPXStartupSocket), &info) || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

// Prints the reason and ends the process with status 1 when a configuration exists but cannot be
// used.
[[noreturn]] void Refuse(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    qx::sim::ExitNow(1);
}

// Configured by Install, or else from KPXAPI32.json beside the module (the
// defaults when it is missing or malformed).
Config Current(std::string& logPath) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    // The set-up runs once, under the lock; the log path is set before parsing, so it holds even
    // when the file is missing.
    if (!s.configured) {
        s.configured = true;
        std::filesystem::path folder = OwnFolder();
        if (!folder.empty()) {
            s.logPath = (folder / "KPXAPI32.log").string();
            // A configuration that cannot be read ends the program as a
            // set-up fault; without one the defaults hold.
            try {
                s.config = ParseConfig(qx::core::ReadJsonFile(folder / "KPXAPI32.json"));
            } catch (const qx::core::InputError& e) {
                // A missing file keeps the defaults; any other read error ends the program.
                if (e.Error() != ENOENT) Refuse(std::string("KPXAPI32: ") + e.what());
            } catch (const std::invalid_argument& e) {
                Refuse(std::string(e.what()) + " (" + (folder / "KPXAPI32.json").string() + ")");
            }
        }
    }
    // Hands back the log path through the reference and returns a copy of the configuration.
    logPath = s.logPath;
    return s.config;
}

// Appends a line to the log; a link or anything but a regular file in the
// log's place is left alone (the module's folder lies in a machine's root,
// and nothing outside it is written).
void AppendLine(const std::string& path, const std::string& line) {
    int fd = qx::sim::OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return;
    qx::sim::WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

int Record(const char* fn, nlohmann::json args, int answer) {
    std::string logPath;
    // Current runs first so the state is configured before logging; it takes the same lock itself,
    // so it must be called before the guard below is taken.
    Current(logPath);
    nlohmann::json entry{{"fn", fn}, {"args", std::move(args)}};
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!logPath.empty()) AppendLine(logPath, entry.dump() + "\n");
    s.log.push_back(std::move(entry));
    // Returns the answer unchanged so callers can log and return in one expression.
    return answer;
}

}  // namespace

Config ParseConfig(const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("KPXAPI32: the configuration must be an object");
    Config c;
    if (j.contains("startup")) {
        if (!j["startup"].is_number_integer()) throw std::invalid_argument("KPXAPI32: \"startup\" takes a number");
        c.startup = j["startup"].get<int>();
    }
    if (j.contains("result")) {
        if (!j["result"].is_number_integer()) throw std::invalid_argument("KPXAPI32: \"result\" takes a number");
        c.result = j["result"].get<int>();
    }
    if (j.contains("servers")) {
        if (!j["servers"].is_array()) throw std::invalid_argument("KPXAPI32: \"servers\" takes a list of addresses");
        for (const nlohmann::json& a : j["servers"]) {
            unsigned o[4];
            char end = 0;
            std::string text = a.is_string() ? a.get<std::string>() : "";
            if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &o[0], &o[1], &o[2], &o[3], &end) != 4 ||
                std::any_of(std::begin(o), std::end(o), [](unsigned v) { return v > 255; }))
                throw std::invalid_argument("KPXAPI32: not an IPv4 address: " + a.dump());
            c.servers.push_back({static_cast<uint8_t>(o[0]), static_cast<uint8_t>(o[1]), static_cast<uint8_t>(o[2]),
                                 static_cast<uint8_t>(o[3])});
        }
    }
    return c;
}

// Marks the state configured so the file is never read, and empties the log.
void Configure(const Config& config, const std::string& logPath) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.configured = true;
    s.config = config;
    s.logPath = logPath;
    s.log.clear();
}

std::vector<nlohmann::json> Log() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

}  // namespace qx::fakes::kpxapi32::detail

using namespace qx::fakes::kpxapi32;

extern "C" {

int KPXStartupSocket() {
    std::string logPath;
    // Current also fills logPath, which this function does not use.
    return detail::Record("KPXStartupSocket", nlohmann::json::array(), detail::Current(logPath).startup);
}

int KPXCleanupSocket() { return detail::Record("KPXCleanupSocket", nlohmann::json::array(), 1); }

int KPXSearchPServer(uint32_t kind, void* entries, int capacity) {
    std::string logPath;
    detail::Config c = detail::Current(logPath);
    auto* out = static_cast<uint8_t*>(entries);
    // A zero or negative capacity fills no entries; three servers with capacity 2 fill two 62-byte
    // entries.
    size_t filled = std::min<size_t>(c.servers.size(), capacity > 0 ? static_cast<size_t>(capacity) : 0);
    // A null buffer skips the filling, but the answer is still computed and logged.
    for (size_t i = 0; out && i < filled; ++i) {
        std::memset(out + i * kEntrySize, 0, kEntrySize);
        std::memcpy(out + i * kEntrySize + 10, c.servers[i].data(), 4);
    }
    // "result" overrides the count; without it, three servers answer 3 even when the capacity
    // limited the fill to 2.
    int answer = c.result ? *c.result : static_cast<int>(c.servers.size());
    // The log records only kind and capacity, not the buffer pointer.
    return detail::Record("KPXSearchPServer", {kind, capacity}, answer);
}

int KPXOpen() { return detail::Record("KPXOpen", nlohmann::json::array(), 0); }
int KPXSend() { return detail::Record("KPXSend", nlohmann::json::array(), 0); }
int KPXRecv() { return detail::Record("KPXRecv", nlohmann::json::array(), 0); }
int KPXClose() { return detail::Record("KPXClose", nlohmann::json::array(), 0); }
int KPXSetRecvTimeout() { return detail::Record("KPXSetRecvTimeout", nlohmann::json::array(), 0); }
int KPXSetSearchTimeout() { return detail::Record("KPXSetSearchTimeout", nlohmann::json::array(), 0); }

}  // extern "C"
