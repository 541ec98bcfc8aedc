// The install description's value forms: splitters, comma lists, decimal
// numbers, Application entries and the names allowed into paths.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/common/description.h"
#include "installer/common/gprofile.h"
#include "platform/core/text.h"
#include "platform/sim/simsystem.h"

using namespace qx::installer;

namespace {

std::string Sjis(const std::u16string& s) { return qx::core::ToAnsi(s); }

}  // namespace

// Each case names its splitter by a field count, with -2 choosing the quoted pair, and lists only
// the fields it checks, so a case may check fewer fields than its splitter fills.
TEST(SplitTest, FieldsByOperation) {
    struct Case {
        const char* value;
        int fields;  // 2 plain pair, -2 quoted pair, 3, 4
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Name ,Sec Tion", 2, {"Name ", "SecTion"}},       // blanks before the comma stay, after it vanish
        {"Name", 2, {"Name", ""}},                          // no comma: empty section
        {"X,Y,Z", 2, {"X", "YZ"}},                          // later fields join the second
        {"\"A B\",Q", 2, {"\"A B\"", "Q"}},                 // the plain pair keeps quotes
        {"\"ZEPA QX LM\", QXLMNT.DLL", -2, {"ZEPA QX LM", "QXLMNT.DLL"}},
        {"\"Mon A\",MON.DLL, LAN", 3, {"Mon A", "MON.DLL", "LAN"}},
        {"Mon,MON.DLL", 3, {"Mon", "MON.DLL", ""}},
        {"Mon,M.DLL,LAN,extra", 3, {"Mon", "M.DLL", "LAN"}},
        {"A.SYS,A.INF, Sub Dir ,1,more", 4, {"A.SYS", "A.INF", "SubDir", "1"}},
        {" A .SYS,B", 4, {" A .SYS", "B", "", ""}},         // no blank dropped from the first field
    };
    for (const Case& c : cases) {
        // Four slots are made for every case, so the pair and three-field splits leave the later
        // slots untouched and empty.
        std::vector<CString> out(4);
        switch (c.fields) {
            case 2: SplitValuePair(c.value, out[0], out[1]); break;
            case -2: SplitQuotedPair(c.value, out[0], out[1]); break;
            case 3: SplitThreeFields(c.value, out[0], out[1], out[2]); break;
            // Every count other than 2, -2 and 3 lands here, so the cases with 4 use the
            // four-field split.
            default: SplitFourFields(c.value, out[0], out[1], out[2], out[3]);
        }
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(std::string(out[i]), c.expected[i]) << c.value << " field " << i;
    }
}

TEST(SplitTest, DoubleByteTextPassesWhole) {
    // 表 has the trail byte 0x5C, ソ 0x83 0x5C: neither is cut or dropped.
    std::string name = Sjis(u"表ソ名 ");
    CString first, second;
    // The blank inside the second field is dropped just as in plain text after the comma, while
    // the first field keeps its trailing blank because it stands before the comma.
    SplitValuePair((name + "," + Sjis(u"ソ ー")).c_str(), first, second);
    EXPECT_EQ(std::string(first), name);
    EXPECT_EQ(std::string(second), Sjis(u"ソー"));
}

TEST(SplitTest, BaseNameAndCommaList) {
    CString base;
    // Only the text before the first dot is kept, so "QXPM.LAN.DLL" gives "QXPM" and not
    // "QXPM.LAN".
    GetBaseName("QXPM.LAN.DLL", base);
    EXPECT_EQ(std::string(base), "QXPM");
    // Emptying base first shows that the name without a dot is written whole, not kept over from
    // the previous result.
    base.Empty();
    GetBaseName("NODOT", base);
    EXPECT_EQ(std::string(base), "NODOT");

    CString list[3];
    // The blank before B.DLL stays, and the empty item between two commas becomes an empty string;
    // with room for 3, D.DLL and E.DLL are never stored.
    SplitCommaList("A.DLL, B.DLL,,D.DLL,E.DLL", list, 3);  // surplus items dropped
    EXPECT_EQ(std::string(list[0]), "A.DLL");
    EXPECT_EQ(std::string(list[1]), " B.DLL");
    EXPECT_EQ(std::string(list[2]), "");
    CString trailing[3];
    // A trailing comma still gives an empty second item.
    SplitCommaList("A.DLL,", trailing, 3);
    EXPECT_EQ(std::string(trailing[0]), "A.DLL");
    EXPECT_EQ(std::string(trailing[1]), "");
}

