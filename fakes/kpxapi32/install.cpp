// The fake KPXAPI32.DLL registered in the test process.
#include "fakes/kpxapi32/kpxapi32_state.h"
#include "platform/core/module.h"

namespace qx::fakes::kpxapi32 {

// The configuration is parsed first, so a malformed one throws before Configure replaces the
// state; Configure also marks the state configured, so Current never reads KPXAPI32.json in the
// test process.
void Install(const nlohmann::json& config, const std::u16string& windowsPath, const std::string& logPath) {
    detail::Configure(detail::ParseConfig(config), logPath);
    using qx::core::ToProc;
    qx::core::RegisterModule(u"KPXAPI32.DLL",
                             {{"KPXStartupSocket", ToProc(&KPXStartupSocket)},
                              {"KPXCleanupSocket", ToProc(&KPXCleanupSocket)},
                              {"KPXOpen", ToProc(&KPXOpen)},
                              {"KPXSend", ToProc(&KPXSend)},
                              {"KPXRecv", ToProc(&KPXRecv)},
                              {"KPXClose", ToProc(&KPXClose)},
                              {"KPXSetRecvTimeout", ToProc(&KPXSetRecvTimeout)},
                              {"KPXSearchPServer", ToProc(&KPXSearchPServer)},
                              {"KPXSetSearchTimeout", ToProc(&KPXSetSearchTimeout)}},
                             windowsPath);
}

// Leaves the configuration and the in-memory log in place.
void Uninstall() { qx::core::UnregisterModule(u"KPXAPI32.DLL"); }

// Returns a copy of the entries recorded since the last Configure.
std::vector<nlohmann::json> Log() { return detail::Log(); }

}  // namespace qx::fakes::kpxapi32
