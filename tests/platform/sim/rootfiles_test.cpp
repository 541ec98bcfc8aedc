// The machine's own files: nothing outside the root is reached through a
// link planted at a fixed name, a write that fails (a full disk) keeps the
// old file and reports the disk-full error, and two processes writing on one
// root lose none of each other's values.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/engine/host.h"
#include "platform/setup/device_store.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/mutex.h"
#include "platform/sim/paths.h"
#include "platform/sim/profile.h"
#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/run_files.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/version.h"
#include "tests/platform/sim/write_output.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder outside the machine holding one file; it must stay as it is.
struct Canary {
    Canary() : dir(fs::temp_directory_path() / ("qx-canary-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        Spit(dir / "file", "canary");
        mode = fs::status(dir / "file").permissions();
    }
    ~Canary() { fs::remove_all(dir); }
    void ExpectUntouched() const {
        EXPECT_EQ(Names(dir), std::vector<std::string>{"file"});
        EXPECT_EQ(Slurp(dir / "file"), "canary");
        EXPECT_EQ(fs::status(dir / "file").permissions(), mode);
    }
    fs::path dir;
    fs::perms mode;
};

struct LinkCase {
    const char* name;
    const char* link;     // below the root
    bool toFolder;        // the link names the canary's folder, else its file
    std::function<void(qx::sim::SimSystem&)> act;
};

}  // namespace

TEST(RootFilesTest, LinksAtFixedNamesLeadNowhere) {
    const LinkCase cases[] = {
        {"drive C", "C", true, [](qx::sim::SimSystem& sys) { qx::sim::EnsureStandardFolders(sys); }},
        {"Windows folder", "C/Windows", true, [](qx::sim::SimSystem& sys) { qx::sim::EnsureStandardFolders(sys); }},
        {"machine record", "machine.json", false,
         [](qx::sim::SimSystem&) { qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.uiLanguage = 0x409; }); }},
        {"old machine temporary", "machine.json.tmp", false,
         [](qx::sim::SimSystem&) { qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.uiLanguage = 0x409; }); }},
        {"setup record", "setup.json", false,
         [](qx::sim::SimSystem&) { qx::setup::UpdateSetupRecord([](nlohmann::json& j) { j["x"] = 1; }); }},
        {"old setup temporary", "setup.json.tmp", false,
         [](qx::sim::SimSystem&) { qx::setup::UpdateSetupRecord([](nlohmann::json& j) { j["x"] = 1; }); }},
        {"file versions", "fileversions.json", false,
         [](qx::sim::SimSystem& sys) { qx::sim::SetFileVersion(sys, u"C:\\Windows\\a.dll", 1, 2, 3, 4); }},
        {"named mutexes", "mutexes", true,
         [](qx::sim::SimSystem&) {
             HANDLE h = CreateMutexA(nullptr, TRUE, "Denvik");
             if (h) CloseHandle(h);
         }},
        // The machine refuses to open; the lock this process holds works.
        {"machine lock", "machine.lock", false,
         [](qx::sim::SimSystem& sys) {
             EXPECT_THROW(qx::sim::SimSystem{sys.Root()}, qx::sim::SetupError);
             qx::sim::MachineLock lock(sys);
         }},
        {"driver module copy", "C/Windows/System32/spool/drivers/x64/3/QXDRV.so.new", false,
         [](qx::sim::SimSystem& sys) {
             Spit(sys.Root() / "module.so", "MODULE");
             qx::engine::PrintHost::InstallModule(sys.Root() / "module.so",
                                                  u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.so");
         }},
        {"print-server library log", "C/Windows/System32/KPXAPI32.log", false,
         [](qx::sim::SimSystem& sys) {
             const fs::path module = sys.Root() / "C/Windows/System32/KPXAPI32.DLL";
             fs::copy_file(KPXAPI32_FILE, module);
             void* h = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
             ASSERT_NE(h, nullptr) << ::dlerror();
             auto startup = reinterpret_cast<int (*)()>(::dlsym(h, "KPXStartupSocket"));
             ASSERT_NE(startup, nullptr);
             startup();
             ::dlclose(h);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canary canary;
        qx::sim::TempSimSystem machine;
        fs::path link = machine->Root() / c.link;
        if (fs::path(c.link).has_parent_path()) {
            // The folders on the way are the machine's own.
            fs::remove_all(machine->Root() / "C");
            fs::create_directories(link.parent_path());
        }
        std::error_code gone;
        fs::remove(link, gone);  // the lock file is made when the machine opens
        fs::create_symlink(c.toFolder ? canary.dir : canary.dir / "file", link);
        c.act(*machine);
        canary.ExpectUntouched();
    }
}

// A file that must be new is published only where no name stands: whatever
// stands there (a file, a link, even one leading nowhere, a folder) stays as
// it was, the answer is EEXIST, and no temporary file is left.
TEST(RootFilesTest, ANewFileIsPublishedOnlyWhereNoNameStands) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& target, const fs::path& canary)> put;
        int err;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, 0},
        {"a file", [](const fs::path& t, const fs::path&) { Spit(t, "old"); }, EEXIST},
        {"a link to a file outside", [](const fs::path& t, const fs::path& c) { fs::create_symlink(c / "file", t); },
         EEXIST},
        {"a link leading nowhere", [](const fs::path& t, const fs::path& c) { fs::create_symlink(c / "none", t); },
         EEXIST},
        {"a folder", [](const fs::path& t, const fs::path&) { fs::create_directories(t); }, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canary canary;
        qx::sim::TempSimSystem machine;
        const fs::path target = machine->HostPath("C:\\Windows\\System32\\QX.FOT");
        fs::create_directories(target.parent_path());
        c.put(target, canary.dir);
        const fs::file_status before = fs::symlink_status(target);
        const std::string link = fs::is_symlink(before) ? fs::read_symlink(target).string() : "";
        qx::sim::ReplaceOptions options = qx::sim::MachineFileOptions(*machine);
        options.mustBeNew = true;
        EXPECT_EQ(qx::sim::ReplaceFile(target, "new", options), c.err);
        if (c.err == 0) {
            EXPECT_EQ(Slurp(target), "new");
        } else {
            EXPECT_EQ(fs::symlink_status(target).type(), before.type());
            if (fs::is_regular_file(before)) EXPECT_EQ(Slurp(target), "old");
            if (!link.empty()) EXPECT_EQ(fs::read_symlink(target).string(), link);
        }
        canary.ExpectUntouched();
        for (const auto& e : fs::recursive_directory_iterator(machine->Root()))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}