TEST(SplitTest, DecimalNumbers) {
    // Leading blanks and tabs are skipped, the sign is honored and reading stops at the first
    // non-digit, so " \t-12x" gives -12; with no digit at all the result is 0.
    EXPECT_EQ(ParseDecimal(" \t-12x"), -12);
    EXPECT_EQ(ParseDecimal("+7"), 7);
    EXPECT_EQ(ParseDecimal("x"), 0);
    EXPECT_EQ(ParseDecimal(""), 0);
    // A value past the int range is clamped to 2147483647 instead of wrapping.
    EXPECT_EQ(ParseDecimal("99999999999"), 2147483647);
}

TEST(SafeNameTest, OnlyPlainNamesAndRelativeFolders) {
    // Bare names, blanks included, pass; empty names, parent steps, drive prefixes, either slash,
    // subfolders and wildcards are refused.
    for (const char* good : {"QXDRV.DLL", "a b.txt"}) EXPECT_TRUE(IsSafeFileName(good)) << good;
    for (const char* bad : {"", "..\\x.dll", "C:x.dll", "a/b", "sub\\x.dll", "*.dll", "a?.dll", ".."})
        EXPECT_FALSE(IsSafeFileName(bad)) << bad;
    // A relative folder may hold backslashes between names, but a leading backslash, a drive
    // letter or ".." steps that climb out are refused.
    EXPECT_TRUE(IsSafeRelativeFolder("PLAXEN\\DRIVER"));
    for (const char* bad : {"", "\\Windows", "C:\\x", "a\\..\\..\\b", "D:rel"}) EXPECT_FALSE(IsSafeRelativeFolder(bad)) << bad;
    // A trail byte 0x5C is no backslash.
    EXPECT_TRUE(IsSafeFileName(Sjis(u"表.DLL").c_str()));
}

TEST(ApplicationSectionTest, EntriesKeepTheirPositions) {
    qx::sim::TempSimSystem machine;
    std::ofstream(machine->HostPath(std::u16string_view(u"C:\\d.ini")))
        << "[Application]\r\nAppInsDir=ZEPA\\Tool\r\n"
           "AppFile1=1,0,A.EXE\r\nAppFile2=1,,B.EXE\r\nAppFile3=0,2,C.EXE,MON,X\r\nAppFile4= 1, 2, D.EXE\r\n"
           "AppFile6=1,0,NEVER.EXE\r\n"
           "[MON,X]\r\nAppGroup=G\r\nAppName=N\r\nStartUp=tRuE\r\n";
    GProfile profile("d.ini", "C:\\");
    CString dir;
    // AppFileN fills entries[N-1], so an entry that is skipped leaves a gap at its own position
    // rather than moving later entries down.
    AppFileEntry entries[10];
    ReadApplicationSection(profile, dir, entries);
    EXPECT_EQ(std::string(dir), "ZEPA\\Tool");
    EXPECT_EQ(std::string(entries[0].file), "A.EXE");
    // The first field of the line becomes kind.
    EXPECT_EQ(entries[0].kind, 1);
    // AppFile2 has an empty second field and is skipped, yet AppFile3 and AppFile4 are still read.
    EXPECT_TRUE(entries[1].file.IsEmpty());  // skipped: no flag
    EXPECT_EQ(std::string(entries[2].file), "C.EXE");
    // The section name takes everything after the third comma, comma included, so
    // "0,2,C.EXE,MON,X" gives "MON,X".
    EXPECT_EQ(std::string(entries[2].section), "MON,X");
    EXPECT_EQ(entries[2].flag, 2);
    // Readers stop at entry 2, so entry 3's section is never read.
    EXPECT_TRUE(entries[2].group.IsEmpty());
    // The blanks after the commas stay in the file name " D.EXE", while " 2" still reads as the
    // flag 2.
    EXPECT_EQ(std::string(entries[3].file), " D.EXE");
    EXPECT_EQ(entries[3].flag, 2);
    // AppFile6 exists but is never reached.
    EXPECT_TRUE(entries[5].file.IsEmpty());  // AppFile5 missing ends the list
}

TEST(ApplicationSectionTest, SectionGivesGroupNameAndStartUp) {
    qx::sim::TempSimSystem machine;
    std::ofstream(machine->HostPath(std::u16string_view(u"C:\\d.ini")))
        << "[Application]\r\nAppFile1=0,2,B.EXE,MON\r\nAppFile2=0,2,C.EXE,OFF\r\n"
           "[MON]\r\nAppGroup=G\r\nAppName=N\r\nStartUp=tRuE\r\n[OFF]\r\nStartUp=yes\r\n";
    GProfile profile("d.ini", "C:\\");
    CString dir;
    AppFileEntry entries[10];
    ReadApplicationSection(profile, dir, entries);
    EXPECT_EQ(std::string(entries[0].group), "G");
    EXPECT_EQ(std::string(entries[0].name), "N");
    // StartUp "tRuE" counts as 1 whatever its case, while "yes" gives 0.
    EXPECT_EQ(entries[0].startUp, 1);
    EXPECT_EQ(entries[1].startUp, 0);
}
