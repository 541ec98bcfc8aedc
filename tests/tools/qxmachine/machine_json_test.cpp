// qxmachine: a machine set up from a description dumps as the same
// description, areas pick parts of it, and a restart carries out deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"
#include "tools/qxmachine/machine_json.h"
#include "tools/qxmachine/sha256.h"
#include "tests/tools/files_of.h"

using json = qxmachine::MachineJson;

// The three fixed digests cover empty input, a three-byte input and a 1000-byte input that spans
// several 64-byte blocks, so padding and multi-block chaining are both checked.
TEST(Sha256Test, KnownDigests) {
    EXPECT_EQ(qxmachine::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qxmachine::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(qxmachine::Sha256Hex(std::string(1000, 'a')),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(QxmachineTest, SetupDumpsAsGiven) {
    // Each TempSimSystem gives the test its own machine; Setup and Dump act on the machine that is
    // current.
    qx::sim::TempSimSystem machine;
    json d = json::parse(R"({
      "os": {"major": 6, "minor": 2, "build": 9200, "product": "server", "platform": "nt", "arch": "x64"},
      "uiLanguage": "en",
      "files": [{"path": "D:\\Setup\\Denvik.ini", "text": "[Printer]\r\nMaxCount=31\r\n"},
                {"path": "C:\\Windows\\INF\\oem1.inf", "hex": "5b535d", "readOnly": true}],
      "registry": {"HKLM\\SOFTWARE\\ZEPA": {"b": {"type": "REG_BINARY", "hex": "00ff"},
                                            "D": {"type": "REG_DWORD", "data": 7},
                                            "m": {"type": "REG_MULTI_SZ", "data": ["a", "b"]},
                                            "S": {"type": "REG_SZ", "data": "ラベル"}}},
      "drivers": [{"name": "ZEPA PLAXEN", "driverPath": "QXDRV.DLL", "configFile": "QXDRV1.DLL"}],
      "printers": [{"name": "Label", "driver": "ZEPA PLAXEN", "port": "LPT1:", "jobs": 2,
                    "data": {"SyncPrint": {"type": "REG_DWORD", "data": 0}}}],
      "monitors": [{"name": "ZEPA QX LAN", "dll": "QXPMLAN.DLL"}],
      "ports": [{"name": "QXLAN_001:", "monitor": "ZEPA QX LAN", "description": "ZEPA QX LAN"}]
    })");
    // Setup returns an empty string on success and one error line otherwise; "." is passed as the
    // second argument in every in-process call here.
    ASSERT_EQ(qxmachine::Setup(d, "."), "");
    // An empty list of areas dumps every section.
    json dump = qxmachine::Dump({});
    EXPECT_EQ(dump["os"], d["os"]);
    EXPECT_EQ(dump["uiLanguage"], "en");
    // The dump lists files by path, so the C: file comes first although the description gives it
    // second.
    ASSERT_EQ(dump["files"].size(), 2u);
    // A dumped file carries its size and digest, not its contents; six hex digits give three
    // bytes, hence size 3.
    EXPECT_EQ(dump["files"][0], json({{"path", "C:\\Windows\\INF\\oem1.inf"},
                                      {"size", 3},
                                      {"sha256", qxmachine::Sha256Hex("[S]")},
                                      {"readOnly", true}}));
    // Worked size: "[Printer]" is 9 bytes, each "\r\n" 2, "MaxCount=31" 11, so 9 + 2 + 11 + 2 =
    // 24.
    EXPECT_EQ(dump["files"][1]["size"], 24);
    // The description's HKLM abbreviation comes back as HKEY_LOCAL_MACHINE, while all four value
    // types (binary, DWORD, multi-string and a non-ASCII string) come back unchanged.
    EXPECT_EQ(dump["registry"]["HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEPA"], d["registry"]["HKLM\\SOFTWARE\\ZEPA"]);
    EXPECT_EQ(dump["printers"][0]["jobs"], 2);
    EXPECT_EQ(dump["printers"][0]["data"], d["printers"][0]["data"]);
    // The machine has a monitor of its own besides the described one, so the count is one more
    // than the description gives.
    EXPECT_EQ(dump["monitors"].size(), 2u);  // with Local Port
    // Only the last port is checked, because the machine's own ports come before the added one.
    EXPECT_EQ(dump["ports"].back()["name"], "QXLAN_001:");

    // Areas are a bare section name, or a section with a key or folder after a colon that keeps
    // only what lies under it.
    json part = qxmachine::Dump({"printers", "registry:HKLM\\SOFTWARE\\ZEPA", "files:D:\\Setup"});
    // Only the three named sections appear.
    EXPECT_EQ(part.size(), 3u);
    // Only the ZEPA key is kept from the registry.
    EXPECT_EQ(part["registry"].size(), 1u);
    // Only the D:\Setup file is kept; the C: file is dropped.
    EXPECT_EQ(part["files"].size(), 1u);
    // A dump sets up the same machine again.
    qx::sim::TempSimSystem second;
    // The registry section of the first dump is set up on the fresh machine, so the round trip
    // must accept every value type the dump wrote.
    EXPECT_EQ(qxmachine::Setup(json{{"registry", dump["registry"]}}, "."), "");
    // The dumps must match exactly, so any loss between the dump format and the setup format shows
    // up here.
    EXPECT_EQ(qxmachine::Dump({"registry"})["registry"], dump["registry"]);
}

// A key or value name holding a NUL is refused with one line: the registry
// would cut it there and write the value of the shorter name. So is a
// spooler's name or path: nothing of that name is added.
TEST(QxmachineTest, ANameHoldingANulIsRefusedAndOverwritesNothing) {
    qx::sim::TempSimSystem machine;
    // VA is set to 1 first, so each case can show that its cut-short name did not overwrite this
    // value.
    ASSERT_EQ(qxmachine::Setup(json::parse(R"({"registry": {"HKLM\\SOFTWARE\\X": {"VA": {"type": "REG_DWORD", "data": 1}}}})"), "."),
              "");
    // Each case pairs a description with the exact line Setup must return for it.
    const struct {
        const char* description;
        const char* line;
    } cases[] = {
        {R"({"registry": {"HKLM\\SOFTWARE\\X": {"VA\u0000B": {"type": "REG_DWORD", "data": 2}}}})",
         R"(value "VA\u0000B" contains a NUL character)"},
        {R"({"registry": {"HKLM\\SOFTWARE\\X\u0000Y": {"VA": {"type": "REG_DWORD", "data": 2}}}})",
         R"(registry key "HKLM\\SOFTWARE\\X\u0000Y" contains a NUL character)"},
        // The spooler would keep the name up to the NUL.
        {R"({"printers": [{"name": "Label printer\u0000X", "driver": "D"}]})",
         R"(printers[0].name: "Label printer\u0000X" contains a NUL character)"},
        {R"({"drivers": [{"name": "D\u0000E", "driverPath": "QXDRV.DLL"}]})",
         R"(drivers[0].name: "D\u0000E" contains a NUL character)"},
        {R"({"drivers": [{"name": "D", "dependentFiles": ["A.DLL\u0000B"]}]})",
         R"(drivers[0].dependentFiles: "A.DLL\u0000B" contains a NUL character)"},
        {R"({"monitors": [{"name": "M\u0000N", "dll": "M.DLL"}]})", R"(monitors[0].name: "M\u0000N" contains a NUL character)"},
        {R"({"ports": [{"name": "P\u0000:", "monitor": "Local Port"}]})", R"(ports[0].name: "P\u0000:" contains a NUL character)"},
    };
    // The spooler sections are taken once before the cases, so each case is compared with the
    // untouched state.
    const json spooler = qxmachine::Dump({"printers", "drivers", "monitors", "ports"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Each case is refused before anything is written, so the error line is all that Setup
        // returns.
        EXPECT_EQ(qxmachine::Setup(json::parse(c.description), "."), c.line);
        // Had the name been cut at the NUL, the value's name would be "VA" and its data would now
        // be 2.
        EXPECT_EQ(qxmachine::Dump({"registry:HKLM\\SOFTWARE\\X"})["registry"]["HKEY_LOCAL_MACHINE\\SOFTWARE\\X"]["VA"]["data"], 1);
        // No printer, driver, monitor or port was added under the shortened name.
        EXPECT_EQ(qxmachine::Dump({"printers", "drivers", "monitors", "ports"}), spooler);
    }
}

TEST(QxmachineTest, BadDescriptionsAndRestart) {
    qx::sim::TempSimSystem machine;
    // A UI language other than the supported ones is refused.
    EXPECT_NE(qxmachine::Setup(json::parse(R"({"uiLanguage": "fr"})"), "."), "");
    // A hive name the tool does not know is refused.
    EXPECT_NE(qxmachine::Setup(json::parse(R"({"registry": {"HKXX\\A": {}}})"), "."), "");
    // A DWORD value given without data is refused.
    EXPECT_NE(qxmachine::Setup(json::parse(R"({"registry": {"HKLM\\A": {"V": {"type": "REG_DWORD"}}}})"), "."), "");
    ASSERT_EQ(qxmachine::Setup(json::parse(R"({"files": [{"path": "C:\\Windows\\old.dll", "text": "x"},
                                                          {"path": "C:\\Windows\\held.dll", "text": "h", "locked": true}]})"),
                               "."),
              "");
    // A null target with the delay flag puts the file on the list of deletions carried out at
    // restart.
    ASSERT_TRUE(MoveFileExA("C:\\Windows\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    std::ostringstream out, err;
    // The reboot command works on the machine found through --root and carries out the listed
    // deletions.
    EXPECT_EQ(qxmachine::QxmachineMain({"--root", machine->Root().string(), "reboot"}, out, err), 0);
    // The in-process machine is made current again before Dump, which reads the current machine.
    machine->MakeCurrent();
    // The held file stays: it can be copied but not deleted.
    json files = qxmachine::Dump({"files"})["files"];
    // old.dll was deleted at restart; only the locked file remains.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["locked"], true);
    // A second SimSystem on the same root acts as a later program run, so the lock must be kept in
    // the machine's files, not only in memory.
    qx::sim::SimSystem again(machine->Root());  // a later program run sees the hold
    again.MakeCurrent();
    EXPECT_TRUE(CopyFileA("C:\\Windows\\held.dll", "C:\\Windows\\copy.dll", FALSE));
    // Copying a held file succeeds, but deleting it fails with a sharing violation.
    EXPECT_FALSE(DeleteFileA("C:\\Windows\\held.dll"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    machine->MakeCurrent();
    // Without --root the command line is refused with status 1.
    EXPECT_EQ(qxmachine::QxmachineMain({"dump"}, out, err), 1);
}

// A restart that cannot take what it carried out off the list (a full disk)
// says so and fails: the entries stay listed.
TEST(QxmachineTest, ARestartThatCannotUpdateItsListFails) {
    qx::sim::TempSimSystem machine;
    ASSERT_EQ(qxmachine::Setup(json::parse(R"({"files": [{"path": "C:\\Windows\\old.dll", "text": "x"}]})"), "."), "");
    ASSERT_TRUE(MoveFileExA("C:\\Windows\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    std::ostringstream out, err;
    // Every write fails from the first one on, so the reboot can delete the file but cannot save
    // the shortened list.
    qx::sim::FailWritesAfter(0);
    const int status = qxmachine::QxmachineMain({"--root", machine->Root().string(), "reboot"}, out, err);
    // Write failures are reset right after the call, so no later write in this test or the next
    // one fails.
    qx::sim::ResetWriteFailures();
    EXPECT_EQ(status, 1);
    // The deletion itself was done and reported before the list update failed.
    EXPECT_EQ(out.str(), "1 files deleted at restart\n");
    EXPECT_EQ(err.str(), "qxmachine: the list of deletions at restart cannot be updated: error 112\n");
    machine->MakeCurrent();
    // The entry stays listed even though the file is gone, so the failure leaves the list as it
    // was.
    EXPECT_EQ(qx::sim::PendingDeletions(), std::vector<std::u16string>{u"C:\\Windows\\old.dll"});
}

// A restart whose list cannot be read (a damaged registry) is no restart
// with an empty list: it fails with the registry's error, deletes nothing,
// leaves the spooler stopped and the registry file as it is.
TEST(QxmachineTest, ARestartThatCannotReadItsListDeletesAndStartsNothing) {
    qx::sim::TempSimSystem machine;
    ASSERT_EQ(qxmachine::Setup(json::parse(R"({"files": [{"path": "C:\\Windows\\old.dll", "text": "x"}]})"), "."), "");
    ASSERT_TRUE(MoveFileExA("C:\\Windows\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    // The spooler is marked stopped first, so the test can show that a failed reboot does not
    // start it; 0 means the update succeeded.
    ASSERT_EQ(qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.spoolerRunning = false; }), 0u);
    const std::filesystem::path registry = machine->Root() / "registry.json";
    // Reads a whole file byte for byte, with no line-end translation, so the damaged text can be
    // compared exactly.
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string damaged = read(registry);
    // Dropping the last two bytes cuts the JSON short; the registry file is assumed to be at least
    // two bytes long.
    damaged.resize(damaged.size() - 2);
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << damaged;

    std::ostringstream out, err;
    ::testing::internal::CaptureStderr();
    const int status = qxmachine::QxmachineMain({"--root", machine->Root().string(), "reboot"}, out, err);
    const std::string registryLine = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(), "");
    // ERROR_BADDB is the error the reboot reports when its list cannot be read.
    EXPECT_EQ(err.str(), "qxmachine: the list of deletions at restart cannot be read: error " +
                             std::to_string(ERROR_BADDB) + "\n");
    // The loader's line names the registry file, so the user knows which file is damaged.
    EXPECT_NE(registryLine.find(registry.string() + ": not a registry file (damaged"), std::string::npos)
        << registryLine;
    // The damaged registry is not rewritten or repaired.
    EXPECT_EQ(read(registry), damaged);
    // Drive C maps to the folder "C" under the root; old.dll is still there, so nothing was
    // deleted.
    EXPECT_TRUE(std::filesystem::exists(machine->Root() / "C" / "Windows" / "old.dll"));
    // The spooler stays stopped.
    EXPECT_FALSE(qx::sim::ReadMachineInfo(*machine).spoolerRunning);
}

TEST(QxmachineTest, DevicesServicesFontsAndMissingTools) {
    qx::sim::TempSimSystem machine;
    // The two instance IDs differ in case, and the second device has no hardware IDs and is marked
    // absent.
    ASSERT_EQ(qxmachine::Setup(json::parse(R"({
        "devices": [{"instanceId": "USB\\Vid_2F1A&Pid_0016\\B", "class": "USB", "hardwareIds": ["USB\\Vid_2F1A&Pid_0016"]},
                    {"instanceId": "usb\\Vid_2F1A&Pid_0016\\a", "class": "usb", "hardwareIds": [], "present": false}],
        "services": [{"name": "QXUSB", "imagePath": "\\SystemRoot\\System32\\DRIVERS\\QXUSB.SYS"}],
        "fonts": ["CG Times"], "missingTools": ["net"]})"),
                               "."),
              "");
    // "calls" is dumped as well, to check that nothing has been recorded on a machine that was
    // only set up.
    json dump = qxmachine::Dump({"devices", "services", "fonts", "missingTools", "calls",
                                 "registry:HKLM\\SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\B"});
    // The dump adds present:true and an empty driverInf where the description left them out, and
    // its device order is not the description's.
    EXPECT_EQ(dump["devices"], json::parse(R"([
        {"instanceId": "usb\\Vid_2F1A&Pid_0016\\a", "class": "usb", "hardwareIds": [], "present": false, "driverInf": ""},
        {"instanceId": "USB\\Vid_2F1A&Pid_0016\\B", "class": "USB", "hardwareIds": ["USB\\Vid_2F1A&Pid_0016"],
         "present": true, "driverInf": ""}])"));
    EXPECT_EQ(dump["services"], json::parse(R"([{"name": "QXUSB", "imagePath": "\\SystemRoot\\System32\\DRIVERS\\QXUSB.SYS"}])"));
    EXPECT_EQ(dump["fonts"], json::parse(R"(["CG Times"])"));
    EXPECT_EQ(dump["missingTools"], json::parse(R"(["net"])"));
    EXPECT_EQ(dump["calls"], json::array());
    // Setting up a present device writes an Enum key holding its class, a class GUID and its
    // hardware IDs.
    EXPECT_EQ(dump["registry"]["HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\B"],
              json::parse(R"({"Class": {"type": "REG_SZ", "data": "USB"},
                              "ClassGUID": {"type": "REG_SZ", "data": "{36FC9E60-C465-11CF-8056-444553540000}"},
                              "HardwareID": {"type": "REG_MULTI_SZ", "data": ["USB\\Vid_2F1A&Pid_0016"]}})"));
    // Only some device classes are accepted; "Modem" is refused.
    EXPECT_NE(qxmachine::Setup(json::parse(R"({"devices": [{"instanceId": "X\\1", "class": "Modem"}]})"), "."), "");
    // "fonts" must be a list; a single string is refused.
    EXPECT_NE(qxmachine::Setup(json::parse(R"({"fonts": "CG Times"})"), "."), "");
}

namespace {

// The command line: help on standard output; every fault one line on
// standard error that names what was wrong.
TEST(QxmachineTest, HelpAndCommandLineFaults) {
    qx::sim::TempSimSystem machine;
    const std::string root = machine->Root().string();
    // One command line with the status it must end with and the output it must give.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // a fragment of standard output
        std::string err;  // the whole of standard error
    };
    // An empty out fragment matches any output, because find("") returns 0.
    const Case cases[] = {
        {{"--help"}, 0, "  --root DIR", ""},
        {{"--root", root, "-h"}, 0, "exit status:", ""},
        {{"dump"}, 1, "", "qxmachine: --root DIR is needed (qxmachine --help lists the options)\n"},
        {{"--root"}, 1, "", "qxmachine: --root needs a value (qxmachine --help lists the options)\n"},
        {{"--root", root}, 1, "",
         "qxmachine: a command is needed: setup, dump, list or reboot (qxmachine --help lists the options)\n"},
        {{"--root", root, "--bogus"}, 1, "", "qxmachine: unknown option --bogus (qxmachine --help lists the options)\n"},
        // The first misuse is said, also where help or another follows it.
        {{"--bogus", "--help", "--root", root, "--other", "list"}, 1, "",
         "qxmachine: unknown option --bogus (qxmachine --help lists the options)\n"},
        {{"--root", root, "boot"}, 1, "",
         "qxmachine: unknown command boot; the commands are setup, dump, list and reboot (qxmachine --help lists "
         "the options)\n"},
        {{"--root", root, "setup"}, 1, "", "qxmachine: setup takes one machine description (qxmachine --help lists the options)\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        // The last argument is printed with a failure, so the failing case can be told apart.
        EXPECT_EQ(qxmachine::QxmachineMain(c.args, out, err), c.status) << c.args.back();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
        // Standard error is compared whole, so a second or extra line fails the case.
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace

TEST(QxmachineTest, DumpSkipsHostLinks) {
    // A drive and a file that are host links lead outside the machine: the
    // dump names neither and reads nothing through them.
    qx::sim::TempSimSystem machine;
    // The process ID keeps this folder apart from other test runs.
    const auto outside = std::filesystem::temp_directory_path() / ("qxmachine-outside." + std::to_string(::getpid()));
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret";
    std::filesystem::create_directories(machine->Root() / "C");
    std::ofstream(machine->Root() / "C" / "own.txt") << "own";
    // Drive D becomes a host link to a folder outside the root.
    std::filesystem::create_directory_symlink(outside, machine->Root() / "D");
    // A file on C links to the secret file outside the root.
    std::filesystem::create_symlink(outside / "secret.txt", machine->Root() / "C" / "link.txt");
    json files = qxmachine::Dump({"files"})["files"];
    // The outside folder is removed before the assertions, so a failed ASSERT does not leave it
    // behind.
    std::filesystem::remove_all(outside);
    // Only own.txt is dumped: D and link.txt are both left out.
    ASSERT_EQ(files.size(), 1u) << files.dump();
    EXPECT_EQ(files[0]["path"], "C:\\own.txt");
}

// Hostile descriptions: each ends qxmachine with status 1 and one line that
// names the file and, for a member, its JSON path; nothing aborts or hangs.
TEST(QxmachineTest, HostileDescriptionsEndWithOneLine) {
    qx::sim::TempSimSystem machine;
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("qxmachine-hostile." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "machine.json").string();
    // No one ever writes to this FIFO, so opening or reading it would wait; the cases check that
    // the tool refuses it instead.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string description;  // empty: the description is a FIFO
        std::string line;
    } const cases[] = {
        {"major as a word", R"({"os": {"major": "six"}})", file + ": os.major: expected an integer, got a string"},
        {"arch as a number", R"({"os": {"arch": 5}})", file + ": os.arch: expected a string, got an integer"},
        {"jobs as a word", R"({"printers": [{"name": "P", "driver": "D", "jobs": "many"}]})",
         file + ": printers[0].jobs: expected an integer, got a string"},
        {"build beyond 32 bits", R"({"os": {"build": 4294967296}})", file + ": os.build: 4294967296 is out of range"},
        {"launches as an object", R"({"launches": {}})", file + ": launches: expected a list, got an object"},
        {"read-only as a word", R"({"files": [{"path": "C:\\a.txt", "text": "x", "readOnly": "yes"}]})",
         file + ": files[0].readOnly: expected true or false, got a string"},
        {"host source the zero device", R"({"files": [{"path": "C:\\z.bin", "host": "/dev/zero"}]})",
         file + ": file C:\\z.bin: /dev/zero: not a regular file (a device)"},
        {"host source a FIFO", R"({"files": [{"path": "C:\\f.bin", "host": "fifo"}]})",
         file + ": file C:\\f.bin: " + (dir / "fifo").string() + ": not a regular file (a FIFO)"},
        {"nested 60,000 deep", "{\"registry\": " + std::string(60000, '[') + "}", file + ":1:77: nested deeper than 64 levels"},
        {"syntax error", "{\"os\": {\"major\": 6,}\n}", file + ":1:20: not JSON: unexpected '}'; expected string literal"},
        {"the description a FIFO", "", (dir / "fifo").string() + ": not a regular file (a FIFO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten for each case; in the FIFO case it is left empty and the FIFO's
        // path is passed instead.
        std::ofstream(file, std::ios::trunc) << c.description;
        std::ostringstream out, err;
        EXPECT_EQ(qxmachine::QxmachineMain({"--root", machine->Root().string(), "setup",
                                            c.description.empty() ? (dir / "fifo").string() : file},
                                           out, err),
                  1);
        // The error stream must hold exactly one line, with the qxmachine prefix.
        EXPECT_EQ(err.str(), "qxmachine: " + c.line + "\n");
    }
    std::filesystem::remove_all(dir);
    // A dump or listing that cannot be written is a fault too.
    for (const char* command : {"dump", "list"}) {
        // A stream with no buffer fails every write, which stands in for standard output that
        // cannot be written.
        std::ostream unwritable(nullptr);
        std::ostringstream err;
        EXPECT_EQ(qxmachine::QxmachineMain({"--root", machine->Root().string(), command}, unwritable, err), 1);
        // A failed output write is reported and gives status 1, so it is not a silent success.
        EXPECT_EQ(err.str(), "qxmachine: cannot write to standard output\n");
    }
}

// --built-driver: the driver files a description names get the built
// modules of qxmachine's own folder, whatever their sources; other files
// keep theirs.
TEST(QxmachineTest, BuiltDriverModulesReplaceTheMediumsFiles) {
    qx::sim::TempSimSystem machine;
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("qxmachine-built." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Driver file names differ in case from the module names: qxdrv.dll in lower case, QXDRV1.DLL
    // in upper case.
    std::ofstream(dir / "m.json") << R"({"files": [
        {"path": "D:\\Setup\\DRIVER\\qxdrv.dll", "hex": "4d5a"},
        {"path": "D:\\Setup\\DRIVER\\QXDRV1.DLL", "text": "MZ"},
        {"path": "D:\\Setup\\DRIVER\\QXDRV.HLP", "text": "help"}]})";
    std::ostringstream out, err;
    // --built-driver comes before the description path on the setup command line.
    ASSERT_EQ(qxmachine::QxmachineMain({"--root", machine->Root().string(), "setup", "--built-driver",
                                        (dir / "m.json").string()},
                                       out, err),
              0)
        << err.str();
    machine->MakeCurrent();
    auto digest = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return qxmachine::Sha256Hex(std::string(std::istreambuf_iterator<char>(in), {}));
    };
    // The built modules are looked for in the folder of the running binary.
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    json files = qxmachine::Dump({"files:D:\\Setup"})["files"];
    // The expected order is that of paths compared without case: qxdrv.dll, QXDRV.HLP, QXDRV1.DLL.
    ASSERT_EQ(files.size(), 3u) << files.dump();
    EXPECT_EQ(files[0]["path"], "D:\\Setup\\DRIVER\\qxdrv.dll");
    // The lower-case qxdrv.dll gets QXDRV.so, so matching driver file names to modules ignores
    // case.
    EXPECT_EQ(files[0]["sha256"], digest(bin / "QXDRV.so"));
    // The help file is not a driver module and keeps its own text.
    EXPECT_EQ(files[1]["sha256"], qxmachine::Sha256Hex("help"));
    EXPECT_EQ(files[2]["sha256"], digest(bin / "QXDRV1.so"));
    // A module missing from the folder fails the set-up before anything is made.
    std::ofstream(dir / "QXDRV.so") << "render";
    qx::sim::TempSimSystem other;
    // The modules are taken from dir, where QXDRV1.so is missing.
    EXPECT_EQ(qxmachine::Setup(json::parse(R"({"files": [{"path": "C:\\QXDRV1.DLL", "text": "x"}]})"), dir,
                               qxmachine::BuiltDriverModules(dir)),
              "file C:\\QXDRV1.DLL: " + (dir / "QXDRV1.so").string() + ": no such file");
    std::filesystem::remove_all(dir);
}

// Looking at a folder that holds no machine (a misspelt --root) names the
// folder, status 1, and makes nothing there.
TEST(QxmachineTest, ListAndDumpNeedAMachine) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("qxmachine-none." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // A folder that exists and holds a file but is not a machine.
    std::filesystem::create_directories(dir / "files");
    std::ofstream(dir / "files" / "notes.txt") << "mine";
    // One root that does not exist and one that exists but holds other files.
    const std::string absent = (dir / "mahcine").string(), other = (dir / "files").string();
    struct Case {
        std::string root;
        std::string line;
    } const cases[] = {
        {absent, absent + " does not exist"},
        {other, other + " holds no machine"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"list", "dump"}) {
            SCOPED_TRACE(c.root + " " + command);
            std::ostringstream out, err;
            EXPECT_EQ(qxmachine::QxmachineMain({"--root", c.root, command, "printers"}, out, err), 1);
            EXPECT_EQ(out.str(), "");
            // Both cases end with the same hint on how a machine gets made.
            EXPECT_EQ(err.str(), "qxmachine: " + c.line + R"(; qxmachine setup makes one, or a qxprint or qxui run whose printer says "add": true)" "\n");
        }
    }
    // Looking at a missing root does not create it.
    EXPECT_FALSE(std::filesystem::exists(absent));
    // The other folder still holds only its files folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), {}), 1);
    // Once set up, the folder lists. Setting up a machine in a new folder is
    // what was asked for: no note.
    std::ofstream(dir / "empty.json") << "{}";
    std::ostringstream out, err;
    ASSERT_EQ(qxmachine::QxmachineMain({"--root", absent, "setup", (dir / "empty.json").string()}, out, err), 0)
        << err.str();
    // Setup into a folder that does not exist yet writes nothing to standard error.
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(qxmachine::QxmachineMain({"--root", absent, "list", "printers"}, out, err), 0) << err.str();
    std::filesystem::remove_all(dir);
}

namespace {

// Reads the whole file in binary, with no line-end translation.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name under `folder`, sorted.
std::vector<std::filesystem::path> NamesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Another user's machine, a 0755 folder of 0644 files, is listed and
// dumped for a user who may only read it, its lock file there or not:
// nothing in the folder is made or changed.
TEST(QxmachineTest, AMachineTheUserMayOnlyReadIsLookedAt) {
    // setpriv runs only the command after it as nobody, with no extra groups.
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    // Running as another user needs root; the test is skipped where that or setpriv is not
    // available.
    if (::geteuid() != 0 || std::system((asNobody + "true").c_str()) != 0)
        GTEST_SKIP() << "needs root and setpriv to run qxmachine as nobody";
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("qxmachine-readonly." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // 0755 lets nobody enter and read the folder but not write to it.
    std::filesystem::permissions(dir, std::filesystem::perms(0755));
    std::ofstream(dir / "m.json") << R"({"printers": [{"name": "Label", "driver": "ZEPA PLAXEN", "port": "LPT1:"}],
        "drivers": [{"name": "ZEPA PLAXEN", "driverPath": "QXDRV.DLL", "configFile": "QXDRV1.DLL"}]})";
    const std::string root = (dir / "m").string();
    std::ostringstream out, err;
    // The machine is set up by the test's own user, not by nobody.
    ASSERT_EQ(qxmachine::QxmachineMain({"--root", root, "setup", (dir / "m.json").string()}, out, err), 0) << err.str();
    for (const bool lockFile : {true, false}) {
        // The second pass removes the lock file, to check that looking at the machine does not
        // create it again.
        if (!lockFile) std::filesystem::remove(dir / "m" / qx::sim::kMachineLockFile);
        ASSERT_EQ(std::filesystem::exists(dir / "m" / qx::sim::kMachineLockFile), lockFile);
        const std::vector<std::filesystem::path> names = NamesUnder(dir / "m");
        // Names and file contents are taken before the commands, so both can be checked
        // afterwards.
        const auto files = qxtest::FilesOf(dir / "m");
        for (const char* command : {"list", "dump"}) {
            SCOPED_TRACE(std::string(command) + (lockFile ? "" : ", no lock file"));
            // The redirections are opened by the outer shell before setpriv runs, so out.txt and
            // err.txt are written by root in the folder nobody cannot write to.
            const std::string line = "cd '" + dir.string() + "' && " + asNobody + "'" QXMACHINE_FILE "' --root m " +
                                     command + " printers > out.txt 2> err.txt";
            const int status = std::system(line.c_str());
            // The shell must exit normally with status 0; a signal or any other status fails the
            // case.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(ReadAll(dir / "err.txt"), "");
            EXPECT_NE(ReadAll(dir / "out.txt").find("Label"), std::string::npos) << ReadAll(dir / "out.txt");
        }
        // No file or folder was added under the machine, and none was removed.
        EXPECT_EQ(NamesUnder(dir / "m"), names);
        EXPECT_TRUE(qxtest::FilesOf(dir / "m") == files) << "the machine changed";
    }
    std::filesystem::remove_all(dir);
}

// A registry the machine refuses (cut short, an object without hives: a
// report written over it, a key or a value twice) is not dumped or listed as
// an empty one, and a setup saves no fresh one (nor one of the two keys
// alone) over it.
TEST(QxmachineTest, ARefusedRegistryIsNoEmptyDump) {
    qx::sim::TempSimSystem machine;
    const std::filesystem::path file = machine->Root() / "registry.json";
    std::ofstream(machine->Root() / "d.json") << R"({"registry": {"HKEY_LOCAL_MACHINE\\SOFTWARE\\X": {}}})";
    // SOFTWARE appears twice under one hive.
    const char* keyTwice = R"({"HKEY_LOCAL_MACHINE": {"keys": [
        {"name": "SOFTWARE", "keys": [{"name": "Uninstall", "keys": [{"name": "PLAXEN"}]}]},
        {"name": "SOFTWARE", "keys": [{"name": "ZEPA"}]}]}})";
    // The two value names differ only in case, so the registry's case-insensitive names make them
    // the same value.
    const char* valueTwice = R"({"HKEY_LOCAL_MACHINE": {"keys": [{"name": "SOFTWARE", "values": [
        {"name": "Path", "type": 1, "data": "43000000"}, {"name": "PATH", "type": 1, "data": "44000000"}]}]}})";
    // The four texts are a cut-short file, an object with no hives, a key given twice and a value
    // given twice.
    for (const char* text : {R"({"HKEY_LOCAL_MACHINE": )", R"({"hello": 1})", keyTwice, valueTwice}) {
        std::ofstream(file) << text;
        for (const char* command : {"dump", "list", "setup"}) {
            SCOPED_TRACE(std::string(text) + " " + command);
            std::vector<std::string> args{"--root", machine->Root().string(), command};
            // Setup needs a description, and its error line then names that file.
            if (std::string(command) == "setup") args.push_back((machine->Root() / "d.json").string());
            std::ostringstream out, err;
            EXPECT_EQ(qxmachine::QxmachineMain(args, out, err), 1);
            EXPECT_EQ(out.str(), "");
            // Three arguments mean dump or list; setup has a fourth argument.
            if (args.size() == 3) {
                EXPECT_EQ(err.str(), "qxmachine: the machine's registry cannot be read\n");
            } else {
                // rfind at position 0 checks that the line starts with the description's path.
                EXPECT_EQ(err.str().rfind("qxmachine: " + args[3] + ": ", 0), 0u) << err.str();
            }
            std::ifstream in(file);
            // The registry file is left byte for byte as it was written.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        }
    }
}

