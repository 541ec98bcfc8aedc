// The Uninstall entry round trip and the recursive key deletion.
#include <gtest/gtest.h>

#include "installer/common/uninstall_entry.h"
#include "platform/sim/simsystem.h"

using namespace qx::installer;

namespace {

constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN";

std::string Value(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char data[300] = {};
    DWORD size = sizeof data, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "<none>";
}

UninstallEntry Entry() {
    UninstallEntry e;
    e.keyPath = kKey;
    e.displayName = "ZEPA PLAXEN Printer Driver";
    // The program path is quoted, so the UninstallString keeps the path with its blank as one
    // piece.
    e.programPath = QuotedProgramPath("E:\\Setup Disk\\Denvik.exe");
    e.helpLink = "http://www.zepa.example/";
    e.version = "11.0.0.60";
    e.publisher = "ZEPA";
    return e;
}

}  // namespace

TEST(UninstallEntryTest, WrittenReadBackAndDeleted) {
    qx::sim::TempSimSystem machine;
    EXPECT_EQ(IsUninstallEntryPresent(kKey), 0);
    // Writing answers 0 on success, and the presence check then answers 1.
    EXPECT_EQ(WriteUninstallEntry(Entry()), 0);
    EXPECT_EQ(IsUninstallEntryPresent(kKey), 1);
    EXPECT_EQ(Value("DisplayName"), "ZEPA PLAXEN Printer Driver");
    EXPECT_EQ(Value("UninstallString"), "\"E:\\Setup Disk\\Denvik.exe\"");
    EXPECT_EQ(Value("DisplayVersion"), "11.0.0.60");
    EXPECT_EQ(Value("Publisher"), "ZEPA");
    EXPECT_EQ(DeleteUninstallEntry(kKey), 0);
    EXPECT_EQ(IsUninstallEntryPresent(kKey), 0);
}

TEST(UninstallEntryTest, RefusedWriteLeavesNothing) {
    qx::sim::TempSimSystem machine;
    // With writes under Uninstall denied, the write answers ERROR_ACCESS_DENIED, and no entry
    // remains once the denial is lifted.
    qx::sim::DenyRegistryWrites(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    EXPECT_EQ(WriteUninstallEntry(Entry()), static_cast<LONG>(ERROR_ACCESS_DENIED));
    qx::sim::ClearRegistryWriteDenials();
    EXPECT_EQ(IsUninstallEntryPresent(kKey), 0);
}

TEST(RegistryTreeTest, DeepestFirstAndErrors) {
    qx::sim::TempSimSystem machine;
    HKEY key = nullptr;
    // Two branches, A\B\C and A\D, force the deletion to remove nested subkeys before their
    // parents.
    ASSERT_EQ(RegCreateKeyExA(HKEY_USERS, ".DEFAULT\\Software\\ZEPA\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_USERS, ".DEFAULT\\Software\\ZEPA\\A\\D", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A goes with all its subkeys, while its parent stays.
    EXPECT_EQ(DeleteRegistryTree(HKEY_USERS, ".DEFAULT\\Software\\ZEPA\\A"), 0);
    EXPECT_NE(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\ZEPA\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT\\Software\\ZEPA", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // An empty or null subkey path answers 1010 and deletes nothing, and a key that does not exist
    // answers 2.
    EXPECT_EQ(DeleteRegistryTree(HKEY_USERS, ""), 1010);
    EXPECT_EQ(DeleteRegistryTree(HKEY_USERS, nullptr), 1010);
    EXPECT_EQ(DeleteRegistryTree(HKEY_USERS, ".DEFAULT\\Software\\Nothing"), 2);
}
