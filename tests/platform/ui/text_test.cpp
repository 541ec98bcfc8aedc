// The A forms through code page 932, string tables and the file dialogs.
#include "platform/ui/commdlg.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// The edit gets code-page-932 bytes through the A calls. kSettei is four bytes that stand for two
// characters. Each A call in this test counts bytes, not characters.
TEST_F(UiTest, AnsiFormsConvertThroughCodePage932) {
    // Ctl gives each control its own y position. The combo is a drop-down list without CBS_SORT,
    // so items keep the order they were added in.
    Register(901, {Ctl(10, u"Edit", WS_TABSTOP), Ctl(11, u"ComboBox", CBS_DROPDOWNLIST)});
    // Modeless clears Events once the dialog is created, so nothing sent during creation is
    // recorded.
    HWND dlg = Modeless(901);
    const char kSettei[] = "\x90\xdd\x92\xe8";  // "設定"
    ASSERT_TRUE(SetDlgItemTextA(dlg, 10, kSettei));
    // Text reads the wide string the edit holds. The two UTF-16 units show that SetDlgItemTextA
    // converted all four bytes.
    EXPECT_EQ(qx::ui::Text(GetDlgItem(dlg, 10)), u"設定");
    char buf[8];
    // The result is a byte count: two characters come back as 4 bytes plus a terminator, which
    // fits in 8.
    EXPECT_EQ(GetDlgItemTextA(dlg, 10, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, kSettei);
    // A buffer that ends inside a double-byte character stops before it.
    EXPECT_EQ(GetDlgItemTextA(dlg, 10, buf, 4), 2u);
    EXPECT_STREQ(buf, "\x90\xdd");
    // The A length is also the byte count of the converted text, not the wide length of 2.
    EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dlg, 10)), 4);

    HWND combo = GetDlgItem(dlg, 11);
    // Items are converted the same way as window text when added through SendMessageA.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kSettei));
    EXPECT_EQ(qx::ui::Items(combo), (std::vector<std::u16string>{u"A", u"設定"}));
    // CB_GETLBTEXTLEN reports 4 bytes for item 1. CB_GETLBTEXT then copies the same 4 bytes and
    // returns that count.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    char item[8] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item)), 4);
    EXPECT_STREQ(item, kSettei);
    // A wParam of -1 searches the whole list from the start, and the converted text matches item
    // 1.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kSettei)), 1);
    // Index 5 is past the two items, so the call returns CB_ERR.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(item)), CB_ERR);
}

// Strings are registered under one module handle and found only through that handle.
TEST_F(UiTest, StringTablesPerModule) {
    qx::ui::RegisterStrings(Module(), {{110, u"プリンタ設定ツール"}, {111, u"x"}});
    WCHAR w[64];
    // The W result counts UTF-16 units: nine for this string.
    EXPECT_EQ(LoadStringW(Module(), 110, w, 64), 9);
    EXPECT_EQ(std::u16string(w), u"プリンタ設定ツール");
    // A size of 4 leaves room for three units and the terminator.
    EXPECT_EQ(LoadStringW(Module(), 110, w, 4), 3);  // cut, terminated
    EXPECT_EQ(std::u16string(w), u"プリン");
    const WCHAR* direct = nullptr;
    // A size of 0 stores a pointer to the kept string instead of copying it. The test reads it
    // with an explicit length of 9.
    EXPECT_EQ(LoadStringW(Module(), 110, reinterpret_cast<LPWSTR>(&direct), 0), 9);
    EXPECT_EQ(std::u16string(direct, 9), u"プリンタ設定ツール");
    char a[64];
    // The A form counts bytes after conversion to code page 932: nine double-byte characters give
    // 18.
    EXPECT_EQ(LoadStringA(Module(), 110, a, 64), 18);
    // A null module has no table here. The call returns 0 and also clears the buffer, which still
    // held the cut text.
    EXPECT_EQ(LoadStringW(nullptr, 110, w, 64), 0);  // another module
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(LoadStringA(Module(), 999, a, 64), 0);
}