// ---------------------------------------------------------------------------
// Writes that fail for want of room: a child process under a file-size
// limit (the write fails with EFBIG, as on a full disk) acts and reports
// the last error as its exit status.

namespace {

struct FullDiskCase {
    const char* name;
    const char* file;  // the stored file, a Windows path or one in the root ("/" first)
    std::function<bool()> act;  // false when the call reported a failure
};

int RunUnderSizeLimit(const std::function<bool()>& act, rlim_t limit) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit r {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        bool ok = act();
        std::_Exit(ok ? 0 : static_cast<int>(GetLastError() & 0xFF));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(RootFilesTest, FullDiskKeepsTheOldFileAndSaysSo) {
    constexpr rlim_t kLimit = 4096;
    const std::string big(3 * kLimit, 'x');
    const FullDiskCase cases[] = {
        {"copy over an installed file", "C:\\Program Files\\App\\app.exe",
         [] { return CopyFileA("C:\\data\\big.bin", "C:\\Program Files\\App\\app.exe", FALSE) != FALSE; }},
        {"WIN.INI", "C:\\Windows\\win.ini",
         [&] { return WriteProfileStringA("Devices", "Label", big.c_str()) != FALSE; }},
        {"settings file", "C:\\data\\PRN12.ini",
         [&] { return WritePrivateProfileStringA("PRINTER", "SPEED", big.c_str(), "C:\\data\\PRN12.ini") != FALSE; }},
        {"machine record", "/machine.json",
         [&] {
             DWORD e = qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) {
                 m.launches.push_back({big, "", "", 0});
             });
             SetLastError(e);
             return e == NO_ERROR;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::sim::TempSimSystem machine;
        auto host = [&](std::string_view name) {
            return name[0] == '/' ? machine->Root() / name.substr(1) : machine->HostPath(name);
        };
        Spit(host("C:\\data\\big.bin"), big);
        // A record must hold a JSON object to be read at all.
        const std::string old = c.file[0] == '/' ? "{\"os\": {}}\n" : "[PRINTER]\r\nSPEED=3\r\n";
        Spit(host(c.file), old);
        EXPECT_EQ(RunUnderSizeLimit(c.act, kLimit), static_cast<int>(ERROR_DISK_FULL));
        EXPECT_EQ(Slurp(host(c.file)), old);
        // No part of a file is left beside it.
        for (const auto& name : Names(host(c.file).parent_path()))
            EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
        // With room, the same call goes through.
        EXPECT_TRUE(c.act());
    }
}

// A run killed while it saves (here by the file-size signal of a child
// process, not yet reaped) leaves its temporary file; opening the machine
// again removes it (whatever its number, up to 64 bits), wherever the file
// it was bound for lies, and keeps a live writer's. Only the machine's own
// temporaries go: the user's files named like the temporaries of earlier
// versions (read-only or not), and under the machine's prefix a folder,
// another user's file and a link, all stay.
TEST(RootFilesTest, TemporariesOfKilledRunsAreSwept) {
    const fs::path root = fs::temp_directory_path() / ("qx-sweep-" + std::to_string(::getpid()));
    fs::remove_all(root);
    constexpr rlim_t kLimit = 4096;
    const std::string big(3 * kLimit, 'x');
    const FullDiskCase cases[] = {
        {"settings file", "C:\\Windows\\System32\\label.ini",
         [&] { return WritePrivateProfileStringA("S", "K", big.c_str(), "C:\\Windows\\System32\\label.ini"); }},
        {"driver copy", "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.so",
         [] {
             return CopyFileA("C:\\data\\big.bin", "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.so", FALSE);
         }},
        {"driver module", "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.so",
         [] {
             return qx::engine::PrintHost::InstallModule(
                 qx::sim::SimSystem::Current()->HostPath("C:\\data\\big.bin"),
                 u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.so");
         }},
    };
    const std::string live = ".qxsim.tmp." + std::to_string(::getpid()) + ".1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<qx::sim::SimSystem> machine(std::in_place, root);
        machine->MakeCurrent();
        Spit(machine->HostPath("C:\\data\\big.bin"), big);
        Spit(machine->HostPath(c.file), "old");
        Spit(root / live, "a save under way");
        pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_DFL);  // a write past the limit ends the process
            struct rlimit size {kLimit, kLimit}, core {0, 0};
            ::setrlimit(RLIMIT_CORE, &core);
            ::setrlimit(RLIMIT_FSIZE, &size);
            c.act();
            std::_Exit(0);
        }
        // The killed writer stays unreaped until the machine is opened
        // again: an ended process its parent has not waited for has ended.
        siginfo_t ended{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT), 0);
        EXPECT_EQ(ended.si_code, CLD_KILLED);
        auto temporaries = [&] {
            std::vector<std::string> found;
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.path().filename().string().find(".tmp.") != std::string::npos)
                    found.push_back(e.path().lexically_relative(root).string());
            std::sort(found.begin(), found.end());
            return found;
        };
        // A temporary of the killed writer numbered past 32 bits goes as well.
        const std::string killed = ".qxsim.tmp." + std::to_string(pid) + ".";
        Spit(root / (killed + "4294967296"), "x");
        std::vector<std::string> stay{live, "notes.tmp." + std::to_string(pid) + ".3",
                                      "registry.json.tmp." + std::to_string(pid) + ".4", killed + "5", killed + "6",
                                      killed + "7"};
        Spit(root / stay[1], "the user's");
        fs::permissions(root / stay[1], fs::perms::owner_read);
        Spit(root / stay[2], "x");
        fs::create_directory(root / stay[3]);
        Spit(root / stay[4], "another user's");
        ASSERT_EQ(::chown((root / stay[4]).c_str(), ::geteuid() + 1, ::getegid()), 0);
        fs::create_symlink(root / stay[1], root / stay[5]);
        EXPECT_EQ(temporaries().size(), 3u + stay.size() - 1);
        machine.reset();
        machine.emplace(root);
        std::sort(stay.begin(), stay.end());
        EXPECT_EQ(temporaries(), stay);
        for (const std::string& name : stay) fs::remove(root / name);
        EXPECT_EQ(Slurp(machine->HostPath(c.file)), "old");
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    fs::remove_all(root);
}

