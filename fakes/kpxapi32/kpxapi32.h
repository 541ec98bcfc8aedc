// A scripted stand-in for the network print-server client library
// KPXAPI32.DLL. One source serves twice: built as the shared object
// KPXAPI32.DLL that programs load from the simulated machine's folders, and
// registered in the test process by Install.
//
// Configuration {"startup": 1, "servers": ["10.0.0.5"], "result": N}:
// - KPXStartupSocket answers "startup" (1 when absent);
// - KPXSearchPServer(kind, entries, capacity) fills one 62-byte entry per
//   server, up to the capacity, with the address's octets at bytes 10-13 and
//   every other byte 0, and answers "result" when given, else the number of
//   servers;
// - KPXCleanupSocket answers 1, the six other functions 0.
// The shared object reads KPXAPI32.json beside itself at its first call and
// appends every call to KPXAPI32.log there, one JSON line
// {"fn": NAME, "args": [numbers]} each.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::fakes::kpxapi32 {

inline constexpr char16_t kDefaultPath[] = u"C:\\Windows\\System32\\KPXAPI32.DLL";
inline constexpr size_t kEntrySize = 62;

// Registers the library at `windowsPath` with the configuration (replacing
// an earlier installation); calls are logged in memory and, when `logPath`
// is given, appended to that host file. Throws std::invalid_argument for a
// malformed configuration.
void Install(const nlohmann::json& config, const std::u16string& windowsPath = kDefaultPath,
             const std::string& logPath = {});
void Uninstall();
std::vector<nlohmann::json> Log();

}  // namespace qx::fakes::kpxapi32
