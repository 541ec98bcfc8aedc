/*
 * Exercises the simulated Win32 registry API against simulated machines kept in folders on disk.
 * It covers value types and the size-query protocol, names matched without case but stored with
 * it, sorted enumeration, the rules for deleting keys, access masks, write denials and ANSI
 * conversion through code page 932. The Registry fixture gives each test its own TempSimSystem.
 * The persistence tests instead build several SimSystem runs on one FreshRoot folder and call
 * MakeCurrent to choose which run the next registry call reaches. Those runs stand for separate
 * processes sharing one saved file: each must see the others' saves, and a RegistryBatch holds one
 * run's changes until Commit replays them against the file as saved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace {

// Returns the UTF-16 code units of s as raw bytes, terminator included, which is how a REG_SZ
// value is stored. For example, u"abc" gives (3 + 1) * 2 = 8 bytes.
std::vector<BYTE> Bytes(const char16_t* s) {
    const BYTE* p = reinterpret_cast<const BYTE*>(s);
    return std::vector<BYTE>(p, p + (std::char_traits<char16_t>::length(s) + 1) * 2);
}

// Each test gets a fresh TempSimSystem, so keys made by one test are never seen by another.
class Registry : public ::testing::Test {
protected:
    qx::sim::TempSimSystem sys;

    // Uses EXPECT rather than ASSERT, so a failed creation is recorded but the test goes on with
    // whatever key was written, possibly nullptr.
    HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(Registry, SetAndQueryEachTypeWithSizeProtocol) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test");
    DWORD dword = 0x12345678;
    std::vector<BYTE> sz = Bytes(u"abc");
    // Two UTF-16 strings "a" and "b", each followed by its terminator, plus the final empty
    // string: 10 bytes in all.
    std::vector<BYTE> multi = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0};
    std::vector<BYTE> binary = {1, 2, 3, 0, 5};
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"Sz", REG_SZ, sz},
        {u"Dword", REG_DWORD, {BYTE(dword), BYTE(dword >> 8), BYTE(dword >> 16), BYTE(dword >> 24)}},
        {u"Binary", REG_BINARY, binary},
        {u"Multi", REG_MULTI_SZ, multi},
        {u"Empty", REG_BINARY, {}},
    };
    // For each type the test checks the size-only query, a buffer one byte short, and an exact
    // read that must not write past the value.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())), ERROR_SUCCESS);
        // The type starts at 99 so that a query which leaves it untouched fails the comparison.
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.data.size());
        // The empty value is skipped here because size() - 1 would wrap around to a huge DWORD.
        if (!c.data.empty()) {
            // The 0xEE filler shows whether the call wrote any bytes it should not have.
            std::vector<BYTE> buf(c.data.size() + 4, 0xEE);
            DWORD shortSize = DWORD(c.data.size() - 1);
            EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf.data(), &shortSize), ERROR_MORE_DATA);
            // On ERROR_MORE_DATA the size is updated to the full value size, so a caller can
            // allocate and retry.
            EXPECT_EQ(shortSize, c.data.size());
        }
        std::vector<BYTE> buf(c.data.size() + 4, 0xEE);
        // The buffer is 4 bytes larger than the value, and the returned size must shrink to the
        // real length.
        DWORD full = DWORD(buf.size());
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf.data(), &full), ERROR_SUCCESS);
        EXPECT_EQ(full, c.data.size());
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buf.begin()));
        EXPECT_EQ(buf[c.data.size()], 0xEE);  // nothing beyond the value
    }
    DWORD size = 0;
    // A missing value is reported as ERROR_FILE_NOT_FOUND, even when the type and data pointers
    // are null.
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirCase) {
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\MixedCase", KEY_ALL_ACCESS, &disposition);
    // The first creation reports a new key; the second, through a differently cased path, must
    // report the same key as opened.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"ValueName", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = Create(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD value = 0, size = 4;
    // The value name matches regardless of case.
    EXPECT_EQ(RegQueryValueExW(again, u"VALUENAME", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // Writing through another case replaces the value, keeping one entry with its first name.
    DWORD two = 2;
    ASSERT_EQ(RegSetValueExW(again, u"valuename", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
    WCHAR name[64];
    DWORD cch = 64;
    // Index 0 must still carry the spelling from the first write, and index 1 must be past the
    // end. This shows the write through "valuename" replaced the entry rather than adding a second
    // one.
    ASSERT_EQ(RegEnumValueW(again, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"ValueName");
    cch = 64;
    EXPECT_EQ(RegEnumValueW(again, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(again);

    HKEY software = nullptr;
    // "software" matches the "Software" created implicitly on the fixture's fresh machine.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &software), ERROR_SUCCESS);
    cch = 64;
    ASSERT_EQ(RegEnumKeyExW(software, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"MixedCase");
    // On success the returned count excludes the terminator: 9 characters for "MixedCase".
    EXPECT_EQ(cch, 9u);
    RegCloseKey(software);
}

TEST_F(Registry, EnumerationEndsWith259AndShortNameBufferGives234) {
    HKEY parent = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Enum");
    // The children are created in the order Beta, alpha, Gamma, and each handle is closed at once.
    // Only their existence matters here.
    for (const char16_t* child : {u"Beta", u"alpha", u"Gamma"}) RegCloseKey(Create(parent, child));
    std::vector<std::u16string> seen;
    WCHAR name[64];
    DWORD index = 0;
    for (;; ++index) {
        DWORD cch = 64;
        // The loop stops on ERROR_NO_MORE_ITEMS (259 in the test name); any other non-success code
        // fails the test.
        LSTATUS rc = RegEnumKeyExW(parent, index, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        seen.emplace_back(name);
    }
    // Enumeration order ignores case: "alpha" sorts before "Beta" even though it was created
    // second.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));
    DWORD cch = 5;  // "alpha" needs 6 with its terminator
    // A name buffer that is too short gives ERROR_MORE_DATA (234 in the test name).
    EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(parent);
}

TEST_F(Registry, DeleteKeyRefusesSubkeysAndRoots) {
    HKEY parent = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Del\\Child");
    RegCloseKey(parent);
    // A key that still has a subkey is refused with ERROR_ACCESS_DENIED, not deleted recursively.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Del"), ERROR_ACCESS_DENIED);
    // An empty subkey path names the root itself, and deleting a root is refused. The ANSI form
    // behaves the same on HKEY_USERS.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_USERS, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Del\\Nope"), ERROR_FILE_NOT_FOUND);
    // Deletion matches the path without case, and the child has to go before its parent can.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"software\\del\\CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Del"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The root itself is still there.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, ReadOnlyHandleCannotWrite) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ro"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ro", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD one = 1;
    // A KEY_READ handle is refused for setting values, deleting values and creating child keys.
    EXPECT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // A write-only handle cannot read either.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ro", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    // Closing the same handle twice gives ERROR_INVALID_HANDLE the second time.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds. The open-key count must still drop to zero, so the root
    // handle is not counted.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(qx::sim::OpenRegistryKeyCount(), 0u);
}

TEST_F(Registry, DeleteValue) {
    HKEY key = Create(HKEY_USERS, u".DEFAULT\\X");
    BYTE b = 7;
    ASSERT_EQ(RegSetValueExW(key, u"B", 0, REG_BINARY, &b, 1), ERROR_SUCCESS);
    // Value deletion also ignores case. A second delete, and a later query, both report the value
    // missing.
    EXPECT_EQ(RegDeleteValueW(key, u"b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"b"), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"B", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, DeniedSubtreeAnswersAccessDenied) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Inner");
    RegCloseKey(key);
    // The denial is given as a full path that starts with the root's long name.
    qx::sim::DenyRegistryWrites(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Locked");
    DWORD one = 1;
    // Writes through the root handle, a new key below, opening for write: all refused.
    HKEY out = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &out, nullptr),
              ERROR_ACCESS_DENIED);
    // Opening with KEY_WRITE falls under the denial even though the path is written in a different
    // case.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\locked\\inner", 0, KEY_WRITE, &out), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Inner"), ERROR_ACCESS_DENIED);
    // Reading still works, and keys beside it stay writable.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Inner", 0, KEY_READ, &out), ERROR_SUCCESS);
    RegCloseKey(out);
    // "LockedNot" starts with the same characters as the denied "Locked" but is a sibling. The
    // denial matches whole path parts, not a string prefix.
    HKEY open = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\LockedNot");
    EXPECT_EQ(RegSetValueExW(open, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(open);
    qx::sim::ClearRegistryWriteDenials();
    // After ClearRegistryWriteDenials the same delete that was refused goes through.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked\\Inner"), ERROR_SUCCESS);
}

TEST_F(Registry, HandleFromBeforeTheDenialIsRefusedToo) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Later");
    // The short root name HKLM is accepted too. The handle was opened with write access before the
    // denial, yet the write is still refused, so the check happens when the write is made.
    qx::sim::DenyRegistryWrites(u"HKLM\\SOFTWARE\\Later");
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

// A machine folder of the test's own, not yet made.
std::filesystem::path FreshRoot() {
    // The process id and a random number make a clash between concurrent test processes unlikely.
    // The folder is only named here; it is not created.
    return std::filesystem::temp_directory_path() /
           ("qxreg-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
}

// Writes the DWORD value "V" under HKLM\`path` on `sys`, which becomes current.
void WriteDword(qx::sim::SimSystem& sys, const char16_t* path, DWORD value) {
    // Making sys current means HKEY_LOCAL_MACHINE reaches this run's machine. That run stays
    // current after the helper returns.
    sys.MakeCurrent();
    HKEY key = nullptr;
    // A failed ASSERT inside this void helper returns only from the helper; the calling test keeps
    // going.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryPersistence, SecondRunOnTheSameRootSeesTheData) {
    auto root = FreshRoot();
    // Clears anything left over at that name, so the first run starts empty.
    std::filesystem::remove_all(root);
    std::vector<BYTE> text = Bytes(u"\u30c6\u30b9\u30c8 Ok");  // Japanese text survives the file
    {
        qx::sim::SimSystem first(root);
        first.MakeCurrent();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept\\\u30ad\u30fc", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, text.data(), DWORD(text.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    {
        qx::sim::SimSystem second(root);
        second.MakeCurrent();
        HKEY key = nullptr;
        // The key path and value name are reopened in a different case, and the non-ASCII key name
        // must survive the round trip.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\kept\\\u30ad\u30fc", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD type = 0, size = 0;
        // This is the two-step read: ask for the size with a null buffer, then read into exactly
        // that many bytes.
        ASSERT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        std::vector<BYTE> read(size);
        ASSERT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, read.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(read, text);
        RegCloseKey(key);
    }
    std::filesystem::remove_all(root);
}

// Two runs at once on one machine: each sees what the other wrote last.
TEST(RegistryPersistence, RunsAtTheSameTimeSeeEachOthersWrites) {
    auto root = FreshRoot();
    // Both runs share one root, as two processes on one machine would.
    qx::sim::SimSystem a(root), b(root);
    auto write = [](qx::sim::SimSystem& sys, DWORD value) { WriteDword(sys, u"SOFTWARE\\Shared", value); };
    auto read = [](qx::sim::SimSystem& sys) {
        sys.MakeCurrent();
        HKEY key = nullptr;
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        RegCloseKey(key);
        return value;
    };
    write(a, 1);
    EXPECT_EQ(read(b), 1u);
    // Value 2 replaces value 1 at the same size. For a to read 2, it must notice b's save even
    // when the file's size and time stamp may both match the previous ones.
    write(b, 2);  // same size, likely the same time stamp
    EXPECT_EQ(read(a), 2u);
    write(a, 3);
    EXPECT_EQ(read(b), 3u);
    std::filesystem::remove_all(root);
}

// A handle held open stands for its path: when its key is deleted it answers
// ERROR_KEY_DELETED, and when another run saved the file it reads the new tree.
TEST(RegistryPersistence, AHandleHeldOpenFollowsDeletionAndOtherRunsSaves) {
    auto root = FreshRoot();
    qx::sim::SimSystem a(root), b(root);
    auto set = [](qx::sim::SimSystem& sys, DWORD value) { WriteDword(sys, u"SOFTWARE\\Held", value); };
    auto query = [](HKEY key, DWORD* value) {
        DWORD size = 4;
        return RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    };
    set(a, 1);
    HKEY held = nullptr;
    // WriteDword left a current, so the handle belongs to a's run.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Held", 0, KEY_READ, &held), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(query(held, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);

    set(b, 2);
    a.MakeCurrent();
    // The held handle reads b's saved value 2, not the 1 it saw when it was opened.
    EXPECT_EQ(query(held, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);

    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Held"), ERROR_SUCCESS);
    // 1018 is the ERROR_KEY_DELETED named in the comment above: the handle outlives its key but
    // answers with this error.
    EXPECT_EQ(query(held, &value), LSTATUS(1018));
    // Closing a handle whose key was deleted still succeeds.
    EXPECT_EQ(RegCloseKey(held), ERROR_SUCCESS);
    std::filesystem::remove_all(root);
}

TEST_F(Registry, AnsiFormsConvertThroughCodePage932) {
    HKEY key = nullptr;
    // "\x83\x65\x83\x58\x83\x67" is the katakana word test in code page 932.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\\x83\x65\x83\x58\x83\x67", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char sjis[] = "\x83\x65\x83\x58\x83\x67";
    // sizeof sjis is 7: six bytes of text plus the terminating NUL.
    ASSERT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, reinterpret_cast<const BYTE*>(sjis), sizeof sjis), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY wide = nullptr;
    // The ANSI key name must open through its wide form, so names are converted when stored.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\\u30c6\u30b9\u30c8", 0, KEY_READ, &wide), ERROR_SUCCESS);
    std::vector<BYTE> expected = Bytes(u"\u30c6\u30b9\u30c8");
    // Stored as wide text the value is 8 bytes (3 characters plus the terminator), and 16 bytes is
    // room enough.
    std::vector<BYTE> buf(16);
    DWORD size = DWORD(buf.size());
    ASSERT_EQ(RegQueryValueExW(wide, u"S", nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS);
    buf.resize(size);
    EXPECT_EQ(buf, expected);

    char narrow[16] = {};
    // A 3-byte buffer is too small. The required size reported back is the ANSI size, 7, not the 8
    // bytes held in wide form.
    size = 3;
    EXPECT_EQ(RegQueryValueExA(wide, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(narrow), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof sjis);
    // size now holds 7 from the failed call, which is exactly enough for the retry.
    ASSERT_EQ(RegQueryValueExA(wide, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(narrow), &size), ERROR_SUCCESS);
    EXPECT_STREQ(narrow, sjis);
    RegCloseKey(wide);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    char name[32];
    DWORD cch = sizeof name;
    // The wide key name converts back to the same code page 932 bytes when enumerated through the
    // ANSI form. The test expects it to be the first subkey of SOFTWARE.
    ASSERT_EQ(RegEnumKeyExA(software, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, sjis);
    RegCloseKey(software);
}

}  // namespace

namespace {

// A run that holds changes in a batch while another run deletes their key:
// when the batch is saved, the deleted key stays deleted (neither a value
// set in it nor a key made below it brings it back), while a key the batch
// made itself and a change elsewhere land.
TEST(RegistryPersistence, ABatchDoesNotBringBackAKeyAnotherRunDeleted) {
    auto root = FreshRoot();
    {
        qx::sim::SimSystem a(root), b(root);
        // Both keys are saved before the batch exists, so b can see Gone and delete it.
        WriteDword(a, u"SOFTWARE\\Printers\\Gone\\Data", 1);
        WriteDword(a, u"SOFTWARE\\Printers\\Kept", 1);
        {
            // From here until Commit, a's writes are held in the batch and not saved.
            qx::sim::RegistryBatch batch;
            WriteDword(a, u"SOFTWARE\\Printers\\Gone\\Data", 2);
            WriteDword(a, u"SOFTWARE\\Printers\\Gone\\Made", 3);
            WriteDword(a, u"SOFTWARE\\Printers\\Kept", 4);
            WriteDword(a, u"SOFTWARE\\Printers\\New\\Below", 5);

            b.MakeCurrent();
            // b deletes the child first, because deleting a key that still has a subkey is
            // refused.
            ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Gone\\Data"), ERROR_SUCCESS);
            ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Gone"), ERROR_SUCCESS);
            a.MakeCurrent();
            // Commit runs as a, the run that made the batch's changes.
            ASSERT_EQ(batch.Commit(), ERROR_SUCCESS);
        }
    }
    // A new run is built only after a and b are gone, so it reads purely what was saved.
    qx::sim::SimSystem again(root);
    again.MakeCurrent();
    HKEY key = nullptr;
    // Gone stays deleted even though the batch set a value in Gone\Data and made Gone\Made below
    // it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Gone", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    const std::pair<const char16_t*, DWORD> landed[] = {{u"SOFTWARE\\Printers\\Kept", 4},
                                                          {u"SOFTWARE\\Printers\\New\\Below", 5}};
    for (const auto& [path, expected] : landed) {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        EXPECT_EQ(value, expected);
        RegCloseKey(key);
    }
    std::filesystem::remove_all(root);
}

// DWORD value "V" under HKLM\`path` as the file holds it (another run reads it),
// or 0xFFFFFFFF when there is none.
DWORD SavedDword(const std::filesystem::path& root, const char16_t* path) {
    qx::sim::SimSystem reader(root);
    reader.MakeCurrent();
    HKEY key = nullptr;
    // 0xFFFFFFFF is the sentinel for "no value". It is returned when the key does not open, and
    // restored when the query fails, so any failure reads as none.
    DWORD value = 0xFFFFFFFF, size = 4;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    if (RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        value = 0xFFFFFFFF;
    RegCloseKey(key);
    return value;
}

// A run whose batch holds changes sees the machine as it read it; a key's
// creation looks again at the machine as saved: a key another run saved
// meanwhile is opened, not made, and a key that must be new is refused.
TEST(RegistryPersistence, AKeysCreationLooksAtTheMachineAsSaved) {
    auto root = FreshRoot();
    {
        qx::sim::SimSystem a(root), b(root);
        a.MakeCurrent();
        // The batch is made while a is current, and b's writes below are saved at once rather than
        // held by it.
        qx::sim::RegistryBatch batch;
        WriteDword(a, u"SOFTWARE\\Mine", 1);
        WriteDword(b, u"SOFTWARE\\Theirs", 2);
        WriteDword(b, u"SOFTWARE\\Taken", 3);
        a.MakeCurrent();
        struct Case {
            const char16_t* path;
            // A non-zero mustBeNew is passed to CreateNewKey as the error it should return when
            // the key already exists. The comparison at 438 expects that same code back when the
            // key clashes.
            LSTATUS mustBeNew;  // 0: RegCreateKeyExW
            LSTATUS result;
            DWORD disposition;
        };
        // Theirs is opened because b saved it meanwhile. Mine is opened because this batch made
        // it. Taken and Mine clash when a new key is required. Unique succeeds the first time,
        // then clashes when asked for again in a different case.
        const Case cases[] = {
            {u"SOFTWARE\\Theirs", 0, ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
            {u"SOFTWARE\\Mine", 0, ERROR_SUCCESS, REG_OPENED_EXISTING_KEY},
            {u"SOFTWARE\\Fresh\\Below", 0, ERROR_SUCCESS, REG_CREATED_NEW_KEY},
            {u"SOFTWARE\\Taken", ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS, 0},
            {u"SOFTWARE\\Mine", ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS, 0},
            {u"SOFTWARE\\Unique", ERROR_ALREADY_EXISTS, ERROR_SUCCESS, 0},
            {u"software\\unique", ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS, 0},  // made by this batch
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
            HKEY key = nullptr;
            DWORD disposition = 0;
            LSTATUS rc = c.mustBeNew
                             ? qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, c.path, KEY_ALL_ACCESS, &key, c.mustBeNew)
                             : RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                               &disposition);
            EXPECT_EQ(rc, c.result);
            // A handle comes back exactly when the call succeeds.
            EXPECT_EQ(key != nullptr, rc == ERROR_SUCCESS);
            // CreateNewKey reports no disposition, so the disposition is checked only for
            // RegCreateKeyExW.
            if (!c.mustBeNew) {
                EXPECT_EQ(disposition, c.disposition);
            }
            if (key) RegCloseKey(key);
        }
        ASSERT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    // After commit, b's values remain. Opening Theirs and Taken inside the batch did not rewrite
    // them, and Mine keeps the 1 the batch set.
    EXPECT_EQ(SavedDword(root, u"SOFTWARE\\Theirs"), 2u);
    EXPECT_EQ(SavedDword(root, u"SOFTWARE\\Taken"), 3u);
    EXPECT_EQ(SavedDword(root, u"SOFTWARE\\Mine"), 1u);
    std::filesystem::remove_all(root);
}

// A key that must be new, made in a batch, and made by another run before the
// batch is saved: the batch's commit (or a later creation in it, which looks
// at the machine as saved) finds it; the commit fails with the key's error,
// the whole batch is dropped and the other run's key stays as it made it.
// Outside a batch the look and the store are one step.
TEST(RegistryPersistence, ANewKeyAnotherRunMadeFirstFailsTheBatch) {
    // kExists is passed to CreateNewKey as its clash error; the test only compares it, never
    // interprets it.
    constexpr LSTATUS kExists = 1802;
    // The conflict is found either at Commit or by a later key creation inside the batch. Both
    // paths must fail the commit with kExists.
    for (const bool laterCreation : {false, true}) {
        SCOPED_TRACE(laterCreation ? "a later creation in the batch" : "the commit");
        auto root = FreshRoot();
        {
            qx::sim::SimSystem a(root), b(root);
            a.MakeCurrent();
            qx::sim::RegistryBatch batch;
            HKEY key = nullptr;
            // Inside the batch the new key is only held, so nothing clashes yet.
            ASSERT_EQ(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Label", KEY_ALL_ACCESS, &key,
                                            kExists),
                      ERROR_SUCCESS);
            DWORD one = 1;
            ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
            RegCloseKey(key);
            WriteDword(a, u"SOFTWARE\\Beside", 1);

            // b makes the same key and saves it before a's batch commits.
            WriteDword(b, u"SOFTWARE\\Printers\\Label", 2);
            a.MakeCurrent();
            // After is a new key made inside the batch. Its creation looks at the saved machine,
            // the point the comment above describes.
            if (laterCreation) WriteDword(a, u"SOFTWARE\\After", 1);
            // The commit fails with the clashing key's error, and the whole batch is dropped,
            // Beside and After included.
            EXPECT_EQ(batch.Commit(), kExists);
            // The run sees the machine as saved again: the other run's key.
            EXPECT_EQ(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Label", KEY_ALL_ACCESS, &key,
                                            kExists),
                      kExists);
            // With the batch spent, this creation is looked up and saved in one step. The reader
            // later finds Other on disk.
            ASSERT_EQ(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Other", KEY_ALL_ACCESS, &key,
                                            kExists),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        // Label keeps b's value 2. Beside and After read as the none sentinel, because the failed
        // commit dropped them.
        EXPECT_EQ(SavedDword(root, u"SOFTWARE\\Printers\\Label"), 2u);
        for (const char16_t* dropped : {u"SOFTWARE\\Beside", u"SOFTWARE\\After"})
            EXPECT_EQ(SavedDword(root, dropped), 0xFFFFFFFFu);
        qx::sim::SimSystem reader(root);
        reader.MakeCurrent();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Printers\\Other", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
        std::filesystem::remove_all(root);
    }
}

// An edit of a value is kept as the edit: made on the value as it stands
// under the machine's lock, and made again on the value as saved when its
// batch commits, so what another run stored meanwhile stays. An abandoned
// batch, a refused write and a failed save keep nothing of it; an edit that
// clears the value deletes it.
TEST(RegistryPersistence, AnEditOfAValueKeepsWhatAnotherRunStoredMeanwhile) {
    auto text = [](const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); };
    // Appends 'a' and marks the value present as REG_BINARY. Applied to the saved "1b" it gives
    // "1ba".
    const qx::sim::ValueEdit append = [](qx::sim::ValueToEdit& v) {
        v.present = true;
        v.type = REG_BINARY;
        v.data.push_back('a');
    };
    // Resets the value to its default state; the clearing case expects this to delete the value.
    const qx::sim::ValueEdit clear = [](qx::sim::ValueToEdit& v) { v = {}; };
    enum Way { kAlone, kCommitted, kAbandoned };
    struct Case {
        const char* what;
        Way way;
        const qx::sim::ValueEdit* edit;
        bool deny, fullDisk;
        LSTATUS result;
        const char* saved;  // nullptr: no value
    };
    // Each case gives how the edit runs, whether writes are denied or the disk fails, the expected
    // status, and the bytes a fresh reader should find. For example, "in a batch abandoned" leaves
    // b's "1b" alone.
    const Case cases[] = {
        {"alone", kAlone, &append, false, false, ERROR_SUCCESS, "1ba"},
        {"in a batch", kCommitted, &append, false, false, ERROR_SUCCESS, "1ba"},
        {"in a batch abandoned", kAbandoned, &append, false, false, ERROR_SUCCESS, "1b"},
        {"refused", kAlone, &append, true, false, ERROR_ACCESS_DENIED, "1b"},
        {"on a full disk", kAlone, &append, false, true, ERROR_DISK_FULL, "1b"},
        {"on a full disk in a batch", kCommitted, &append, false, true, ERROR_DISK_FULL, "1b"},
        {"clearing", kCommitted, &clear, false, false, ERROR_SUCCESS, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = FreshRoot();
        {
            qx::sim::SimSystem a(root), b(root);
            auto store = [&](qx::sim::SimSystem& run, const std::string& value) {
                run.MakeCurrent();
                HKEY key = nullptr;
                ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\List", 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr),
                          ERROR_SUCCESS);
                ASSERT_EQ(RegSetValueExW(key, u"L", 0, REG_BINARY, text(value).data(), DWORD(value.size())),
                          ERROR_SUCCESS);
                RegCloseKey(key);
            };
            // The value starts as "1", saved by a, and a stays current for the open below.
            store(a, "1");
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\List", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
            if (c.deny) qx::sim::DenyRegistryWrites(u"HKLM\\SOFTWARE\\List");
            std::optional<qx::sim::RegistryBatch> batch;
            if (c.way == kAlone) {
                // In the kAlone case b saves "1b" before the edit, so a's edit must work on "1b"
                // rather than its own stale "1".
                store(b, "1b");  // a's tree still holds "1"
                a.MakeCurrent();
            } else {
                // In the batch cases, a value outside the edited key is also held. That gives
                // Commit and Abandon something besides the edit to deal with.
                batch.emplace();
                WriteDword(a, u"SOFTWARE\\Beside", 1);
            }
            // In the kAlone case the save fails immediately, so the edit itself reports
            // ERROR_DISK_FULL.
            if (c.fullDisk && c.way == kAlone) qx::sim::FailWritesAfter(0);
            const LSTATUS edited = qx::sim::EditValue(key, u"L", *c.edit);
            if (c.way != kAlone) {
                EXPECT_EQ(edited, ERROR_SUCCESS);
                // In the batch cases b saves "1b" after the edit was held. Only redoing the edit
                // at commit keeps b's change and gives "1ba".
                store(b, "1b");
                a.MakeCurrent();
                // Here the failure hits the commit's save instead of the edit.
                if (c.fullDisk) qx::sim::FailWritesAfter(0);
                if (c.way == kAbandoned) batch->Abandon(ERROR_CANCELLED);
                else EXPECT_EQ(batch->Commit(), c.result);
            } else {
                EXPECT_EQ(edited, c.result);
            }
            // Failures and denials are reset before the next case and before the reader runs.
            qx::sim::ResetWriteFailures();
            qx::sim::ClearRegistryWriteDenials();
            RegCloseKey(key);
        }
        qx::sim::SimSystem reader(root);
        reader.MakeCurrent();
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\List", 0, KEY_READ, &key), ERROR_SUCCESS);
        // Sixteen bytes is enough for any expected result; the longest is "1ba".
        std::vector<BYTE> data(16);
        DWORD size = DWORD(data.size());
        const LSTATUS rc = RegQueryValueExW(key, u"L", nullptr, nullptr, data.data(), &size);
        RegCloseKey(key);
        if (c.saved) {
            ASSERT_EQ(rc, ERROR_SUCCESS);
            data.resize(size);
            EXPECT_EQ(data, text(c.saved));
        } else {
            EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
        }
        std::filesystem::remove_all(root);
    }
}

TEST(RegistryThreads, ConcurrentWritersAllLand) {
    qx::sim::TempSimSystem sys;
    // 4 threads times 20 values gives 80 distinct names expected under one key.
    constexpr int kThreads = 4, kValues = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Threads", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            for (int i = 0; i < kValues; ++i) {
                // Each name is "v", a thread letter and an index letter: thread 1, value 2 gives
                // "vbC". This keeps all 80 names distinct.
                std::u16string name = u"v" + std::u16string(1, char16_t(u'a' + t)) + std::u16string(1, char16_t(u'A' + i));
                DWORD value = DWORD(t * 100 + i);
                ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
                          ERROR_SUCCESS);
            }
            RegCloseKey(key);
        });
    for (auto& th : threads) th.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Threads", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    WCHAR name[16];
    // Values are counted by enumerating until the first non-success. A 16-character buffer fits
    // the three-character names.
    for (;; ++count) {
        DWORD cch = 16;
        if (RegEnumValueW(key, count, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    }
    // Every write from every thread must be present. A lost update under concurrency would leave
    // fewer than 80.
    EXPECT_EQ(count, DWORD(kThreads * kValues));
    RegCloseKey(key);
}

}  // namespace
