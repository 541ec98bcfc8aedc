// What a machine keeps across program runs (version, language, named
// mutexes) and the system tools started on it.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/core/error.h"
#include "platform/setup/shell.h"
#include "platform/sim/machine.h"
#include "platform/sim/mutex.h"
#include "platform/sim/osversion.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

// Version and language are set on the current machine, then a second SimSystem on the same root
// reads them back as a later run would; the queries that take no machine still answer from the
// current one, made a 6.2 server here.
TEST(MachineTest, VersionAndLanguageSurviveAnotherRun) {
    qx::sim::TempSimSystem machine;
    qx::sim::OsVersion v;
    v.major = 6;
    v.minor = 2;
    v.productType = VER_NT_SERVER;
    qx::sim::SetCurrentOsVersion(v);
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.uiLanguage = qx::sim::kLanguageEnglish; });
    // Another program run opens the same root.
    qx::sim::SimSystem again(machine->Root());
    EXPECT_EQ(qx::sim::GetOsVersion(again).minor, 2u);
    EXPECT_EQ(qx::sim::ReadMachineInfo(again).uiLanguage, 0x409);
    EXPECT_TRUE(IsWindowsServer());
    // 6.2 is at least 6.2 with no service pack but below 6.3.
    EXPECT_TRUE(IsWindowsVersionOrGreater(6, 2, 0));
    EXPECT_FALSE(IsWindowsVersionOrGreater(6, 3, 0));
}

// Takes by the owner nest: two takes need two releases, and a third release by the thread fails
// with ERROR_NOT_OWNER.
TEST(MachineTest, NamedMutexIsSharedAndRecursive) {
    qx::sim::TempSimSystem machine;
    HANDLE first = CreateMutexA(nullptr, FALSE, "Denvik");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);  // the owner takes it again
    // Another thread cannot take it while it is held.
    DWORD other = 0;
    std::thread([&] {
        // A name that differs only in case opens the same mutex.
        HANDLE second = CreateMutexA(nullptr, FALSE, "DENVIK");
        // A zero timeout makes the wait report WAIT_TIMEOUT at once instead of blocking while the
        // main thread holds the mutex.
        other = WaitForSingleObject(second, 0);
        CloseHandle(second);
    }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    std::thread([&] {
        HANDLE second = CreateMutexA(nullptr, FALSE, "Denvik");
        other = WaitForSingleObject(second, 0);
        // Released before closing, so the helper thread leaves the mutex free.
        ReleaseMutex(second);
        CloseHandle(second);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(first);
}

TEST(MachineTest, SystemToolsActOnTheMachineAndAreLogged) {
    qx::sim::TempSimSystem machine;
    struct Case {
        const char* file;
        const char* parameters;
        bool found;
    };
    const Case cases[] = {{"net", "stop spooler", true},
                          {"C:\\Windows\\System32\\net.exe", "start spooler", true},
                          {"D:\\Setup\\net.exe", "stop spooler", false},
                          {"cmd.exe", "/c del *", false}};
    for (const Case& c : cases) {
        // ShellExecuteA reports success with a value above 32.
        auto result = reinterpret_cast<UINT_PTR>(ShellExecuteA(nullptr, nullptr, c.file, c.parameters, nullptr, 0));
        EXPECT_EQ(result > 32, c.found) << c.file;
    }
    auto info = qx::sim::CurrentMachineInfo();
    EXPECT_TRUE(info.spoolerRunning);
    ASSERT_EQ(info.launches.size(), 4u);
    // The launch from another folder has no resolved program.
    EXPECT_EQ(info.launches[2].resolved, "");
    EXPECT_EQ(info.launches[3].file, "cmd.exe");

    // The driver file is written straight to the host so that pnputil has something to delete; the
    // attribute query afterwards finds it gone.
    std::ofstream(machine->HostPath(std::string_view("C:\\Windows\\INF\\oem4.inf"))) << "x";
    char line[] = "pnputil.exe -f -d oem4.inf";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA("C:\\Windows\\System32\\pnputil.exe", line, nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 1000), WAIT_OBJECT_0);
    // Starting at 9 shows that the exit code is really written.
    DWORD code = 9;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(GetFileAttributesA("C:\\Windows\\INF\\oem4.inf"), INVALID_FILE_ATTRIBUTES);

    // net that cannot store the spooler's state fails and leaves it as it was.
    char stop[] = "net stop spooler";
    // Writes fail from here until the reset, so net cannot store the stopped state; the reset
    // comes before the machine is read at the end.
    qx::sim::FailWritesAfter(0);
    ASSERT_TRUE(CreateProcessA("C:\\Windows\\System32\\net.exe", stop, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    qx::sim::ResetWriteFailures();
    // Exit code 2 marks the failed stop, and the spooler stays running from the start above.
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(qx::sim::CurrentMachineInfo().spoolerRunning);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}
