// Version resources of files, the Administrators membership check and the
// recorded shell calls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/error.h"
#include "platform/setup/shellexec.h"
#include "platform/sim/security.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/version.h"
#include "sim_test_util.h"

namespace {

using qx::sim::TempSimSystem;

// The version is stored for a lower-case path yet answered for the upper-case one, so version
// lookups ignore case; plain.dll holds the same byte and has no version, so the version comes from
// SetFileVersion rather than from the file's contents.
TEST(FileVersion, AnsweredFromTheMachineAndKeptInItsRoot) {
    TempSimSystem sys;
    qx::sim::testing::WriteHostFile(*sys, u"C:\\Windows\\System32\\QXLMNT.DLL", "x");
    qx::sim::testing::WriteHostFile(*sys, u"C:\\Windows\\System32\\plain.dll", "x");
    qx::sim::SetFileVersion(*sys, u"c:\\windows\\system32\\qxlmnt.dll", 11, 2, 3, 60);

    // Starting at 7 lets the check below show that the size call writes zero to the handle.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\QXLMNT.DLL", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // One byte short is refused with ERROR_INSUFFICIENT_BUFFER, so the reported size is exactly
    // the least that works.
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\Windows\\System32\\QXLMNT.DLL", 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Windows\\System32\\QXLMNT.DLL", 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // Only the root query is answered; the block carries no string table.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo", &value, &length));
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two version parts, the first in the high word: 11 and 2 give 0x000B0002,
    // and 3 and 60 give 0x0003003C.
    EXPECT_EQ(info->dwFileVersionMS, 0x000B0002u);
    EXPECT_EQ(info->dwFileVersionLS, 0x0003003Cu);

    // A file without a version, and no file at all.
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\plain.dll", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\none.dll", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Another run on the same root sees the version.
    qx::sim::SimSystem again(sys->Root());
    // Making the second machine current sends the global calls to it, and the lookup there is
    // given yet another case.
    again.MakeCurrent();
    EXPECT_GT(GetFileVersionInfoSizeW(u"C:\\WINDOWS\\system32\\qxlmnt.DLL", &handle), 0u);
    // Switches back before again goes out of scope, so sys is current once more.
    sys->MakeCurrent();
}

// Builds the two-part builtin Administrators SID and asks whether the current token belongs to it;
// a failed allocation or a failed check both count as not a member, and the SID is freed whenever
// it was allocated.
bool AdministratorsMember() {
    SID_IDENTIFIER_AUTHORITY nt{{0, 0, 0, 0, 0, SECURITY_NT_AUTHORITY_VALUE}};
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid))
        return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, sid, &member)) member = FALSE;
    FreeSid(sid);
    return member != FALSE;
}

// A fresh machine counts its user as an administrator; SetAdministrator changes that per machine
// and is set back to true before the test goes on.
TEST(Security, AdministratorsMembershipIsAMachineSetting) {
    TempSimSystem sys;
    EXPECT_TRUE(AdministratorsMember());
    qx::sim::SetAdministrator(*sys, false);
    EXPECT_FALSE(AdministratorsMember());
    qx::sim::SetAdministrator(*sys, true);

    // Another group is never joined; a count outside 1..8 is refused.
    SID_IDENTIFIER_AUTHORITY nt{{0, 0, 0, 0, 0, SECURITY_NT_AUTHORITY_VALUE}};
    PSID sid = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, 545, 0, 0, 0, 0, 0, 0, &sid));
    // Starting at TRUE shows that a successful check writes FALSE for a group the user is not in.
    BOOL member = TRUE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, sid, &member));
    EXPECT_FALSE(member);
    FreeSid(sid);
    // Nine sub-authorities exceed the limit of eight.
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The flag takes no machine, so it is cleared before the test ends; while it is set, the
    // helper stops at its failed allocation and answers false.
    qx::sim::SetSidAllocationFails(true);
    EXPECT_FALSE(AdministratorsMember());
    qx::sim::SetSidAllocationFails(false);
}

TEST(Shell, ExecuteIsRecordedAndSucceeds) {
    // Cleared first so that the log holds only this call; a null parameter string is logged as
    // empty, and the returned 42 is above 32, which ShellExecute callers read as success.
    qx::setup::ClearShellExecuteLog();
    HINSTANCE r = ShellExecuteW(nullptr, u"open", u"https://example.invalid/", nullptr, nullptr, 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), 42u);
    auto log = qx::setup::ShellExecuteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].verb, u"open");
    EXPECT_EQ(log[0].file, u"https://example.invalid/");
    EXPECT_EQ(log[0].parameters, u"");
    EXPECT_EQ(log[0].show, 1);
}

}  // namespace
