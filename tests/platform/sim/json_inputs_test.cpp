// The machine's JSON files read from its root: a record that cannot be read
// ends the program with one line and status 1 and is never reset; a
// registry file beyond its cap is refused without being read.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"

namespace {

namespace fs = std::filesystem;

// A kept machine (a temporary one would be removed by the ending child).
struct KeptRoot {
    // The process id in the name keeps a death test's child, a separate process, out of the
    // parent's directory; anything an earlier run left there is cleared first.
    KeptRoot() : path(fs::path(::testing::TempDir()) / ("json-inputs." + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~KeptRoot() { fs::remove_all(path); }
    fs::path path;
};

// In one block: a record above the cap is 64 MiB, read again in each death
// test's child.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each case plants a broken file, makes a machine on the root current and runs the action in a
// death test; afterwards the parent checks that the file is still of the same kind and, if it is
// regular, byte for byte as it was.
TEST(JsonInputsTest, AnUnreadableRecordEndsTheRunAndIsKept) {
    // The threadsafe style runs the test again from its start in a fresh process, so each case's
    // setup is repeated in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto readMachine = [] { qx::sim::CurrentMachineInfo(); };
    auto openPort = [] {
        HANDLE h = CreateFileW(u"\\\\.\\COM1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    };
    // Columns in the expected lines follow from the text: in the nesting case the nine characters
    // before the brackets put the n-th '[' at column 9 + n and at level n + 1, counting the outer
    // object, so the 64th, at column 73, is the first past 64 levels.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const fs::path&)> make;
        std::function<void()> act;
        const char* line;  // a regular expression for standard error
    } const cases[] = {
        {"machine record not JSON", "machine.json", [](const fs::path& f) { std::ofstream(f) << "{\"os\": {\"major\": 6,"; },
         readMachine, "^machine: .*/machine\\.json:1:19: not JSON: unexpected end of input.*; the file is left as it is\n$"},
        {"machine record not an object", "machine.json", [](const fs::path& f) { std::ofstream(f) << "[6, 1]"; },
         readMachine, "^machine: .*/machine\\.json: not a record \\(the file holds no JSON object\\); the file is left"},
        {"machine record a FIFO", "machine.json", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         readMachine, "^machine: .*/machine\\.json: not a regular file \\(a FIFO\\); the file is left"},
        {"machine record above the cap", "machine.json",
         [](const fs::path& f) {
             std::ofstream(f) << "{}";
             // Grows the two-byte file with zeros to 67108865 bytes, one past 64 MiB.
             fs::resize_file(f, (64u << 20) + 1);
         },
         readMachine, "^machine: .*/machine\\.json: larger than 64 MiB; the file is left"},
        {"device table nested deep", "devices.json",
         [](const fs::path& f) { std::ofstream(f) << "{\"COM1\": " << std::string(60000, '[') << "}"; }, openPort,
         "^machine: .*/devices\\.json:1:73: nested deeper than 64 levels; the file is left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeptRoot root;
        const fs::path file = root.path / c.file;
        c.make(file);
        // A FIFO is not slurped: opening it to read would wait for a writer.
        const bool regular = fs::is_regular_file(file);
        const std::string before = regular ? Slurp(file) : "";
        qx::sim::SimSystem machine(root.path);
        machine.MakeCurrent();
        // The action runs only in the child, and both exit status 1 and the single matching line
        // on standard error are required.
        EXPECT_EXIT(c.act(), ::testing::ExitedWithCode(1), c.line);
        EXPECT_EQ(fs::is_regular_file(file), regular);
        if (regular) {
            EXPECT_EQ(Slurp(file), before);
        }
    }
}

// The registry file is one byte over 256 MiB, 268435457 bytes; opening a key must fail with
// ERROR_BADDB and print one line on standard error.
TEST(JsonInputsTest, ARegistryFileBeyondItsCapIsRefusedUnread) {
    KeptRoot root;
    const fs::path file = root.path / "registry.json";
    std::ofstream(file) << "{}";
    fs::resize_file(file, (256u << 20) + 1);  // sparse: nothing is written
    ::testing::internal::CaptureStderr();
    {
        // The machine is made and ended inside the capture, so anything it prints while loading or
        // closing is included.
        qx::sim::SimSystem machine(root.path);
        machine.MakeCurrent();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
    }
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(file.string() + ": larger than 256 MiB; the registry is not loaded"), std::string::npos)
        << message;
    // The size is unchanged, so the refused file was neither rewritten nor cut.
    EXPECT_EQ(fs::file_size(file), (256u << 20) + 1);
}

// The print-server library's configuration beside it: one that cannot be
// read ends the program with one line; a missing one leaves the defaults.
TEST(JsonInputsTest, AnUnreadableLibraryConfigurationEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the syntax case the stray ']' after the trailing comma is character 25 of the line, the
    // column the message must give.
    struct Case {
        const char* what;
        std::string text;  // empty: no configuration
        const char* line;
    } const cases[] = {
        {"syntax error", "{\"servers\": [\"10.0.0.5\",]}", "^KPXAPI32: .*/KPXAPI32\\.json:1:25: not JSON: unexpected ']'"},
        {"wrong member", R"({"startup": "x"})", "^KPXAPI32: \"startup\" takes a number \\(.*/KPXAPI32\\.json\\)\n$"},
        {"missing", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeptRoot root;
        const fs::path folder = root.path / "C/Windows/System32";
        fs::create_directories(folder);
        // The library is placed in the machine's System32, with its configuration written beside
        // it except in the missing case.
        fs::copy_file(KPXAPI32_FILE, folder / "KPXAPI32.DLL");
        if (!c.text.empty()) std::ofstream(folder / "KPXAPI32.json") << c.text;
        qx::sim::SimSystem machine(root.path);
        machine.MakeCurrent();
        auto startup = [&] {
            // Loading the library and calling its startup export makes it read its configuration;
            // the handle is closed after each call.
            void* h = ::dlopen((folder / "KPXAPI32.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(h, nullptr) << ::dlerror();
            auto fn = reinterpret_cast<int (*)()>(::dlsym(h, "KPXStartupSocket"));
            ASSERT_NE(fn, nullptr);
            fn();
            ::dlclose(h);
        };
        // Only the cases with an expected line run as death tests; the missing case runs in this
        // process and must return.
        if (c.line) EXPECT_EXIT(startup(), ::testing::ExitedWithCode(1), c.line);
        else startup();
    }
}

}  // namespace
