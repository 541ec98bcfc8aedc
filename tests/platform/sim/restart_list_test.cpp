// The list of deletions at the next restart: registered once per file,
// taken back by file however its path is written, carried out entry by
// entry; every other entry and whatever follows the list stay as written.
// An entry that is no full path names no file, and a list that cannot be
// read is no empty list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/simsystem.h"
#include "tests/platform/sim/sim_test_util.h"

namespace {

using namespace std::string_literals;

constexpr char16_t kSession[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kValue[] = u"PendingFileRenameOperations";

std::vector<BYTE> Bytes(const std::u16string& units, const std::string& odd = "") {
    std::vector<BYTE> bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    bytes.insert(bytes.end(), odd.begin(), odd.end());
    return bytes;
}

void SetList(const std::vector<BYTE>& bytes, DWORD type = REG_MULTI_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSession, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, kValue, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

std::optional<std::vector<BYTE>> List() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSession, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> bytes(4096);
    DWORD size = static_cast<DWORD>(bytes.size());
    const LSTATUS rc = RegQueryValueExW(key, kValue, nullptr, nullptr, bytes.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

const std::u16string kTool = u"C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe";
const std::u16string kDeleteTool = u"\\??\\" + kTool + u"\0\0"s;
const std::u16string kDeleteOther = u"\\??\\C:\\Windows\\other.dll\0\0"s;
const std::u16string kRenameTool = u"\\??\\" + kTool + u"\0\\??\\C:\\Windows\\new.exe\0"s;
// The tool named without a full path: no drive, and a drive without a
// folder separator. From C:\ both would lead to the tool.
const std::u16string kDeleteNoFullPath =
    u"\\??\\Program files\\PLAXEN\\Morcle_QX_x64.exe\0\0\\\\?\\C:Program files\\PLAXEN\\Morcle_QX_x64.exe\0\0"s;

}  // namespace

TEST(RestartList, EntriesAreComparedByFileAndKeptAsWritten) {
    enum Op { kKeep, kDelete, kRestart };
    struct Case {
        const char* what;
        Op op;
        std::u16string name;  // kKeep, kDelete
        std::vector<BYTE> before;
        std::optional<std::vector<BYTE>> after;  // nullopt: no value
        size_t deleted = 0;                      // kRestart: files deleted
    };
    const Case cases[] = {
        {"a deletion taken back, written otherwise; a rename, another file and what follows the list kept", kKeep,
         u"C:\\Program files\\PLAXEN\\\\Morcle_QX_x64.exe",
         Bytes(kRenameTool + u"\\??\\c:\\program FILES\\plaxen\\.\\morcle_qx_x64.exe\0\0"s + kDeleteOther +
               u"\0junk\0"s),
         Bytes(kRenameTool + kDeleteOther + u"\0junk\0"s)},
        {"every deletion of the file, \\\\?\\ as well; an odd last byte kept", kKeep, kTool,
         Bytes(kDeleteTool + u"\\\\?\\C:\\PROGRAM FILES\\PLAXEN\\Morcle_QX_x64.exe\0\0"s + kDeleteOther + u"\0"s, "A"),
         Bytes(kDeleteOther + u"\0"s, "A")},
        {"the last pair taken back: the value goes", kKeep, kTool, Bytes(kDeleteTool + u"\0"s), std::nullopt},
        {"a cut pair at the end stays", kKeep, kTool, Bytes(kDeleteTool + u"\\??\\C:\\cut"s),
         Bytes(u"\\??\\C:\\cut"s)},
        {"a rename only: nothing to take back", kKeep, kTool, Bytes(kRenameTool + u"\0"s),
         Bytes(kRenameTool + u"\0"s)},
        {"registered once per file", kDelete, u"c:\\program files\\plaxen\\\\MORCLE_QX_X64.EXE",
         Bytes(kDeleteTool + u"\0"s), Bytes(kDeleteTool + u"\0"s)},
        {"registered before the list's end, as a full path", kDelete, u"C:\\Program files\\PLAXEN\\..\\other.dll",
         Bytes(kRenameTool + u"\0junk\0"s),
         Bytes(kRenameTool + u"\\??\\C:\\Program files\\other.dll\0\0\0junk\0"s)},
        {"registered into a list without its end", kDelete, kTool, Bytes(kDeleteOther),
         Bytes(kDeleteOther + kDeleteTool + u"\0"s)},
        {"a restart carries out the deletions and takes exactly them off", kRestart, u"",
         Bytes(kRenameTool + kDeleteTool + u"\\??\\C:\\Windows\\absent.dll\0\0\0junk\0"s),
         Bytes(kRenameTool + u"\0junk\0"s), 1},
        {"a restart that carries out every entry removes the list", kRestart, u"", Bytes(kDeleteTool + u"\0"s),
         std::nullopt, 1},
        {"entries without a full path are not taken back", kKeep, kTool,
         Bytes(kDeleteNoFullPath + kDeleteTool + u"\0"s), Bytes(kDeleteNoFullPath + u"\0"s)},
        {"entries without a full path do not list the file", kDelete, kTool, Bytes(kDeleteNoFullPath + u"\0"s),
         Bytes(kDeleteNoFullPath + kDeleteTool + u"\0"s)},
        {"a restart takes entries without a full path off, deleting nothing", kRestart, u"",
         Bytes(kDeleteNoFullPath + kRenameTool + u"\0"s), Bytes(kRenameTool + u"\0"s), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::sim::TempSimSystem machine;
        qx::sim::testing::WriteHostFile(*machine, kTool, "tool");
        SetList(c.before);
        switch (c.op) {
        case kKeep: EXPECT_EQ(qx::sim::KeepAtRestart(c.name), ERROR_SUCCESS); break;
        case kDelete: EXPECT_TRUE(qx::sim::DeleteAtRestart(c.name)); break;
        case kRestart: {
            const qx::sim::RestartOutcome restart = qx::sim::CarryOutPendingDeletions();
            EXPECT_EQ(restart.readError, ERROR_SUCCESS);
            EXPECT_EQ(restart.deleted, c.deleted);
            EXPECT_EQ(restart.updateError, ERROR_SUCCESS);
            break;
        }
        }
        EXPECT_EQ(List(), c.after);
        EXPECT_EQ(GetFileAttributesW(kTool.c_str()) == INVALID_FILE_ATTRIBUTES, c.op == kRestart && c.deleted > 0);
    }
}

// A list that may not be written keeps every entry and says so; where there
// is nothing to take back there is nothing to refuse. A value of another
// type holds no list.
TEST(RestartList, ARefusedWriteKeepsTheListAndAnotherTypeHoldsNone) {
    qx::sim::TempSimSystem machine;
    const std::vector<BYTE> list = Bytes(kDeleteTool + u"\0"s);
    SetList(list);
    qx::sim::DenyRegistryWrites(u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    EXPECT_EQ(qx::sim::KeepAtRestart(kTool), LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(qx::sim::DeleteAtRestart(u"C:\\Windows\\other.dll"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(qx::sim::KeepAtRestart(u"C:\\Windows\\other.dll"), ERROR_SUCCESS);
    qx::sim::ClearRegistryWriteDenials();
    EXPECT_EQ(List(), list);

    SetList(list, REG_BINARY);
    EXPECT_EQ(qx::sim::KeepAtRestart(kTool), ERROR_SUCCESS);
    EXPECT_TRUE(qx::sim::PendingDeletions().empty());
    EXPECT_EQ(List(), list);
}

// A machine without the list's key has an empty list. A registry that cannot
// be read (damaged) is no empty one: every call answers its error, a restart
// deletes nothing, and the file stays as it is.
TEST(RestartList, AListThatCannotBeReadIsNoEmptyList) {
    qx::sim::TempSimSystem machine;
    qx::sim::testing::WriteHostFile(*machine, kTool, "tool");
    const qx::sim::RestartOutcome empty = qx::sim::CarryOutPendingDeletions();
    EXPECT_EQ(empty.readError, ERROR_SUCCESS);
    EXPECT_EQ(empty.deleted, 0u);

    SetList(Bytes(kDeleteTool + u"\0"s));
    const std::filesystem::path file = machine->Root() / "registry.json";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.resize(bytes.size() / 2);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    ::testing::internal::CaptureStderr();
    const qx::sim::RestartOutcome restart = qx::sim::CarryOutPendingDeletions();
    EXPECT_EQ(qx::sim::KeepAtRestart(kTool), LSTATUS(ERROR_BADDB));
    EXPECT_FALSE(qx::sim::DeleteAtRestart(u"C:\\Windows\\other.dll"));
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(restart.readError, LONG(ERROR_BADDB));
    EXPECT_EQ(restart.deleted, 0u);
    EXPECT_NE(GetFileAttributesW(kTool.c_str()), INVALID_FILE_ATTRIBUTES);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// Only a file on a drive can be listed: a network path would make an entry
// that names no file, dropped at the restart without its deletion.
TEST(RestartList, AFileOffADriveIsNotListed) {
    qx::sim::TempSimSystem machine;
    EXPECT_FALSE(qx::sim::DeleteAtRestart(u"\\\\server\\share\\a.dll"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(List(), std::nullopt);
}
