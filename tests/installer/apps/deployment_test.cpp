// The deployment's folder helpers: cutting at "\" by characters, and making
// every level of a shortcut folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installer/apps/main_dialog.h"
#include "platform/sim/simsystem.h"

TEST(WendariSplitTest, CutsAtTheFirstWholeSeparator) {
    struct Case {
        const char* text;
        const char* head;  // the text after the cut
        const char* rest;  // null: nothing follows
    };
    const Case cases[] = {
        {"A\\B\\C", "A", "B\\C"},
        {"\\B", "", "B"},
        {"A\\", "A", nullptr},
        {"ABC", "ABC", nullptr},
        {"\x95\x5C\x8E\xA6\\X", "\x95\x5C\x8E\xA6", "X"},  // 0x5C as a trail byte stays inside its character
        {"\x95\x5C", "\x95\x5C", nullptr},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* rest = WendariDlg::SplitAtSeparator("\\", text.data());
        EXPECT_STREQ(text.c_str(), c.head) << c.text;
        if (c.rest) {
            ASSERT_NE(rest, nullptr) << c.text;
            EXPECT_STREQ(rest, c.rest) << c.text;
        } else {
            EXPECT_EQ(rest, nullptr) << c.text;
        }
    }
    EXPECT_EQ(WendariDlg::SplitAtSeparator("\\", nullptr), nullptr);
}

TEST(WendariFolderTreeTest, MakesEveryLevelOnce) {
    qx::sim::TempSimSystem machine;
    namespace fs = std::filesystem;
    const std::string programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    // A nested group with a doubled separator, and a group whose name holds a
    // 0x5C trail byte: one folder, not two.
    EXPECT_EQ(WendariDlg::CreateDirectoryTree((programs + "\\ZEPA\\\\Tools\\").c_str()), 1);
    EXPECT_EQ(WendariDlg::CreateDirectoryTree((programs + "\\\x95\x5C\x8E\xA6").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(machine->HostPath(std::string_view(programs + "\\ZEPA\\Tools"))));
    EXPECT_TRUE(fs::is_directory(machine->HostPath(std::string_view(programs + "\\\x95\x5C\x8E\xA6"))));
    EXPECT_FALSE(fs::exists(machine->HostPath(std::string_view(programs + "\\\x95"))));
    // Existing levels are left alone.
    EXPECT_EQ(WendariDlg::CreateDirectoryTree((programs + "\\ZEPA\\Tools").c_str()), 1);
}