// The write-failure hook fills the disk from the Nth write on: the write
// that meets it fails with the disk-full error and keeps the old file, the
// ones before it go through, and a reset gives the room back.
TEST(RootFilesTest, WriteFailureHookFillsTheDiskFromTheNthWrite) {
    qx::sim::TempSimSystem machine;
    const fs::path ini = machine->HostPath("C:\\data\\PRN12.ini");
    Spit(ini, "[PRINTER]\r\nSPEED=3\r\n");
    qx::sim::ResetWriteFailures();
    qx::sim::FailWritesAfter(1);
    EXPECT_TRUE(WritePrivateProfileStringA("PRINTER", "SPEED", "4", "C:\\data\\PRN12.ini"));
    const std::string saved = Slurp(ini);
    EXPECT_NE(saved.find("SPEED=4"), std::string::npos);
    EXPECT_FALSE(WritePrivateProfileStringA("PRINTER", "SPEED", "5", "C:\\data\\PRN12.ini"));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(Slurp(ini), saved);

    HANDLE file = CreateFileA("C:\\data\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 1;
    EXPECT_FALSE(WriteFile(file, "abc", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(qx::sim::WriteCount(), 3u);

    qx::sim::ResetWriteFailures();
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    CloseHandle(file);
    EXPECT_TRUE(WritePrivateProfileStringA("PRINTER", "SPEED", "5", "C:\\data\\PRN12.ini"));
}

// ---------------------------------------------------------------------------
// Two processes on one root, each writing its own values to the registry
// and to one profile file many times: every value of both is kept.

TEST(RootFilesTest, TwoProcessesOnOneRootLoseNothing) {
    constexpr int kRounds = 40;
    qx::sim::TempSimSystem machine;
    auto writer = [&](char who) {
        for (int i = 0; i < kRounds; ++i) {
            std::string name = std::string(1, who) + std::to_string(i);
            // One writer saves key by key, the other as batches.
            std::optional<qx::sim::RegistryBatch> batch;
            if (who == 'b') batch.emplace();
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Both", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) != ERROR_SUCCESS)
                return 1;
            DWORD value = static_cast<DWORD>(i);
            LSTATUS set = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
            if (set != ERROR_SUCCESS || RegCloseKey(key) != ERROR_SUCCESS) return 2;
            if (batch && batch->Commit() != ERROR_SUCCESS) return 3;
            if (!WritePrivateProfileStringA("Both", name.c_str(), "1", "C:\\data\\both.ini")) return 4;
        }
        return 0;
    };
    fs::create_directories(machine->HostPath(std::u16string_view(u"C:\\data")));
    std::vector<pid_t> children;
    for (char who : {'a', 'b'}) {
        pid_t pid = ::fork();
        if (pid == 0) std::_Exit(writer(who));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Both", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (char who : {'a', 'b'})
        for (int i = 0; i < kRounds; ++i) {
            std::string name = std::string(1, who) + std::to_string(i);
            DWORD value = 0, size = 4;
            EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
            EXPECT_EQ(GetPrivateProfileIntA("Both", name.c_str(), 0, "C:\\data\\both.ini"), 1u) << name;
        }
    RegCloseKey(key);
}

TEST(RootFilesTest, OutputIntoADeviceOrFifoWritesIntoIt) {
    const fs::path dir = fs::temp_directory_path() / ("qx-output-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A FIFO stays a FIFO and its reader gets the bytes.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t reader = ::fork();
    if (reader == 0) std::_Exit(Slurp(fifo) == "bytes" ? 0 : 1);
    EXPECT_EQ(qxtest::WriteOutputTarget(fifo, "bytes"), 0);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    // A regular file is replaced whole.
    Spit(dir / "out", "old and longer");
    EXPECT_EQ(qxtest::WriteOutputTarget(dir / "out", "new"), 0);
    EXPECT_EQ(Slurp(dir / "out"), "new");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "out"}));
    fs::remove_all(dir);
}
