// The fake KPXAPI32.DLL inside: its exported functions and its state, shared
// by the shared object and the in-process registration.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/kpxapi32/kpxapi32.h"

#define KPX_EXPORT extern "C" __attribute__((visibility("default")))

KPX_EXPORT int KPXStartupSocket();
KPX_EXPORT int KPXCleanupSocket();
KPX_EXPORT int KPXSearchPServer(uint32_t kind, void* entries, int capacity);
KPX_EXPORT int KPXOpen();
KPX_EXPORT int KPXSend();
KPX_EXPORT int KPXRecv();
KPX_EXPORT int KPXClose();
KPX_EXPORT int KPXSetRecvTimeout();
KPX_EXPORT int KPXSetSearchTimeout();

namespace qx::fakes::kpxapi32::detail {

struct Config {
    int startup = 1;
    std::vector<std::array<uint8_t, 4>> servers;
    std::optional<int> result;
};
// Throws std::invalid_argument for a malformed configuration.
Config ParseConfig(const nlohmann::json& j);
void Configure(const Config& config, const std::string& logPath);
std::vector<nlohmann::json> Log();

}  // namespace qx::fakes::kpxapi32::detail
