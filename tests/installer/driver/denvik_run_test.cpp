// denvik run as a program on machines made by qxmachine: it settles its mode,
// shows the main dialog's two modes with their lists, and changes nothing.
#include <chrono>
#include <future>

#include "tests/installer/driver/denvik_program.h"

using nlohmann::json;
using DenvikRunTest = DenvikProgramTest;

TEST_F(DenvikRunTest, StartDialogThenInstallModeListsTheDescriptionsDrivers) {
    Machine("windows7.json");
    const std::string before = Dump();
    std::vector<json> t;
    // OK with no driver chosen asks for one and keeps the dialog open; a
    // Shift click over two drivers leaves only the clicked one.
    json script = json::parse(R"([
        {"dialog": 132, "do": [{"click": 1}]},
        {"dialog": 102, "do": [{"click": 1}, {"ctrlclick": [1007, 0]}, {"shiftclick": [1007, 1]}, {"dump": true},
                               {"click": 2}]},
        {"messagebox": "プリンタが選択されていません", "answer": "IDOK"}
    ])");
    EXPECT_EQ(Denvik(script, "", t), 0);
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[0]["title"], "PLAXEN インストール");
    EXPECT_EQ(t[1]["title"], "Windows7用プリンタドライバのインストールを行います。");
    EXPECT_EQ(t[2]["event"], "messagebox");
    EXPECT_EQ(t[2]["text"], "プリンタが選択されていません。");
    EXPECT_EQ(t[2]["caption"], "ＺＥＰＡプリンタインストールツール");
    ASSERT_EQ(t[3]["event"], "dump");
    const json* list = Control(t[3], 1007);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ((*list)["items"], json({"ZEPA PLAXEN 305dpi", "ZEPA PLAXEN 203dpi"}));
    EXPECT_EQ((*list)["selected"], json({1}));  // install mode keeps one driver
    EXPECT_EQ((*Control(t[3], 1008))["text"], "ZEPA PLAXEN 203dpi");
    EXPECT_EQ(Dump(), before);
}

TEST_F(DenvikRunTest, UninstallModeListsTheMakersPrintersInEnglish) {
    Machine("windows8-installed.json");
    const std::string before = Dump();
    std::vector<json> t;
    json script = json::parse(R"([
        {"dialog": 102, "do": [{"dump": true}, {"menu": 16}, {"click": 2}]},
        {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
        {"dialog": 100, "do": [{"click": 1}]}
    ])");
    EXPECT_EQ(Denvik(script, "U9", t), 0);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[1]["buttons"], "YESNO");
    EXPECT_EQ(t[1]["caption"], "Caution");
    ASSERT_EQ(t[2]["event"], "dump");
    EXPECT_EQ((*Control(t[2], 1007))["items"], json({"Label A", "Label B"}));
    EXPECT_EQ((*Control(t[2], 1706))["text"], "The below-mentioned all printer is deleted.");
    EXPECT_EQ(t[3]["id"], 100);
    EXPECT_EQ(Dump(), before);
}

TEST_F(DenvikRunTest, AnswerNoToTheWarningEndsTheProgram) {
    Machine("windows8-installed.json");
    std::vector<json> t;
    json script = json::parse(R"([
        {"dialog": 102, "do": []},
        {"messagebox": "Is driver setting information saved?", "answer": "IDNO"},
        {"messagebox": "After retaining", "answer": "IDOK"}
    ])");
    EXPECT_EQ(Denvik(script, "U9", t), 0);
    EXPECT_EQ(t.back()["event"], "end");
    EXPECT_EQ(t.back()["unused_steps"], 0);
}

TEST_F(DenvikRunTest, ModeLettersAndRefusals) {
    Machine("windows7.json");
    std::vector<json> t;
    EXPECT_EQ(Denvik(json::array(), "X7", t), 0);  // any other letter: nothing shown
    EXPECT_EQ(t.back()["event"], "end");
    // Start dialog cancelled: no main dialog.
    t.clear();
    EXPECT_EQ(Denvik(json::parse(R"([{"dialog": 132, "do": [{"click": 2}]}])"), "N9", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    // Without a script the program does not start.
    EXPECT_EQ(Run(std::string(QX_BIN_DIR) + "/denvik --root " + (dir_ / "m").string() + " 2>/dev/null"), 1);
}

// A second instance started while the first shows its start dialog (held
// there with the start mutex taken) shows nothing, installs nothing, and
// ends with 5 and one line that says why; once the first has chosen, the
// next instance asks for its mode.
TEST_F(DenvikRunTest, SecondInstanceDoesNothingWhileTheFirstChoosesItsMode) {
    Machine("windows7.json");
    const std::string before = Dump();
    const std::filesystem::path hold = dir_ / "hold";
    std::filesystem::create_directories(hold);
    std::ofstream(dir_ / "first.json") << R"([{"dialog": 132, "do": [{"click": 2}]}])";
    const std::string first = "QX_HOLD_CREATION=start-dialog:" + hold.string() +
                              " QX_UI_SCRIPT=" + (dir_ / "first.json").string() +
                              " QX_UI_TRANSCRIPT=" + (dir_ / "first.jsonl").string() + " " + QX_BIN_DIR +
                              "/denvik --root " + (dir_ / "m").string() + " --virtual-clock -- N9";
    std::future<int> held = std::async(std::launch::async, [this, first] { return Run(first); });
    while (!std::filesystem::exists(hold / "held") &&
           held.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    std::vector<json> t;
    const json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "プリンタの設定が更新されました", "answer": "IDOK"}])");
    for (const char* words : {"I9", ""}) {
        SCOPED_TRACE(words);
        t.clear();
        EXPECT_EQ(Denvik(install, std::string(words) + " 2>" + (dir_ / "err").string(), t), 5);
        ASSERT_EQ(t.size(), 1u);  // no start dialog, no main dialog
        EXPECT_EQ(t[0]["event"], "end");
        std::ifstream err(dir_ / "err");
        const std::string line((std::istreambuf_iterator<char>(err)), {});
        EXPECT_EQ(line, "denvik: another denvik is choosing its mode on the machine at " + (dir_ / "m").string() +
                            "; nothing was done (try again)\n");
    }
    EXPECT_EQ(Dump(), before);
    std::ofstream(hold / "go").close();
    EXPECT_EQ(held.get(), 0);  // its start dialog cancelled: a quiet end
    // Released: the next instance asks for its mode.
    t.clear();
    EXPECT_EQ(Denvik(json::parse(R"([{"dialog": 132, "do": [{"click": 2}]}])"), "", t), 0);
    EXPECT_EQ(t[0]["id"], 132);

    // A start mutex the machine cannot make (its folder is a file): nothing
    // done, a set-up fault.
    std::filesystem::remove_all(dir_ / "m" / "mutexes");
    std::ofstream(dir_ / "m" / "mutexes") << "x";
    const std::string afterRelease = Dump();
    t.clear();
    EXPECT_EQ(Denvik(install, "I9 2>" + (dir_ / "err").string(), t), 1);
    ASSERT_EQ(t.size(), 1u);
    std::ifstream err(dir_ / "err");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(err)), {}),
              "denvik: cannot take its mutex on the machine at " + (dir_ / "m").string() +
                  " (error 5); nothing was done\n");
    EXPECT_EQ(Dump(), afterRelease);
}