// An answer of 0 means the title was written. A positive answer is the buffer size needed, and -1
// marks a path with no usable title.
TEST_F(UiTest, FileTitleIsThePartAfterTheLastSeparator) {
    struct Case {
        const char16_t* path;
        WORD cch;
        SHORT answer;
        const char16_t* title;
    } cases[] = {
        {u"C:\\dir/sub\\a.ini", 64, 0, u"a.ini"},
        {u"D:b.ini", 64, 0, u"b.ini"},
        {u"plain.ini", 10, 0, u"plain.ini"},
        {u"C:\\dir\\plain.ini", 9, 10, u""},  // one short: the size needed
        {u"C:\\dir\\", 64, -1, u""},
        {u"", 64, -1, u""},
        {u"C:\\a*.ini", 64, -1, u""},
        {u"C:\\a|b", 64, -1, u""},
        {u"C:\\a\tb", 64, -1, u""},
    };
    // Each row traces its index, so a failure names the row it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The buffer is zeroed so that rows which write nothing compare equal to an empty title.
        WCHAR buffer[64] = {};
        // "plain.ini" is 9 units and fits in 10 with its terminator. The same title under
        // "C:\dir\" gets only 9, so the answer is 10. Backslash, slash and a drive colon all end
        // the directory part. A trailing separator, an empty path, '*', '|' or a tab gives -1.
        EXPECT_EQ(GetFileTitleW(c.path, buffer, c.cch), c.answer);
        EXPECT_EQ(std::u16string(buffer), c.title);
    }
}

// Dialogs show nothing. Each call takes the next queued answer and adds an entry to a log.
TEST_F(UiTest, FileDialogsAreScriptedAndRecorded) {
    HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The save call takes the first answer; the open call takes the second, where nullopt stands
    // for Cancel.
    qx::ui::PushFileDialogAnswer(u"C:\\data\\settings");
    qx::ui::PushFileDialogAnswer(std::nullopt);
    WCHAR file[MAX_PATH] = u"default.dat";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The filter is pairs of null-terminated strings ending in an empty one. The log records it
    // joined with '|'.
    ofn.lpstrFilter = u"Settings (*.dat)\0*.dat\0All\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    // The answer has no extension, so lpstrDefExt appends ".dat".
    ofn.lpstrDefExt = u"dat";
    ofn.lpstrTitle = u"Save settings";
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), u"C:\\data\\settings.dat");
    // "C:\data\" is 8 units, so the name starts at 8. "C:\data\settings" is 16 units, so the dot
    // is at 16 and the extension starts at 17.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 17);
    // Cancel returns FALSE yet leaves the extended error at 0, which tells it apart from a
    // failure.
    EXPECT_FALSE(GetOpenFileNameW(&ofn));  // Cancel
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The log keeps one entry per call, in order. fileName is the buffer's content before the
    // answer, not the answer itself.
    auto log = qx::ui::FileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].save);
    EXPECT_FALSE(log[1].save);
    EXPECT_EQ(log[0].filter, u"Settings (*.dat)|*.dat|All|*.*");
    EXPECT_EQ(log[0].fileName, u"default.dat");
    EXPECT_EQ(log[0].title, u"Save settings");
    // The owner is enabled again once the dialog is done.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(failures_.empty());

    // "C:\a\long-name.txt" is 18 characters, so an 8-byte buffer cannot take it. The call returns
    // FALSE with FNERR_BUFFERTOOSMALL.
    char small[8] = "";
    OPENFILENAMEA a{};
    a.lStructSize = sizeof a;
    a.lpstrFile = small;
    a.nMaxFile = sizeof small;
    qx::ui::PushFileDialogAnswer(u"C:\\a\\long-name.txt");
    EXPECT_FALSE(GetOpenFileNameA(&a));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The queue is empty now. The call returns FALSE, and the failure handler records one message
    // instead of aborting.
    EXPECT_FALSE(GetOpenFileNameA(&a));  // nothing answers this one
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find("unexpected open file dialog"), std::string::npos);
}

}  // namespace
