// qxui's settings-file save killed mid-way, as kill -9 ends a run, on a kept
// machine: the next save leaves no copy of the killed saves of its file
// behind and stores the file whole, while the copy of a writer that still
// runs, another file's copies and the user's files that only look like
// copies (read-only or not) stay through every save. A save ended by
// SIGTERM leaves no copy at all.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/core/host_child.h"
#include "tests/tools/qxui/qxui_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The utility page's settings-file dialog saves the printer's settings to
// C:\data\NAME.
std::string SaveScript(const std::string& name) {
    return json::array({{{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1180}}, {{"ok", true}}}}},
                        {{"dialog", 153},
                         {"do", {{{"replace", {1176, "C:\\data\\" + name}}}, {{"click", 1060}}, {{"click", 1209}}}}},
                        {{"messagebox", "データを保存しました。"}, {"answer", "IDOK"}}})
        .dump();
}

class QxuiKilledSave : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("qxui-killed-save." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    qxuitest::ProgramRun Save(const std::string& environment = "", const std::string& name = "label.ini") {
        const json setup = {{"printer", {{"name", "Label"}, {"add", true}}},
                            {"machine", {{"files", {{"C:\\data\\readme.txt", {{"text", ""}}}}}}}};
        return qxuitest::RunQxui("qxui-killed-save-run", setup, SaveScript(name), "preferences",
                                 "--root " + (dir_ / "m").string(), environment);
    }
    fs::path Folder() const { return dir_ / "m" / "C" / "data"; }
    std::string File(const std::string& name = "label.ini") const {
        std::ifstream in(Folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names beside the file that hold ".tmp.", in order.
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().filename().string().find(".tmp.") != std::string::npos)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Touch(const std::string& name) const { std::ofstream(Folder() / name) << "[x]\r\n"; }

    fs::path dir_;
};

TEST_F(QxuiKilledSave, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse) {
    const auto first = Save();
    ASSERT_EQ(first.status, 0) << first.Explain();
    const std::string saved = File();
    ASSERT_NE(saved.find("FileVersion=0003"), std::string::npos);

    // A save that is writing at this moment: its writer is a child of this test.
    qxtest::HostChild running;
    ASSERT_GT(running.Pid(), 0);
    const std::string live = "label.ini.tmp." + running.Id() + ".0";
    Touch(live);

    // Killed at the one write of its keys (write 0 copies the old file),
    // each run leaves its own copy beside the file (the copy of the run
    // before it went at its start) and the file as the first run stored it.
    std::vector<std::string> others{live};
    std::string killedCopy;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto killed = Save("QX_KILL_AT_WRITE=1");
        EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.Explain();
        std::vector<std::string> left = Copies();
        std::erase_if(left, [&](const std::string& n) { return std::count(others.begin(), others.end(), n) != 0; });
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("label.ini.tmp.", 0), 0u) << left[0];
        EXPECT_EQ(File(), saved);
        killedCopy = left[0];
        if (others.size() == 1) {
            // A backup of the copy, named like one with the killed writer's id.
            Touch(killedCopy + ".bak");
            others.push_back(killedCopy + ".bak");
        }
    }
    // Beside them, what the last killed writer left of its file numbered past
    // 32 bits goes as well; its copies of other files (the copy's own copy,
    // another file's) and the user's look-alikes, one read-only, stay.
    const std::string numbers = killedCopy.substr(std::string("label.ini.tmp.").size());
    const std::string writer = numbers.substr(0, numbers.find('.'));
    Touch("label.ini.tmp." + writer + ".4294967296");
    for (const std::string& name : {killedCopy + ".tmp." + numbers, "other.ini.tmp." + numbers,
                                    "invoices.tmp." + writer + ".11", "minutes.tmp." + writer + ".3"}) {
        Touch(name);
        others.push_back(name);
    }
    fs::permissions(Folder() / ("minutes.tmp." + writer + ".3"), fs::perms::owner_write | fs::perms::group_write |
                    fs::perms::others_write, fs::perm_options::remove);

    const auto next = Save();
    ASSERT_EQ(next.status, 0) << next.Explain();
    EXPECT_EQ(File(), saved);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(Copies(), others);

    // Once its writer has ended the running save's copy goes as well.
    running.Kill();
    running.Reap();
    ASSERT_EQ(Save().status, 0);
    std::erase(others, live);
    EXPECT_EQ(Copies(), others);
}

// SIGTERM at the copy of the old file and at the write of the keys: the run
// removes its copy before it ends, beside the file and in the machine's
// root, and the file stays as the first run stored it.
TEST_F(QxuiKilledSave, ASaveEndedBySigtermLeavesNoCopy) {
    // A file of a short name, and one whose copy's name is long (three bytes
    // a character on the host).
    for (const std::string name : {"label.ini", "ラベル印刷の設定を保存しておくための長い名前のファイル.ini"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Save("", name).status, 0);
        const std::string saved = File(name);
        for (const int write : {0, 1}) {
            SCOPED_TRACE(write);
            const auto ended = Save("QX_TERM_AT_WRITE=" + std::to_string(write), name);
            EXPECT_EQ(ended.status, 128 + SIGTERM) << ended.Explain();
            EXPECT_EQ(Copies(), std::vector<std::string>{});
            for (const auto& entry : fs::directory_iterator(dir_ / "m"))
                EXPECT_EQ(entry.path().filename().string().find(".qxsim.tmp."), std::string::npos) << entry.path();
            EXPECT_EQ(File(name), saved);
        }
    }
}

}  // namespace
