/*
 * Checks how HostPath turns a Windows path into a host path under the machine's root. The drive
 * letter or UNC becomes the first folder, and existing components keep their stored case. Dot and
 * dot-dot are resolved but never climb above the drive folder or a UNC server and share, and host
 * links are followed only while they stay inside the root. ANSI paths are read as code page 932,
 * and FullWindowsPath gives the normalized Windows form. Relative and drive-relative paths use the
 * machine's currentDirectory, which each case sets before mapping.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sim/files.h"
#include "platform/sim/paths.h"
#include "platform/sim/simsystem.h"

namespace fs = std::filesystem;
using qx::sim::TempSimSystem;

namespace {

// expected is joined to Root(), so it is written with forward slashes and in the stored case.
struct PathCase {
    std::u16string currentDirectory;
    std::u16string winPath;
    const char* expected;  // relative to the root
};

TEST(SimPaths, MapsWindowsPathsIntoTheRoot) {
    TempSimSystem sys;
    // Creates the folders whose stored case the lookups must keep; the Windows folders already
    // exist on a new machine.
    fs::create_directories(sys->Root() / "C" / "Program Files" / "MyApp");
    const PathCase cases[] = {
        {u"C:\\", u"C:\\Windows\\System32", "C/Windows/System32"},
        // Existing components keep their stored case, new ones the given case.
        {u"C:\\", u"c:/WINDOWS/system32/New.DLL", "C/Windows/System32/New.DLL"},
        {u"C:\\", u"C:\\program files\\MYAPP\\a.txt", "C/Program Files/MyApp/a.txt"},
        {u"C:\\", u"C:\\Windows\\.\\Temp\\", "C/Windows/Temp"},
        {u"C:\\", u"C:\\Windows\\System32\\..\\Temp\\x", "C/Windows/Temp/x"},
        {u"C:\\", u"d:\\data\\f.bin", "D/data/f.bin"},
        {u"C:\\Program Files", u"sub\\f.txt", "C/Program Files/sub/f.txt"},
        {u"C:\\Program Files\\MyApp", u"..\\other", "C/Program Files/other"},
        {u"C:\\Program Files", u"\\Windows", "C/Windows"},
        {u"C:\\Program Files", u"C:rel.txt", "C/Program Files/rel.txt"},
        {u"C:\\Program Files", u"D:rel.txt", "D/rel.txt"},
        // Trailing dots and blanks of a component are not part of the name.
        {u"C:\\", u"C:\\Windows. \\x", "C/Windows/x"},
        // Never above the root.
        {u"C:\\", u"C:\\..\\..\\..\\etc\\passwd", "C/etc/passwd"},
        {u"C:\\Windows", u"..\\..\\..\\..\\x", "C/x"},
        {u"C:\\", u"\\\\server\\share\\..\\..\\..\\x", "UNC/server/share/x"},
        {u"C:\\", u"\\\\..\\..\\x", "UNC/x"},
        {u"C:\\", u"\\\\srv\\..\\..\\x", "UNC/srv/x"},
    };
    for (const auto& c : cases) {
        // currentDirectory decides relative paths: sub\f.txt lands under it, \Windows under its
        // drive, and D:rel.txt, on another drive, under D's root.
        sys->currentDirectory = c.currentDirectory;
        SCOPED_TRACE(std::string(c.winPath.begin(), c.winPath.end()));
        fs::path host = sys->HostPath(std::u16string_view(c.winPath));
        EXPECT_EQ(host, sys->Root() / c.expected);
    }
}

// Host links in the root: followed while they stay inside it, never out of it.
TEST(SimPaths, LinksNeverLeadOutOfTheRoot) {
    TempSimSystem sys;
    const fs::path c = sys->Root() / "C";
    fs::create_directories(c);
    // The links cover each way out: an absolute target, a relative climb past the root, a file
    // link, a dangling link and a whole drive linked to /; only inside stays within the root.
    fs::create_directory_symlink("/etc", c / "etclink");
    fs::create_directory_symlink("../..", c / "updir");
    fs::create_directory_symlink("Windows", c / "inside");
    fs::create_symlink("/etc/passwd", c / "passwd");
    fs::create_symlink("missing", c / "dangling");
    fs::create_directory_symlink("/", sys->Root() / "D");
    // The expected path for the allowed link is built from the canonical C, since HostPath gives
    // the path the link resolves to.
    const fs::path realC = fs::canonical(c);
    struct Case {
        const char16_t* winPath;
        fs::path expected;  // empty: the path leads nowhere
    } const cases[] = {
        {u"C:\\etclink\\passwd", {}},
        {u"C:\\ETCLINK\\..\\etclink\\x", {}},
        {u"C:\\updir\\etc\\passwd", {}},
        {u"C:\\passwd", {}},
        {u"C:\\dangling", {}},
        {u"D:\\etc\\passwd", {}},
        {u"C:\\inside\\System32\\x.dll", realC / "Windows" / "System32" / "x.dll"},
    };
    // An empty result means the path is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.winPath, c.winPath + std::char_traits<char16_t>::length(c.winPath)));
        EXPECT_EQ(sys->HostPath(std::u16string_view(c.winPath)), c.expected);
    }
    // Nothing outside is read or made through a link.
    for (const char16_t* path : {u"C:\\etclink\\passwd", u"C:\\passwd"})
        EXPECT_EQ(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    // The probe name carries the root's folder name so that it cannot match an unrelated file;
    // updir leads two levels up from C, to the root's parent, where the probe must not appear.
    const std::string probe = "qx-escape-probe-" + sys->Root().filename().string();
    const std::u16string probePath = u"C:\\updir\\" + std::u16string(probe.begin(), probe.end());
    EXPECT_EQ(CreateFileW(probePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(sys->Root().parent_path() / probe));
}

TEST(SimPaths, AnsiPathsAreCodePage932) {
    TempSimSystem sys;
    // "ソフト" has 0x5C as its first trail byte: it must not split the name.
    fs::path host = sys->HostPath(std::string_view("C:\\\x83\x5C\x83\x74\x83\x67\\a.txt"));
    EXPECT_EQ(host, sys->Root() / "C" / fs::path(u8"ソフト") / "a.txt");
}

// A new machine already holds these folders, including the x64 driver folder under spool.
TEST(SimPaths, StandardFoldersExist) {
    TempSimSystem sys;
    for (const char16_t* folder : {u"C:\\Windows\\System32", u"C:\\Windows\\Temp",
                                   u"C:\\Windows\\System32\\spool\\drivers\\x64", u"C:\\Program Files"}) {
        EXPECT_TRUE(fs::is_directory(sys->HostPath(std::u16string_view(folder))));
    }
}

// FullWindowsPath turns slashes into backslashes, drops . and .. segments, upper-cases the drive
// letter and gives a rooted path the current drive.
TEST(SimPaths, FullWindowsPath) {
    TempSimSystem sys;
    sys->currentDirectory = u"C:\\Program Files";
    EXPECT_EQ(qx::sim::FullWindowsPath(*sys, u"a/./b/../c.txt"), u"C:\\Program Files\\a\\c.txt");
    EXPECT_EQ(qx::sim::FullWindowsPath(*sys, u"d:/"), u"D:\\");
    EXPECT_EQ(qx::sim::FullWindowsPath(*sys, u"\\Setup\\.\\Denvik.ini"), u"C:\\Setup\\Denvik.ini");
}

}  // namespace
