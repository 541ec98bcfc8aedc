/*
 * Checks the simulated profile functions on INI files kept under the machine's root. Reads match
 * section and key names whatever their ASCII case while comparing code page 932 characters whole,
 * take the first section and key of a name, trim blanks and surrounding quotes, and cut answers to
 * the buffer with a terminating NUL. Null section or key arguments return NUL-separated lists.
 * Writes edit the file in place and store every line with CR LF, and WritePrivateProfileStrings
 * applies a batch with a single store. The wide functions and files with a byte order mark convert
 * through code page 932.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/profile.h"
#include "platform/sim/rootfiles.h"
#include "sim_test_util.h"

using qx::sim::TempSimSystem;
using qx::sim::testing::ReadHostFile;
using qx::sim::testing::WriteHostFile;

namespace {

// Code page 932 bytes of the names the tests use.
const std::string kDownloadFont = "\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68\x83\x74\x83\x48\x83\x93\x83\x67";
const std::string kU = "\x83\x45";   // ウ: trail byte 'E'
const std::string kTe = "\x83\x65";  // テ: trail byte 'e'
const std::string kZo = "\x83\x5D";  // ゾ: trail byte ']'

// The default file for Get and the fixture's sample.
const char* const kFile = "C:\\test.ini";

// A file as editors leave them: mixed line ends, blanks, comments, quotes.
std::string SampleFile() {
    // Besides the mixed line ends, the sample repeats a key name in another case and the section
    // Main further down, and pads one section name with blanks, so first-wins and trimming can be
    // checked.
    return "; leading comment\r\n"
           "[Main]\r\n"
           "  Name  =  Value  \r\n"
           "Quoted=\"  spaced  \"\r\n"
           "Semi=a;b ; c\n"
           "name=second\r\n"
           "Num=-42xyz\r\n"
           "Plus=+7\r\n"
           "Lead=12abc\r\n"
           "Letters=abc\r\n"
           "QuotedNum=\"15\"\r\n"
           "Empty=\r\n"
           "[" + kDownloadFont + "]\r\n"
           "FONT_NUM=0600\r\n"
           "[" + kU + "]\r\nK=u\r\n"
           "[" + kTe + "]\r\nK=te\r\n"
           "[ " + kZo + " ]\r\nK=zo\n"
           "[main]\r\nLate=1\r\n";
}

// Fills the buffer with 0x7F so that the check at buf[n] proves the call wrote a NUL right after
// the n bytes it reports; answer receives that count.
std::string Get(const std::string& section, const std::string& key, const char* def = "", DWORD size = 260,
                const char* file = kFile, DWORD* answer = nullptr) {
    std::string buf(size, '\x7F');
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def, buf.data(), size, file);
    if (answer) *answer = n;
    EXPECT_EQ(buf[n], '\0');
    return buf.substr(0, n);
}

class SimProfile : public ::testing::Test {
protected:
    // Each test starts from a fresh copy of the sample.
    void SetUp() override { WriteHostFile(*sys, u"C:\\test.ini", SampleFile()); }
    TempSimSystem sys;
};

TEST_F(SimProfile, ReadsValues) {
    // Section and key names match whatever their ASCII case, as MAIN and QUOTED show, but the
    // bytes of a double-byte character are compared as they are.
    struct Case {
        std::string section, key;
        const char* def;
        std::string expected;
    } const cases[] = {
        {"Main", "name", "", "Value"},  // blanks trimmed; the first "name" wins
        {"MAIN", "QUOTED", "", "  spaced  "},
        {"main", "semi", "", "a;b ; c"},  // an LF-ended line; ';' kept
        {"Main", "Empty", "dflt", ""},
        {"Main", "Missing", "dflt  ", "dflt"},  // the default loses trailing blanks
        {"Main", "Late", "none", "none"},      // only the first [Main] counts
        {"Nowhere", "Name", "d", "d"},
        {kDownloadFont, "font_num", "", "0600"},
        {kU, "K", "", "u"},
        {kTe, "K", "", "te"},  // trail bytes 'E' and 'e' are not folded together
        {kZo, "k", "", "zo"},  // a ']' trail byte does not end the name
        {"; leading comment", "K", "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_EQ(Get(c.section, c.key, c.def), c.expected);
    }
    // A missing file answers with the default, and a null default answers with an empty string.
    EXPECT_EQ(Get("Main", "Name", "missing file", 260, "C:\\none.ini"), "missing file");
    EXPECT_EQ(Get("Main", "Name", nullptr, 260, "C:\\none.ini"), "");
}

TEST_F(SimProfile, CutsValuesToTheBuffer) {
    DWORD n = 0;
    // Three bytes of room hold two characters and the NUL, and the answer of 2 counts only the
    // characters; a default is cut in the same way.
    EXPECT_EQ(Get("Main", "Name", "", 3, kFile, &n), "Va");
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(Get("Main", "Missing", "default", 4, kFile, &n), "def");
    // With no buffer and a size of zero, nothing is copied and the answer is 0.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", nullptr, 0, kFile), 0u);
    // A double-byte character is never split: 3 bytes of room keep one of two.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Kana", (kU + kU).c_str(), kFile));
    EXPECT_EQ(Get("Main", "Kana", "", 4), kU);
}

TEST_F(SimProfile, ListsSectionsAndKeys) {
    std::string buf(512, '\x7F');
    // A null section and key list the section names, each ended by a NUL and the list by one more;
    // the answer leaves out the final NUL. The second Main is not listed again, and the padded
    // name appears trimmed.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 512, kFile);
    std::string sections = std::string("Main\0", 5) + kDownloadFont + '\0' + kU + '\0' + kTe + '\0' + kZo + '\0';
    EXPECT_EQ(n, sections.size());
    EXPECT_EQ(buf.substr(0, n + 1), sections + '\0');

    // The keys of the first Main only: the repeated name appears once, and Late, in the later
    // section, is missing.
    n = GetPrivateProfileStringA("main", nullptr, "", buf.data(), 512, kFile);
    const char kKeys[] = "Name\0Quoted\0Semi\0Num\0Plus\0Lead\0Letters\0QuotedNum\0Empty\0";
    std::string keys(kKeys, sizeof kKeys - 1);
    EXPECT_EQ(buf.substr(0, n + 1), keys + '\0');

    // Nothing to list: an empty, doubly terminated list.
    n = GetPrivateProfileStringA("Nowhere", nullptr, "dflt", buf.data(), 512, kFile);
    // The default dflt is not copied in list mode.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf.substr(0, 2), std::string(2, '\0'));
}

// A list that fits answers its length without the last NUL, 9 for a, bb and ccc. One that does not
// fit is cut to size − 2 bytes and ended by two NULs, so size 9 keeps a, bb and cc and answers 7,
// and size 2 keeps nothing and answers 0.
TEST_F(SimProfile, ShortListsAreCutAndDoublyTerminated) {
    WriteHostFile(*sys, u"C:\\list.ini", "[S]\r\na=1\r\nbb=2\r\nccc=3\r\n");
    struct Case {
        DWORD size;
        DWORD answer;
        std::string bytes;
    } const cases[] = {
        {11, 9, std::string("a\0bb\0ccc\0\0", 10)},
        {10, 9, std::string("a\0bb\0ccc\0\0", 10)},
        {9, 7, std::string("a\0bb\0cc\0\0", 9)},
        {5, 3, std::string("a\0b\0\0", 5)},
        {2, 0, std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string buf(c.size, '\x7F');
        EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf.data(), c.size, "C:\\list.ini"), c.answer);
        EXPECT_EQ(buf.substr(0, c.bytes.size()), c.bytes);
    }
}

// Integers take an optional sign and the digits up to the first other character once the quotes
// are removed; a key that is present but has no digits gives 0, while an empty value gives the
// default.
TEST_F(SimProfile, ReadsIntegers) {
    struct Case {
        const char* key;
        INT def;
        INT expected;
    } const cases[] = {
        {"Num", 5, -42}, {"Plus", 5, 7},     {"Lead", 5, 12},      {"Letters", 5, 0},
        {"QuotedNum", 5, 15}, {"Empty", 5, 5}, {"Missing", -3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("Main", c.key, c.def, kFile)), c.expected);
    }
    // The wide form matches section, key and file name whatever their case; -42 comes back as the
    // UINT with the same bits.
    EXPECT_EQ(GetPrivateProfileIntW(u"MAIN", u"num", 0, u"C:\\TEST.INI"), static_cast<UINT>(-42));
}

// A bare file name is placed in C:\Windows, and a new file holds just the section line and the key
// line.
TEST(SimProfileWrite, CreatesFileInTheWindowsFolder) {
    TempSimSystem sys;
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "new.ini"));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\Windows\\new.ini"), "[S]\r\nk=v\r\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("s", "K", "", buf, sizeof buf, "NEW.INI"), 1u);
    EXPECT_STREQ(buf, "v");
}

// A new key goes after the last key of its section, before the blank line; a replaced key keeps
// its place, and everything after ';' in the value is kept.
TEST(SimProfileWrite, EditsInPlaceKeepingOrderAndOtherLines) {
    TempSimSystem sys;
    WriteHostFile(*sys, u"C:\\e.ini", "; head\n[A]\nx=1\n; note\n\n[B]\ny=2\nstray line\n");
    const char* f = "C:\\e.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("a", "z", "3", f));  // end of [A], before the blank line
    EXPECT_TRUE(WritePrivateProfileStringA("C", "w", "4", f));  // new section at the end
    EXPECT_TRUE(WritePrivateProfileStringA("B", "Y", "5;kept", f));  // replaced where it stands
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\e.ini"),
              "; head\r\n[A]\r\nx=1\r\n; note\r\nz=3\r\n\r\n[B]\r\ny=5;kept\r\nstray line\r\n[C]\r\nw=4\r\n");

    // A null value deletes one key, and a null key deletes the whole section with its stray line;
    // deleting from a missing section succeeds without change. The read then answers the default,
    // 4 characters.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "X", nullptr, f));  // delete a key
    EXPECT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, f));  // delete a section
    EXPECT_TRUE(WritePrivateProfileStringA("Nowhere", "k", nullptr, f));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\e.ini"), "; head\r\n[A]\r\n; note\r\nz=3\r\n\r\n[C]\r\nw=4\r\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileStringA("B", "y", "gone", buf, sizeof buf, f), 4u);
}

// Every line is written back with CR LF, whatever ended it in the file: LF
// alone, nothing at the end of the file, or a CR with no LF after it there.
// A CR before CR LF stays part of its line.
TEST(SimProfileWrite, EveryLineIsWrittenBackEndedByCrLf) {
    struct Case {
        // before is the file, k is what reading k gives, and after is the file once x=2 is added.
        // In the fourth case the CR before CR LF belongs to the value, and in the last case the
        // line starting with CR is not a key.
        std::string before, k, after;
    } const cases[] = {
        {"", "-", "[S]\r\nx=2\r\n"},
        {"[S]\nk=1", "1", "[S]\r\nk=1\r\nx=2\r\n"},
        {"[S]\r\nk=1\r", "1", "[S]\r\nk=1\r\nx=2\r\n"},
        {"[S]\r\nk=1\r\r\n", "1\r", "[S]\r\nk=1\r\r\nx=2\r\n"},
        {"\n\r\n[S]\nk= 1 \n\n", "1", "\r\n\r\n[S]\r\nk= 1 \r\nx=2\r\n\r\n"},
        {"[S]\n\rk=1\n", "-", "[S]\r\n\rk=1\r\nx=2\r\n"},
    };
    TempSimSystem sys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        WriteHostFile(*sys, u"C:\\ends.ini", c.before);
        EXPECT_EQ(Get("S", "k", "-", 260, "C:\\ends.ini"), c.k);
        // x goes after the section's last key line, ahead of any trailing blank lines, as the
        // fifth case shows.
        ASSERT_TRUE(WritePrivateProfileStringA("S", "x", "2", "C:\\ends.ini"));
        EXPECT_EQ(ReadHostFile(*sys, u"C:\\ends.ini"), c.after);
    }
}

TEST(SimProfileWrite, ValueCannotAddLines) {
    TempSimSystem sys;
    // Only the text up to the first line break is stored, so the value cannot start a new section.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "a\r\n[X]\r\nj=1", "C:\\v.ini"));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\v.ini"), "[S]\r\nk=a\r\n");
}

TEST(SimProfileWrite, Failures) {
    TempSimSystem sys;
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\no\\folder.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder cannot be written as a profile.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\Windows"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A null section fails; its error code is not checked.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "C:\\x.ini"));
    // A file held open without sharing is neither written nor read.
    HANDLE h = CreateFileA("C:\\locked.ini", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\locked.ini"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    // Deleting from a file that is not there changes nothing and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, "C:\\x.ini"));
    EXPECT_FALSE(std::filesystem::exists(sys->HostPath(std::u16string_view(u"C:\\x.ini"))));
}

// The six writes are applied in order: the last replaces w=4 through a key name in another case,
// and deleting [B] removes the earlier change to Y along with it.
TEST(SimProfileWrite, WritesMadeTogetherAreTheSingleWritesStoredOnce) {
    TempSimSystem sys;
    const std::string old = "; head\n[A]\nx=1\n\n[B]\ny=2\n";
    const std::vector<qx::sim::ProfileWrite> writes = {
        {"a", "z", "3"},  {"C", "w", "4"}, {"B", "Y", "5"}, {"A", "X", std::nullopt}, {"b", std::nullopt, std::nullopt},
        {"C", "W", "6"}};
    auto text = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
    WriteHostFile(*sys, u"C:\\one.ini", old);
    for (const qx::sim::ProfileWrite& w : writes)
        ASSERT_TRUE(WritePrivateProfileStringA(w.section.c_str(), text(w.key), text(w.value), "C:\\one.ini"));
    const std::string edited = ReadHostFile(*sys, u"C:\\one.ini");
    EXPECT_EQ(edited, "; head\r\n[A]\r\nz=3\r\n\r\n[C]\r\nw=6\r\n");

    // The same edit, stored by one write of the file.
    WriteHostFile(*sys, u"C:\\all.ini", old);
    // WriteCount counts file stores, so the batch must add exactly one.
    const size_t before = qx::sim::WriteCount();
    EXPECT_TRUE(qx::sim::WritePrivateProfileStrings("C:\\all.ini", writes));
    EXPECT_EQ(qx::sim::WriteCount() - before, 1u);
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\all.ini"), edited);

    // A store that fails keeps the old file whole; deletions alone make no file.
    WriteHostFile(*sys, u"C:\\all.ini", old);
    // With writes failing, the batch reports ERROR_DISK_FULL and the old bytes are still there;
    // the failures are reset before the file is read back.
    qx::sim::FailWritesAfter(0);
    EXPECT_FALSE(qx::sim::WritePrivateProfileStrings("C:\\all.ini", writes));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    qx::sim::ResetWriteFailures();
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\all.ini"), old);
    // A batch made only of deletions on a missing file succeeds and creates nothing.
    EXPECT_TRUE(qx::sim::WritePrivateProfileStrings("C:\\none.ini", {{"A", "x", std::nullopt}, {"B", std::nullopt, std::nullopt}}));
    EXPECT_FALSE(std::filesystem::exists(sys->HostPath(std::u16string_view(u"C:\\none.ini"))));
}

// Wide names and values are stored on disk as code page 932 bytes and converted back when they are
// read.
TEST(SimProfileWide, ConvertsThroughCodePage932) {
    TempSimSystem sys;
    EXPECT_TRUE(WritePrivateProfileStringW(u"ダウンロードフォント", u"名前", u"値", u"C:\\w.ini"));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\w.ini"), "[" + kDownloadFont + "]\r\n\x96\xbc\x91\x4f=\x92\x6c\r\n");

    WCHAR buf[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"ダウンロードフォント", u"名前", u"", buf, 8, u"c:\\W.INI"), 1u);
    EXPECT_EQ(std::u16string(buf), u"値");
    // The buffer holds 8 characters, so the 10-character section name is cut to 6 and ended by two
    // NULs, answering 8 − 2 just as the byte lists do.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 8, u"C:\\w.ini"), 6u);
    EXPECT_EQ(std::u16string(buf, 8), std::u16string(u"ダウンロード\0\0", 8));  // cut in characters, not bytes
    // The key list fits: one 2-character name, its NUL and the final NUL, answering 3.
    EXPECT_EQ(GetPrivateProfileStringW(u"ダウンロードフォント", nullptr, u"", buf, 8, u"C:\\w.ini"), 3u);
    EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"名前\0\0", 4));
}

}  // namespace

namespace {

// Writes the UTF-16 little-endian byte order mark, then each code unit with its low byte first.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A file starting with a UTF-16 or UTF-8 byte order mark is read in that encoding, and ANSI
// callers get its text in code page 932. A write keeps UTF-16 with the mark and adds the key at
// the end of its section, before the next one.
TEST(SimProfileEncoding, FilesWithAByteOrderMarkKeepTheirEncoding) {
    TempSimSystem sys;
    WriteHostFile(*sys, u"C:\\u16.inf", Utf16Le(u"[Version]\r\nDriverVer=1.0\r\n[名前]\r\nK=値\r\n"));
    WriteHostFile(*sys, u"C:\\u8.inf", "\xEF\xBB\xBF[Version]\nDriverVer=2.0\n");
    char buf[32];
    EXPECT_EQ(GetPrivateProfileStringA("version", "DriverVer", "", buf, sizeof buf, "C:\\u16.inf"), 3u);
    EXPECT_STREQ(buf, "1.0");
    EXPECT_EQ(GetPrivateProfileStringA("\x96\xbc\x91\x4f", "K", "", buf, sizeof buf, "C:\\u16.inf"), 2u);
    EXPECT_STREQ(buf, "\x92\x6c");
    EXPECT_EQ(GetPrivateProfileStringA("Version", "DriverVer", "", buf, sizeof buf, "C:\\u8.inf"), 3u);
    EXPECT_STREQ(buf, "2.0");

    EXPECT_TRUE(WritePrivateProfileStringW(u"Version", u"Class", u"印刷", u"C:\\u16.inf"));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\u16.inf"),
              Utf16Le(u"[Version]\r\nDriverVer=1.0\r\nClass=印刷\r\n[名前]\r\nK=値\r\n"));
}

TEST(SimProfileEncoding, WideDefaultIsNotPassedThroughACodePage) {
    TempSimSystem sys;
    WCHAR buf[8];
    // The default keeps its characters and loses its trailing blanks, answering 2.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"é€  ", buf, 8, u"C:\\none.ini"), 2u);
    EXPECT_EQ(std::u16string(buf), u"é€");
}

}  // namespace
