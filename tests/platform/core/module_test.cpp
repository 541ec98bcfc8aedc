/*
 * Tests the module loader's versions of LoadLibrary, GetModuleHandle, GetProcAddress, FreeLibrary
 * and GetModuleFileName. Most tests use modules registered in-process with a table of exported
 * functions; SharedObjectTest uses a real shared object copied into the simulated file system.
 * Each test starts from ResetModules and a program path under Program Files, so that folder is the
 * first place a bare name is searched. TearDown checks that every module a test loaded was freed
 * again. The loader's load, free and reference counts are read back through ModuleLoadCount,
 * ModuleFreeCount and ModuleRefCount, and last-error codes are checked after the failing calls.
 */
#include "platform/core/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/error.h"
#include "platform/sim/simsystem.h"

namespace {

using qx::core::ModuleFreeCount;
using qx::core::ModuleLoadCount;
using qx::core::ModuleRefCount;
using qx::core::ProcAs;
using qx::core::ToProc;

// Exported functions handed to RegisterModule; calling them through the pointer GetProcAddress
// returns proves it is the registered one, e.g. Add(2, 3) gives 5.
int Add(int a, int b) { return a + b; }
int Twice(int a) { return 2 * a; }

// Entry-point calls of the registered test module.
int g_attaches = 0;
int g_detaches = 0;
// What Entry answers to an attach; SetUp puts it back to TRUE so a refusal set in one test does
// not carry into the next.
BOOL g_answer = TRUE;
HINSTANCE g_entryHandle = nullptr;
// Registered as DllMain: it records the handle it was given and counts attach and detach calls,
// and only its answer to DLL_PROCESS_ATTACH comes from g_answer, so a test can refuse the attach
// while a detach always returns TRUE.
BOOL Entry(HINSTANCE h, DWORD reason, LPVOID) {
    g_entryHandle = h;
    if (reason == DLL_PROCESS_ATTACH) ++g_attaches;
    if (reason == DLL_PROCESS_DETACH) ++g_detaches;
    return reason == DLL_PROCESS_ATTACH ? g_answer : TRUE;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::core::ResetModules();
        qx::core::SetProgramPath(u"C:\\Program Files\\Maker\\prog.exe");
        // Baseline for the leak check in TearDown, taken after the reset so the comparison starts
        // from the cleared registry.
        loaded_ = qx::core::LoadedModuleCount();
        g_attaches = g_detaches = 0;
        g_answer = TRUE;
    }
    void TearDown() override {
        // Checked before ResetModules, which would otherwise hide a module a test forgot to free.
        EXPECT_EQ(qx::core::LoadedModuleCount(), loaded_) << "modules left loaded";
        qx::core::ResetModules();
        qx::core::SetProgramPath(u"C:\\Program.exe");
    }
    // The simulated system lives as long as each test; SharedObjectTest maps Windows paths to host
    // files through it.
    qx::sim::TempSimSystem sys_;
    std::size_t loaded_ = 0;
};