// A machine record that cannot be read is never reset: qxmachine ends with
// status 1 and one line, and the record stays as it was.
TEST(QxmachineTest, ADamagedMachineRecordIsRefused) {
    // The threadsafe style runs the death test in a freshly started child process, because the
    // refusal ends the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto root = std::filesystem::path(::testing::TempDir()) / ("qxmachine-record." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // A machine record cut off in the middle of "os".
    std::ofstream(root / "machine.json") << R"({"os": {"major": 6, "minor": 1)";
    std::ofstream(root / "d.json") << R"({"os": {"major": 10}})";
    for (const char* command : {"dump", "setup"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{"--root", root.string(), command};
        if (std::string(command) == "setup") args.push_back((root / "d.json").string());
        std::ostringstream out, err;
        // Here the refusal exits the process with status 1 instead of returning; the record's text
        // is 30 characters long and the error points at column 30, its last.
        EXPECT_EXIT(qxmachine::QxmachineMain(args, out, err), ::testing::ExitedWithCode(1),
                    "^machine: .*/machine\\.json:1:30: not JSON: unexpected end of input.*; the file is left as it is\n$");
    }
    std::ifstream in(root / "machine.json");
    // Neither dump nor setup reset or rewrote the record.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"os": {"major": 6, "minor": 1)");
    std::filesystem::remove_all(root);
}
