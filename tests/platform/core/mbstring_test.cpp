// Multibyte string functions in code page 932 and path splitting.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/mbstring.h"
#include "platform/core/text.h"

namespace {

// The pointer points into s, so it lives only as long as s; a temporary argument lasts until the
// end of the full expression using the pointer.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

}  // namespace

TEST(MbStringTest, TrailBytesAreNeverAsciiCharacters) {
    const std::string so = qx::core::ToAnsi(u"ソ");  // 0x83 0x5C: the trail byte is a backslash
    const std::string path = "C:\\" + so + "\\x";
    // Bytes 0 to 2 are "C:\" and the character at 3 and 4 has 0x5C as its trail, so the last real
    // backslash is at 5.
    EXPECT_EQ(_mbsrchr(U(path), '\\'), U(path) + 5);
    EXPECT_EQ(_mbschr(U(so), '\\'), nullptr);
    EXPECT_EQ(_mbsstr(U(so + "a"), U("\\a")), nullptr);
    EXPECT_EQ(_mbsicmp(U("ZePa Qx"), U("zepa QX")), 0);
    // Case folding covers ASCII letters only, so full-width letters differ.
    EXPECT_NE(_mbsicmp(U(qx::core::ToAnsi(u"ａ")), U(qx::core::ToAnsi(u"Ａ"))), 0);  // wide letters keep their case
    EXPECT_EQ(_mbsnbicmp(U("zepa laser"), U("ZEPA"), 4), 0);
    // "zep" ends before four bytes are compared, so it differs from "ZEPA".
    EXPECT_NE(_mbsnbicmp(U("zep"), U("ZEPA"), 4), 0);
}

TEST(MbStringTest, SplitPath) {
    struct Case {
        std::string path, drive, dir, name, ext;
    };
    const std::string so = qx::core::ToAnsi(u"ソ");
    // The extension starts at the last dot of the file name only, so the dot in "a.b" stays in the
    // folder, and a 0x5C trail byte is never taken as a separator.
    const Case cases[] = {
        {"D:\\Disk1\\Setup\\Denvik.HLP", "D:", "\\Disk1\\Setup\\", "Denvik", ".HLP"},
        {"D:\\Denvik.HLP", "D:", "\\", "Denvik", ".HLP"},
        {"\\a.b\\name", "", "\\a.b\\", "name", ""},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"C:\\" + so + "\\f.txt", "C:", "\\" + so + "\\", "f", ".txt"},
    };
    for (const Case& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path.c_str(), drive, dir, name, ext);
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}