TEST_F(ModuleTest, RegisteredByNameIsFoundByFileNameAndReferenceCounted) {
    qx::core::RegisterModule(u"QXBAR.DLL", {{"Add", ToProc(&Add)}});
    HMODULE a = LoadLibraryW(u"qxbar.dll");
    ASSERT_NE(a, nullptr);
    // A full path in another folder, spelled in another letter case, still gives the same module,
    // because a module registered by name alone is matched on its file name.
    HMODULE b = LoadLibraryExW(u"C:\\Program Files\\Maker\\Lib\\QXBar.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(b, a);  // the same module: one handle
    EXPECT_EQ(GetModuleHandleW(u"QXBAR.DLL"), a);
    EXPECT_EQ(ModuleRefCount(u"QXBAR.DLL"), 2u);  // GetModuleHandle adds none
    auto add = ProcAs<int(int, int)>(GetProcAddress(a, "Add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
    // Counts are looked up in any letter case: two loads and two frees of the one module.
    EXPECT_EQ(ModuleLoadCount(u"qxbar.dll"), 2u);
    EXPECT_EQ(ModuleFreeCount(u"QXBAR.DLL"), 2u);
    EXPECT_EQ(ModuleRefCount(u"QXBAR.DLL"), 0u);
    // When the reference count reaches zero the module is unloaded, so no handle names it and the
    // next free of a stale handle fails.
    EXPECT_EQ(GetModuleHandleW(u"QXBAR.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(a));  // one free too many
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, NameWithoutExtensionMeansDll) {
    qx::core::RegisterModule(u"KPXAPI32.DLL", {{"Twice", ToProc(&Twice)}});
    // With no extension, .DLL is added, so kpxapi32 matches KPXAPI32.DLL.
    HMODULE h = LoadLibraryA("kpxapi32");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ProcAs<int(int)>(GetProcAddress(h, "Twice"))(21), 42);
    EXPECT_EQ(LoadLibraryA("kpxapi32."), nullptr);  // a trailing dot: no extension at all
    FreeLibrary(h);
}

TEST_F(ModuleTest, RegisteredWithPathIsMatchedByWholePath) {
    // Registered with a full path, the module is matched on the whole path. Separators, letter
    // case and . and .. parts are folded, but another folder does not match, and neither does a
    // bare name searched from the program's folder.
    qx::core::RegisterModule(u"QX4Lib.dll", {{"Add", ToProc(&Add)}}, u"C:\\Maker\\Lib\\QX4Lib.dll");
    struct Case {
        const char16_t* request;
        bool found;
    } cases[] = {
        {u"C:\\Maker\\Lib\\QX4Lib.dll", true},
        {u"c:/maker/LIB/qx4lib.DLL", true},
        {u"C:\\Maker\\Other\\..\\Lib\\.\\QX4LIB.DLL", true},
        {u"C:\\Maker\\QX4Lib.dll", false},
        {u"QX4Lib.dll", false},  // the program's folder is C:\Program Files\Maker
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE needs a narrow string; each char16_t is narrowed on its own, which is
        // enough for these ASCII paths.
        SCOPED_TRACE(std::string(c.request, c.request + std::char_traits<char16_t>::length(c.request)));
        SetLastError(0);
        HMODULE h = LoadLibraryW(c.request);
        EXPECT_EQ(h != nullptr, c.found);
        if (h) {
            WCHAR path[MAX_PATH];
            // 23 is the registered path's length without its terminator; the registered spelling
            // is reported, not the request's.
            EXPECT_EQ(GetModuleFileNameW(h, path, MAX_PATH), 23u);
            EXPECT_EQ(std::u16string(path), u"C:\\Maker\\Lib\\QX4Lib.dll");
            FreeLibrary(h);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
        }
    }
    // A bare name is found once the search reaches the module's folder.
    qx::core::SetProgramPath(u"C:\\Maker\\Lib\\prog.exe");
    HMODULE h = LoadLibraryW(u"qx4lib.dll");
    EXPECT_NE(h, nullptr);
    FreeLibrary(h);
}

TEST_F(ModuleTest, FailingLoadAndOmittedSymbol) {
    qx::core::RegisterModule(u"KPXAPI32.DLL", {{"Add", ToProc(&Add)}, {"Twice", ToProc(&Twice)}});
    // While a failure is set, the load returns null and is not counted; passing false clears it so
    // the later loads succeed.
    qx::core::FailModuleLoad(u"kpxapi32.dll");
    EXPECT_EQ(LoadLibraryA("KPXAPI32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(ModuleLoadCount(u"KPXAPI32.DLL"), 0u);
    qx::core::FailModuleLoad(u"kpxapi32.dll", false);

    // OmitSymbol hides one export but leaves the module loadable, so only that name fails with
    // ERROR_PROC_NOT_FOUND.
    qx::core::OmitSymbol(u"KPXAPI32.DLL", "Twice");
    HMODULE h = LoadLibraryA("KPXAPI32.DLL");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "Add"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "Twice"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "add"), nullptr);  // names are matched exactly
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(h);
    EXPECT_EQ(ModuleLoadCount(u"KPXAPI32.DLL"), ModuleFreeCount(u"KPXAPI32.DLL"));
    EXPECT_EQ(LoadLibraryW(u"NOSUCH.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, EntryPointSeesFirstLoadAndLastFree) {
    qx::core::RegisterModule(u"QXBAR.DLL", {{"DllMain", ToProc(&Entry)}});
    HMODULE a = LoadLibraryW(u"QXBAR.DLL");
    HMODULE b = LoadLibraryW(u"QXBAR.DLL");
    // Two loads bring one attach: the entry runs on the first load only, and it gets the same
    // handle LoadLibraryW returns.
    EXPECT_EQ(g_attaches, 1);
    EXPECT_EQ(g_entryHandle, a);
    FreeLibrary(b);
    // Freeing one of two references does not detach; only the last free does.
    EXPECT_EQ(g_detaches, 0);
    FreeLibrary(a);
    EXPECT_EQ(g_detaches, 1);

    g_answer = FALSE;  // a refused attach fails the load and unloads
    EXPECT_EQ(LoadLibraryW(u"QXBAR.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // The refused attach is followed by a detach, which raises the count from 1 to 2 and leaves no
    // reference behind.
    EXPECT_EQ(g_detaches, 2);
    EXPECT_EQ(ModuleRefCount(u"QXBAR.DLL"), 0u);
}

TEST_F(ModuleTest, ModuleFileNameTruncatesTheWindowsWay) {
    const std::u16string path = u"C:\\Program Files\\Maker\\prog.exe";  // 31 characters
    ASSERT_EQ(path.size(), 31u);
    // Each case gives the buffer size in characters, the return value, the characters kept and the
    // last error. With size 31 the 31-character path has no room for its terminator, so 30 are
    // kept and terminated, and 31 comes back with ERROR_INSUFFICIENT_BUFFER. With size 1 only the
    // terminator fits.
    struct Case {
        DWORD size;
        DWORD answer;
        std::size_t kept;
        DWORD error;
    } cases[] = {
        {32, 31, 31, 0}, {260, 31, 31, 0}, {31, 31, 30, ERROR_INSUFFICIENT_BUFFER}, {1, 1, 0, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[300];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.answer);
        EXPECT_EQ(std::u16string(buffer), path.substr(0, c.kept));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(buffer[c.size], u'#');  // nothing past the buffer
    }
    SetLastError(0);
    // A zero size writes nothing and returns 0, yet still reports ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char ansi[256];
    EXPECT_EQ(GetModuleFileNameA(nullptr, ansi, sizeof ansi), 31u);
    EXPECT_STREQ(ansi, "C:\\Program Files\\Maker\\prog.exe");
}

TEST_F(ModuleTest, AnsiFileNameNeverKeepsHalfACharacter) {
    qx::core::SetProgramPath(u"C:\\\u30c6\u30b9\u30c8\\p.exe");  // katakana: two bytes each in code page 932
    char buffer[16];
    // The ANSI path takes 15 bytes: 3 for the drive, 6 for three two-byte characters and 6 for the
    // rest, so 16 bytes hold it with its terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 16), 15u);
    EXPECT_STREQ(buffer, "C:\\\x83\x65\x83\x58\x83\x67\\p.exe");
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 5), 5u);  // room for 4: "C:\" and half of one
    EXPECT_STREQ(buffer, "C:\\");
    // Stopping short of a split character still counts as a buffer that is too small.
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ModuleTest, ProgramHandle) {
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    // The program is found by its file name or by its whole path, in any letter case.
    EXPECT_EQ(GetModuleHandleW(u"PROG.EXE"), self);
    EXPECT_EQ(GetModuleHandleW(u"c:\\program files\\maker\\prog.exe"), self);
    // An address that is not a module handle, here a fixture member's, is refused with
    // ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&loaded_), nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The real route: a shared object copied into the machine's system folder.
class SharedObjectTest : public ModuleTest {
protected:
    // Copies the built probe module to the host file the simulated system maps windowsPath to,
    // creating its folders, and returns that host path. Overwriting lets the same path be
    // installed again.
    std::filesystem::path Install(std::u16string_view windowsPath) {
        std::filesystem::path host = sys_->HostPath(windowsPath);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(QX_PROBE_MODULE_FILE, host, std::filesystem::copy_options::overwrite_existing);
        return host;
    }
};

TEST_F(SharedObjectTest, LoadsFromTheSystemFolderAndCallsItsEntry) {
    Install(u"C:\\Windows\\System32\\QXPROBE.DLL");
    HMODULE h = LoadLibraryW(u"qxprobe.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    auto add = ProcAs<int(int, int)>(GetProcAddress(h, "ProbeAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    // ProbeSelf returns the handle DllMain got on attach, which must be the one LoadLibraryW
    // returned.
    EXPECT_EQ(ProcAs<HINSTANCE()>(GetProcAddress(h, "ProbeSelf"))(), h);
    EXPECT_EQ(ProcAs<int()>(GetProcAddress(h, "ProbeAttachCount"))(), 1);

    // The entry asked the loader for its own path while being attached.
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(h, path, MAX_PATH), 0u);
    // The name reported keeps the request's letter case, not the spelling the file was installed
    // under.
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\qxprobe.dll");
    EXPECT_EQ(std::u16string(ProcAs<const WCHAR*()>(GetProcAddress(h, "ProbePathSeen"))()), std::u16string(path));

    // The same file under another spelling gives the same handle, and the attach count stays at 1.
    HMODULE again = LoadLibraryW(u"C:\\WINDOWS\\system32\\QXPROBE.DLL");
    EXPECT_EQ(again, h);
    EXPECT_EQ(ProcAs<int()>(GetProcAddress(h, "ProbeAttachCount"))(), 1);
    // OmitSymbol also applies to a shared object that is already loaded, and takes effect on its
    // existing handle.
    qx::core::OmitSymbol(u"QXPROBE.DLL", "ProbeAdd");
    EXPECT_EQ(GetProcAddress(h, "ProbeAdd"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    int detached = 0;
    // From here on the module's DllMain writes 1 into detached on its detach, so the flag shows
    // which FreeLibrary unloaded it.
    ProcAs<void(int*)>(GetProcAddress(h, "ProbeWatchDetach"))(&detached);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(detached, 0);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(detached, 1);
    // Both loads and both frees are counted, whichever spelling is used to look them up.
    EXPECT_EQ(ModuleLoadCount(u"QXPROBE.DLL"), 2u);
    EXPECT_EQ(ModuleFreeCount(u"C:\\Windows\\System32\\QXPROBE.DLL"), 2u);
}

TEST_F(SharedObjectTest, ProgramFolderIsSearchedFirstAndFilesMustBeSharedObjects) {
    Install(u"C:\\Program Files\\Maker\\helper.dll");
    HMODULE h = LoadLibraryW(u"HELPER.DLL");
    ASSERT_NE(h, nullptr);
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(h, path, MAX_PATH);
    // The program's folder is searched before the system folder, and the path reported uses the
    // request's spelling within that folder.
    EXPECT_EQ(std::u16string(path), u"C:\\Program Files\\Maker\\HELPER.DLL");
    FreeLibrary(h);

    std::filesystem::path text = sys_->HostPath(u"C:\\Windows\\System32\\notes.dll");
    std::filesystem::create_directories(text.parent_path());
    // A file of the right name whose content is not a shared object fails with
    // ERROR_BAD_EXE_FORMAT rather than being treated as missing.
    std::ofstream(text) << "not a module";
    EXPECT_EQ(LoadLibraryW(u"notes.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

    // A failure set for the whole path blocks the file that would be found in the program's
    // folder, and the load reports not found.
    qx::core::FailModuleLoad(u"C:\\Program Files\\Maker\\helper.dll");
    EXPECT_EQ(LoadLibraryW(u"helper.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
