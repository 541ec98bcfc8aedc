/*
 * Checks the simulated version queries against a machine set with SetOsVersion: GetVersionEx fills
 * what the caller's record size allows, and VerifyVersionInfo compares the request fields chosen
 * by a type mask under conditions packed by VerSetConditionMask. Version builds a machine version,
 * while AtLeast and IsProductType build a request record and its condition mask. Each test makes a
 * TempSimSystem first so that the calls answer from it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/error.h"
#include "platform/sim/osversion.h"
#include "platform/sim/simsystem.h"

using qx::sim::OsVersion;
using qx::sim::TempSimSystem;

namespace {

// Fields it does not set, such as the build number, keep OsVersion's defaults.
OsVersion Version(DWORD major, DWORD minor, WORD sp, BYTE productType) {
    OsVersion v;
    v.major = major;
    v.minor = minor;
    v.servicePackMajor = sp;
    v.productType = productType;
    return v;
}

// The usual "this version or later" question: major, minor and service pack
// all greater or equal.
BOOL AtLeast(DWORD major, DWORD minor, WORD sp) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wServicePackMajor = sp;
    // Every member asks for greater or equal, but the answer is ranked: the minor version decides
    // only when the majors are equal, and the service pack only when both are.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
}

// Only the product type is compared, for equality.
BOOL IsProductType(BYTE type) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.wProductType = type;
    return VerifyVersionInfoW(&info, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL));
}

// Without SetOsVersion a machine reports 10.0 build 19045, a workstation with no service pack and
// an empty service pack string.
TEST(SimOsVersion, DefaultIsWindows10Workstation) {
    TempSimSystem sys;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 19045u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(info.wServicePackMajor, 0u);
    EXPECT_EQ(info.szCSDVersion[0], 0);
}

// Only the four exact sizes are accepted: 276 and 148 are the basic wide and ANSI records, five
// DWORDs followed by 128 characters of service pack text, and 284 and 156 add the 8 bytes of
// extended fields. Any other size fails with ERROR_INVALID_PARAMETER.
TEST(SimOsVersion, RecordSizeDecidesWhatIsFilled) {
    TempSimSystem sys;
    qx::sim::SetOsVersion(*sys, Version(5, 2, 2, VER_NT_SERVER));
    struct Case {
        DWORD size;
        bool wide;
        bool ok;
        bool extended;
    } const cases[] = {
        {276, true, true, false}, {284, true, true, true},   {156, true, false, false}, {0, true, false, false},
        {148, false, true, false}, {156, false, true, true}, {284, false, false, false}, {149, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.wide);
        // The extended records, with a marker in the part a basic record lacks.
        OSVERSIONINFOEXW w;
        OSVERSIONINFOEXA a;
        // The 0xEE fill shows whether the extended fields were written: a basic size leaves them
        // at 0xEEEE and 0xEE.
        std::memset(&w, 0xEE, sizeof w);
        std::memset(&a, 0xEE, sizeof a);
        w.dwOSVersionInfoSize = a.dwOSVersionInfoSize = c.size;
        // Cleared so that a failure's error code is known to come from this call.
        SetLastError(0);
        BOOL ok = c.wide ? GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&w))
                         : GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&a));
        EXPECT_EQ(ok != 0, c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        EXPECT_EQ(c.wide ? w.dwMinorVersion : a.dwMinorVersion, 2u);
        WORD sp = c.wide ? w.wServicePackMajor : a.wServicePackMajor;
        BYTE type = c.wide ? w.wProductType : a.wProductType;
        EXPECT_EQ(sp, c.extended ? 2 : 0xEEEE);
        EXPECT_EQ(type, c.extended ? VER_NT_SERVER : 0xEE);
    }
    OSVERSIONINFOA a{};
    a.dwOSVersionInfoSize = sizeof a;
    ASSERT_TRUE(GetVersionExA(&a));
    // The service pack text follows from the servicePackMajor of 2 set above.
    EXPECT_STREQ(a.szCSDVersion, "Service Pack 2");
}

// Each row gives the machine version, the least version asked for and whether it passes. A greater
// major passes whatever the minor, as 10.0 against 6.3 does; 6.1 with service pack 1 passes
// against 6.1 with none, while 6.1 with none fails against 6.1 with service pack 1.
TEST(SimOsVersion, VerifyComparesVersionsHierarchically) {
    TempSimSystem sys;
    struct Case {
        OsVersion system;
        DWORD major, minor;
        WORD sp;
        bool atLeast;
    } const cases[] = {
        {Version(10, 0, 0, 1), 6, 3, 0, true},
        {Version(6, 3, 0, 1), 6, 3, 0, true},
        {Version(6, 2, 0, 1), 6, 3, 0, false},
        {Version(6, 2, 0, 1), 6, 1, 0, true},
        // A later service pack never makes up for an older minor version.
        {Version(6, 0, 2, 1), 6, 1, 0, false},
        {Version(6, 1, 1, 1), 6, 1, 0, true},
        {Version(6, 1, 0, 1), 6, 1, 1, false},
        {Version(5, 2, 0, 3), 5, 1, 0, true},
        {Version(5, 1, 3, 1), 6, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Labels each case by its version, so 6.3 shows as 603.
        SCOPED_TRACE(c.system.major * 100 + c.system.minor);
        qx::sim::SetOsVersion(*sys, c.system);
        SetLastError(0);
        EXPECT_EQ(AtLeast(c.major, c.minor, c.sp) != 0, c.atLeast);
        if (!c.atLeast) {
            // A failed comparison sets ERROR_OLD_WIN_VERSION.
            EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
        }
    }
}

TEST(SimOsVersion, VerifyProductTypeAndPlatform) {
    TempSimSystem sys;
    EXPECT_TRUE(IsProductType(VER_NT_WORKSTATION));
    EXPECT_FALSE(IsProductType(VER_NT_SERVER));
    // A product type mismatch fails with the same code as an old version.
    EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);

    qx::sim::SetOsVersion(*sys, Version(6, 1, 1, VER_NT_SERVER));
    EXPECT_FALSE(IsProductType(VER_NT_WORKSTATION));
    EXPECT_TRUE(IsProductType(VER_NT_SERVER));

    // With only VER_PLATFORMID in the type mask, the zeroed version fields are not compared.
    OSVERSIONINFOEXW info{};
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    EXPECT_TRUE(VerifyVersionInfoW(&info, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));
    info.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    EXPECT_FALSE(VerifyVersionInfoW(&info, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));

    // Equal major but a greater minor asked for with "less": false.
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 1;
    // The machine is 6.1 from above: the majors are equal, so the minor decides, and 1 is not less
    // than 1 but is less or equal.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_LESS);
    EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask));
    mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_LESS_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask));
}

// Each member has three bits: the minor at bit 0, the major at bit 3, the service pack major at
// bit 15 and the product type at bit 21. The conditions are the platform values 1 for equal, 3 for
// greater or equal and 4 for less.
TEST(SimOsVersion, ConditionMaskHoldsThreeBitsPerMember) {
    EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 0x1u);
    EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 0x3u << 3);
    EXPECT_EQ(VerSetConditionMask(0, VER_SERVICEPACKMAJOR, VER_LESS), 0x4ull << 15);
    EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), 0x1ull << 21);
    // A zero condition leaves the mask as it was.
    EXPECT_EQ(VerSetConditionMask(0x1, VER_MAJORVERSION, 0), 0x1u);
}

}  // namespace
