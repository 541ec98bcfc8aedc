// Shutdown and tools the machine lacks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/setup/restart.h"
#include "platform/setup/security.h"
#include "platform/setup/shell.h"
#include "platform/sim/machine.h"
#include "platform/sim/simsystem.h"

namespace {

// Sets one privilege on the process token: attributes 0 turn it off, SE_PRIVILEGE_ENABLED turns it
// on. The adjust call's result is not checked.
void Privilege(const char* name, DWORD attributes) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES state{};
    state.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, name, &state.Privileges[0].Luid));
    state.Privileges[0].Attributes = attributes;
    AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr);
    CloseHandle(token);
}

}  // namespace

TEST(RestartTest, ShutdownNeedsThePrivilegeAndIsOnlyLogged) {
    qx::sim::TempSimSystem machine;
    Privilege("SeShutdownPrivilege", 0);
    EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0x80020003));
    EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
    Privilege("SeShutdownPrivilege", SE_PRIVILEGE_ENABLED);
    // The call is only recorded: flags 6 is EWX_REBOOT (2) plus EWX_FORCE (4), and 2147614723 is
    // 0x80020003 in decimal.
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0x80020003));
    // Turned off again because the process token outlives this test.
    Privilege("SeShutdownPrivilege", 0);
    EXPECT_EQ(qx::setup::ReadSetupRecord()["calls"],
              nlohmann::json::parse(R"([{"call":"ExitWindowsEx","flags":6,"reason":2147614723}])"));
}

TEST(RestartTest, AToolMarkedMissingIsNotFound) {
    qx::sim::TempSimSystem machine;
    // "NET" matches the lowercase "net" below. Only that tool fails with SE_ERR_FNF; pnputil's
    // answer above 32 means success.
    qx::setup::UpdateSetupRecord([](nlohmann::json& r) { r["missingTools"] = {"NET"}; });
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, "open", "net", "stop spooler", nullptr, 0)), SE_ERR_FNF);
    EXPECT_GT(reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, "open", "pnputil", "-f -d oem1.inf", nullptr, 0)), 32u);
    auto info = qx::sim::CurrentMachineInfo();
    ASSERT_EQ(info.launches.size(), 2u);
    // The missing tool's launch is still logged, with nothing resolved, and the spooler keeps
    // running because its stop never ran.
    EXPECT_EQ(info.launches[0].resolved, "");
    EXPECT_TRUE(info.spoolerRunning);
}
