/*
 * Sets a simulated OS version for each parameter row and compares GetOsVersionCode and
 * QueryOsVersionCode with the row's expected codes. The two differ for 6.3 and 10.0, where the
 * plain query alone gives -1, and for 5.1, where it gives 104.
 */
#include <gtest/gtest.h>

#include "driver/common/os_code_driver_dll.h"
#include "platform/sim/osversion.h"
#include "platform/sim/simsystem.h"

namespace {

struct OsCase {
    DWORD major;
    DWORD minor;
    BYTE productType;
    DWORD platform;
    int code;       // GetOsVersionCode
    int queryCode;  // the plain version query alone
};

class OsVersionCode : public ::testing::TestWithParam<OsCase> {
protected:
    // Each test owns a fresh simulated system, so the version set by SetCurrentOsVersion does not
    // carry over into the next row.
    qx::sim::TempSimSystem sys;
};

TEST_P(OsVersionCode, MatchesTheTable) {
    const OsCase& c = GetParam();
    qx::sim::OsVersion v;
    v.major = c.major;
    v.minor = c.minor;
    v.productType = c.productType;
    v.platformId = c.platform;
    qx::sim::SetCurrentOsVersion(v);
    EXPECT_EQ(GetOsVersionCode(), c.code);
    EXPECT_EQ(QueryOsVersionCode(), c.queryCode);
}

constexpr DWORD NT = VER_PLATFORM_WIN32_NT;
constexpr BYTE WS = VER_NT_WORKSTATION;
constexpr BYTE SRV = VER_NT_SERVER;
constexpr BYTE DC = VER_NT_DOMAIN_CONTROLLER;

// Workstation and server or domain-controller products give paired codes, for example 6.1 gives
// 205 and 206. Both 6.3 and 10.0 map to 209 and 210, and the Windows-platform row 4.10 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Versions, OsVersionCode,
    ::testing::Values(OsCase{10, 0, WS, NT, 209, -1}, OsCase{10, 0, SRV, NT, 210, -1},
                      OsCase{6, 3, WS, NT, 209, -1}, OsCase{6, 3, DC, NT, 210, -1},
                      OsCase{6, 2, WS, NT, 207, 207}, OsCase{6, 2, SRV, NT, 208, 208},
                      OsCase{6, 1, WS, NT, 205, 205}, OsCase{6, 1, SRV, NT, 206, 206},
                      OsCase{6, 0, WS, NT, 203, 203}, OsCase{6, 0, DC, NT, 204, 204},
                      OsCase{5, 2, SRV, NT, 202, 202}, OsCase{5, 2, WS, NT, 201, 201},
                      OsCase{5, 1, WS, NT, 201, 104},  // XP is 104 only when the tests are unavailable
                      OsCase{5, 0, WS, NT, 103, 103}, OsCase{4, 0, WS, NT, 102, 102},
                      OsCase{4, 10, 0, VER_PLATFORM_WIN32_WINDOWS, 2, 2}, OsCase{3, 51, WS, NT, 101, 101}));

}  // namespace
