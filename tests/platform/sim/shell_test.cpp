// The shell's standard folders and allocator, the shell-link object and the
// running program's own version resource.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/setup/com.h"
#include "platform/setup/shlobj.h"
#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/version.h"

namespace {

// Reads a machine file's bytes straight from its host path, past the simulated file calls, so a
// test sees exactly what was stored. A file that cannot be opened gives an empty string, because
// the failed stream yields no characters.
std::string HostText(qx::sim::SimSystem& sys, const std::u16string& path) {
    std::ifstream in(sys.HostPath(std::u16string_view(path)), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// Both common folders must already be on a fresh machine as plain directories: their attributes
// must be exactly FILE_ATTRIBUTE_DIRECTORY, with no other bit set.
TEST(ShellFoldersTest, CommonProgramsAndStartupExistOnEveryMachine) {
    qx::sim::TempSimSystem machine;
    char path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_PROGRAMS, FALSE));
    EXPECT_STREQ(path, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_EQ(GetFileAttributesA(path), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_STARTUP, TRUE));
    EXPECT_STREQ(path, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x0005, TRUE));  // a folder this shell does not know

    LPMALLOC allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    ASSERT_NE(allocator, nullptr);
    // A small block must round-trip through the shell allocator before withholding is tried.
    allocator->Free(allocator->Alloc(16));
    qx::setup::WithholdShellMalloc(true);
    // While the allocator is withheld, SHGetMalloc fails and writes null into the out pointer,
    // even though that pointer still held the allocator from the earlier call.
    EXPECT_TRUE(FAILED(SHGetMalloc(&allocator)));
    EXPECT_EQ(allocator, nullptr);
    // Withholding is switched off again so that later tests get an allocator.
    qx::setup::WithholdShellMalloc(false);
}

TEST(ShellLinkTest, SavesTargetAndShowCommandAsText) {
    qx::sim::TempSimSystem machine;
    IShellLinkA* link = nullptr;
    // Nothing is created before the thread initialises the library.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(link, nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The nested call still counts as an initialisation, so the CoUninitialize right after it
    // balances it and leaves one initialisation for the rest of the test.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // nested
    CoUninitialize();
    // An interface id given where a class id belongs names no registered class.
    EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    EXPECT_EQ(link->SetPath("C:\\Program files\\PLAXEN\\\x90\xDD\x92\xE8.exe"), S_OK);  // "設定" in code page 932
    EXPECT_EQ(link->SetShowCmd(1), S_OK);
    EXPECT_EQ(link->SetDescription("ignored"), S_OK);
    EXPECT_EQ(link->GetIDList(nullptr), E_NOTIMPL);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    // A link whose fields were set and never saved counts as changed.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    const std::u16string name = u"C:\\ProgramData\\リンク.lnk";
    // Passing TRUE makes this name the link's current file, which is why IsDirty then reports
    // nothing unsaved.
    ASSERT_EQ(persist->Save(name.c_str(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);  // remembered
    // A folder that does not exist: the save fails with the file error.
    EXPECT_EQ(persist->Save(u"C:\\Missing\\x.lnk", FALSE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    persist->Release();
    link->Release();
    CoUninitialize();

    // The file is read only after both objects are released and the library is shut down. This
    // shows that Save itself wrote it and that the description set earlier is not stored.
    const std::string saved = HostText(*machine, name);
    EXPECT_EQ(saved, "Target=C:\\Program files\\PLAXEN\\\x90\xDD\x92\xE8.exe\r\nShowCmd=1\r\n");
    std::string target;
    int show = 0;
    ASSERT_TRUE(qx::setup::ReadShellLinkText(saved, &target, &show));
    EXPECT_EQ(target, "C:\\Program files\\PLAXEN\\\x90\xDD\x92\xE8.exe");
    EXPECT_EQ(show, 1);
    // Each of these texts is refused: an empty text, a text with no ShowCmd line, an empty ShowCmd
    // value, trailing characters after the number, and text not in the key=value form.
    for (const char* bad : {"", "Target=x", "Target=x\r\nShowCmd=\r\n", "Target=x\r\nShowCmd=1x\r\n", "MZ\x90"})
        EXPECT_FALSE(qx::setup::ReadShellLinkText(bad, &target, &show)) << bad;
}

TEST(ProgramVersionTest, TheRunningProgramAnswersItsOwnVersion) {
    qx::sim::TempSimSystem machine;
    // The program path is set before the version calls, so they can match a queried file against
    // the running program.
    qx::core::SetProgramPath(u"D:\\Setup\\Wendari.exe");
    qx::sim::SetProgramVersion(11, 0, 0, 60);
    DWORD handle = 7;
    // The program file need not be on the machine; any spelling of its path counts.
    const DWORD size = GetFileVersionInfoSizeA("d:\\setup\\.\\WENDARI.EXE", &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA("D:\\Setup\\Wendari.exe", handle, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // The "\\" query returns the fixed block, which is copied out with memcpy rather than read in
    // place through the returned pointer.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, value, sizeof info);
    EXPECT_EQ(info.dwFileVersionMS, 0x000B0000u);
    EXPECT_EQ(info.dwFileVersionLS, 0x0000003Cu);
    // Other files have none.
    std::ofstream(machine->HostPath(std::u16string_view(u"C:\\Windows\\Other.exe"))) << "x";
    // A file that exists but is not the running program has no version data. The call then returns
    // 0 and sets the resource error.
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\Windows\\Other.exe", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}
