// wendari run as a program on machines made by qxmachine: a whole install
// and uninstall leave exactly the expected machine, and the start-up's
// refusals end the program quietly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/sim/files.h"
#include "platform/sim/mutex.h"
#include "platform/sim/simsystem.h"

using json = nlohmann::ordered_json;

namespace {

class WendariRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wendari-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    int Run(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }
    void SetUpMachine(const std::string& description) {
        ASSERT_EQ(Run(std::string(QX_BIN_DIR) + "/qxmachine --root " + (dir_ / "m").string() + " setup " + description),
                  0);
    }
    void Machine(const char* example) { SetUpMachine(std::string(QX_SOURCE_DIR) + "/examples/media/" + example); }
    json Dump() {
        std::string out = (dir_ / "dump.json").string();
        Run(std::string(QX_BIN_DIR) + "/qxmachine --root " + (dir_ / "m").string() + " dump > " + out);
        std::ifstream in(out);
        return json::parse(in);
    }
    // Restarts the machine; answers qxmachine's status and standard output.
    int Reboot(std::string& said) {
        const std::string out = (dir_ / "reboot.txt").string();
        const int status = Run(std::string(QX_BIN_DIR) + "/qxmachine --root " + (dir_ / "m").string() + " reboot > " + out);
        said.assign(std::istreambuf_iterator<char>(std::ifstream(out).rdbuf()), {});
        return status;
    }
    // The example media's UI script.
    static std::string Example(const char* name) {
        std::ifstream in(std::string(QX_SOURCE_DIR) + "/examples/media/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Runs wendari with a script; answers the exit status and the transcript.
    // `env` sets variables for the run ("NAME=value ...").
    int Wendari(const std::string& script, const std::string& words, std::vector<json>& transcript,
                const std::string& env = "") {
        std::ofstream(dir_ / "script.json") << script;
        std::filesystem::remove(dir_ / "t.jsonl");
        std::string command = env + " QX_UI_SCRIPT=" + (dir_ / "script.json").string() +
                              " QX_UI_TRANSCRIPT=" + (dir_ / "t.jsonl").string() + " " + QX_BIN_DIR +
                              "/wendari --root " + (dir_ / "m").string() + " --virtual-clock -- " + words;
        int status = Run(command);
        transcript.clear();
        std::ifstream in(dir_ / "t.jsonl");
        for (std::string line; std::getline(in, line);) transcript.push_back(json::parse(line));
        return status;
    }
    static json* FileEntry(json& dump, const std::string& path) {
        for (json& f : dump["files"])
            if (f["path"] == path) return &f;
        return nullptr;
    }
    // A file entry as the dump gives it, with the bytes of a file the dump
    // already lists.
    static void PutFile(json& dump, const std::string& path, const json& like) {
        json entry = like;
        entry["path"] = path;
        entry["readOnly"] = false;
        if (json* f = FileEntry(dump, path)) *f = entry;
        else dump["files"].push_back(entry);
    }
    // Files as a map and every object's members sorted, so the order of
    // entries does not matter.
    static nlohmann::json Normalised(const json& dump) {
        nlohmann::json sorted = nlohmann::json::parse(dump.dump());
        nlohmann::json files = nlohmann::json::object();
        for (const auto& f : sorted["files"]) files[f["path"].get<std::string>()] = f;
        sorted["files"] = files;
        return sorted;
    }
    // The message boxes of a transcript, in order.
    static std::vector<json> Boxes(const std::vector<json>& transcript) {
        std::vector<json> boxes;
        for (const json& e : transcript)
            if (e.value("event", "") == "messagebox") boxes.push_back(e);
        return boxes;
    }
    std::filesystem::path dir_;
};

const std::string kMedia = "D:\\Setup\\PLAXEN\\DRIVER\\";
const std::string kLink =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\ZEPA\\PLAXEN\\プリンタ設定ツール.lnk";
// An install through its two dialogs, confirmed at its end.
const char* const kInstallAndConfirm = R"([
    {"dialog": 132, "do": [{"click": 1}]},
    {"dialog": 155, "do": [{"click": 1}]},
    {"messagebox": "インストールが完了しました", "answer": "IDOK"}
])";
const char* const kAppEntry = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN_APP";

}  // namespace

TEST_F(WendariRunTest, InstallAndUninstallLeaveTheExpectedMachine) {
    Machine("windows7.json");
    // An older network client library is in place.
    std::ofstream(dir_ / "old.json") << R"({"files": [{"path": "C:\\Windows\\System32\\KPXAPI32.DLL",
                                                       "text": "older library", "readOnly": true}]})";
    SetUpMachine((dir_ / "old.json").string());
    const json before = Dump();
    std::vector<json> t;

    ASSERT_EQ(Wendari(Example("wendari-install.json"), "", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    EXPECT_EQ(t[1]["title"], "PLAXEN シリーズ アプリケーション インストール");
    json expected = before;
    json* tool = FileEntry(expected, kMedia + "Morcle_QX_x64.exe");
    json* library = FileEntry(expected, kMedia + "KPXAPI32.DLL");
    ASSERT_TRUE(tool && library);
    const json toolEntry = *tool, libraryEntry = *library;
    PutFile(expected, "C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe", toolEntry);
    PutFile(expected, "C:\\Windows\\System32\\KPXAPI32.DLL", libraryEntry);
    const std::string linkText = "Target=C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe\r\nShowCmd=1\r\n";
    expected["links"] = json::array({{{"path", kLink},
                                      {"target", "C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe"},
                                      {"showCmd", 1}}});
    expected["registry"]["HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN_APP"] = {
        {"DisplayName", {{"type", "REG_SZ"}, {"data", "ZEPA PLAXEN Printer Configuration Tool"}}},
        {"DisplayVersion", {{"type", "REG_SZ"}, {"data", "11.0.0.60"}}},
        {"HelpLink", {{"type", "REG_SZ"}, {"data", "http://www.zepa.example/support/"}}},
        {"Publisher", {{"type", "REG_SZ"}, {"data", "ZEPA"}}},
        {"UninstallString", {{"type", "REG_SZ"}, {"data", "\"D:\\Setup\\Wendari.exe\""}}}};
    json installed = Dump();
    // The link's bytes are our own text form; its size tells them apart.
    json* link = FileEntry(installed, kLink);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ((*link)["size"], linkText.size());
    expected["files"].push_back(*link);
    EXPECT_EQ(Normalised(installed), Normalised(expected));

    ASSERT_EQ(Wendari(Example("wendari-uninstall.json"), "", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    // Back to the start, but for the newer library, which stays.
    json removed = before;
    PutFile(removed, "C:\\Windows\\System32\\KPXAPI32.DLL", libraryEntry);
    EXPECT_EQ(Normalised(Dump()), Normalised(removed));
}

// With the disk filling at each write of the install in turn, the run shows
// its completion and ends with 0 only with the tool, its shortcut, the
// library and the Uninstall entry stored. Otherwise it ends with 4 after one
// failure: the copy's own message for the tool, else a box whose caption
// names the file or entry and whose text is the error (112, a full disk).
TEST_F(WendariRunTest, AFullDiskAtAnyWriteOfTheInstallEndsInCompletionOnlyWithAllStored) {
    const std::string script = R"([
        {"dialog": 132, "do": [{"click": 1}]},
        {"dialog": 155, "do": [{"click": 1}]},
        {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}
    ])";
    const std::string tool = "C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe";
    const std::string library = "C:\\Windows\\System32\\KPXAPI32.DLL";
    std::set<std::string> failed;  // what the failure boxes named
    bool completed = false;
    for (int writes = 0; !completed; ++writes) {
        SCOPED_TRACE("room for " + std::to_string(writes) + " writes");
        ASSERT_LT(writes, 50);
        std::filesystem::remove_all(dir_ / "m");
        Machine("windows7.json");
        const json before = Dump();
        std::vector<json> t;
        const int status = Wendari(script, "", t, "QX_FAIL_WRITES_AFTER=" + std::to_string(writes));
        const std::vector<json> boxes = Boxes(t);
        ASSERT_EQ(boxes.size(), 1u);
        completed = boxes[0]["text"].get<std::string>().find("インストールが完了しました") != std::string::npos;
        json after = Dump();
        if (completed) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(after["registry"].contains(kAppEntry));
            for (const std::string& f : {tool, library, kLink}) EXPECT_NE(FileEntry(after, f), nullptr) << f;
            continue;
        }
        EXPECT_EQ(status, 4);
        const std::string caption = boxes[0]["caption"], text = boxes[0]["text"];
        if (text.find("のコピーに失敗しました") != std::string::npos) {
            failed.insert(text);
            continue;
        }
        failed.insert(caption);
        EXPECT_EQ(text, "112");
        // A link that could not be saved leaves no file behind.
        if (caption == kLink) {
            EXPECT_EQ(FileEntry(after, kLink), nullptr);
        }
        if (caption == kAppEntry) {
            EXPECT_FALSE(after["registry"].contains(kAppEntry));
        }
    }
    EXPECT_EQ(failed, (std::set<std::string>{"ファイル『Morcle_QX_x64.exe』のコピーに失敗しました。", kLink, library,
                                             kAppEntry}));
}

// Killed at each of its writes in turn, on a new machine and over an
// installed application, the install leaves its shortcut whole (61 bytes)
// or, on a new machine, absent; never cut short. The next program that
// writes on the machine (a setup that sets nothing) removes the copy a
// killed save left.
TEST_F(WendariRunTest, AKilledInstallLeavesTheShortcutWholeOrAbsent) {
    const std::string script = R"([
        {"dialog": 132, "do": [{"click": 1}]},
        {"dialog": 155, "do": [{"click": 1}]},
        {"messagebox": "インストールが完了しました", "answer": "IDOK"}
    ])";
    const size_t whole = std::string("Target=C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe\r\nShowCmd=1\r\n").size();
    ASSERT_EQ(whole, 61u);
    std::ofstream(dir_ / "nothing.json") << "{}";
    for (const bool installed : {false, true}) {
        bool completed = false;
        for (int write = 0; !completed; ++write) {
            SCOPED_TRACE(std::string(installed ? "over an installed one" : "on a new machine") + ", killed at write " +
                         std::to_string(write));
            ASSERT_LT(write, 50);
            std::filesystem::remove_all(dir_ / "m");
            Machine("windows7.json");
            std::vector<json> t;
            if (installed) {
                ASSERT_EQ(Wendari(Example("wendari-install.json"), "", t), 0);
            }
            completed = Wendari(script, "", t, "QX_KILL_AT_WRITE=" + std::to_string(write)) == 0;
            SetUpMachine((dir_ / "nothing.json").string());
            json after = Dump();
            if (const json* link = FileEntry(after, kLink)) {
                EXPECT_EQ((*link)["size"], whole);
            } else {
                EXPECT_FALSE(installed || completed);
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "m"))
                EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
        }
    }
}

// The uninstall with the disk full at the entry's deletion, and with a link
// that cannot be deleted (read-only): no completion, one box naming what
// stays with its error, status 4, and the entry kept. Run again once the
// cause is gone, it completes.
TEST_F(WendariRunTest, AnUninstallThatLeavesTheEntryOrALinkSaysSoAndKeepsTheEntry) {
    const std::string uninstall = Example("wendari-uninstall.json");
    struct Case {
        const char* what;
        const char* env;
        const char* caption;
        const char* error;
    } const cases[] = {
        {"full disk", "QX_FAIL_WRITES_AFTER=0", kAppEntry, "112"},
        {"read-only link", "", kLink.c_str(), "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "m");
        Machine("windows7.json");
        std::vector<json> t;
        ASSERT_EQ(Wendari(Example("wendari-install.json"), "", t), 0);
        // The link as the install made it, read-only or not.
        auto setLink = [&](bool readOnly) {
            const json link = {{"path", kLink},
                               {"text", "Target=C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe\r\nShowCmd=1\r\n"},
                               {"readOnly", readOnly}};
            std::ofstream(dir_ / "link.json") << json({{"files", json::array({link})}}).dump();
            SetUpMachine((dir_ / "link.json").string());
        };
        if (!*c.env) setLink(true);
        const std::string failing = R"([
            {"dialog": 132, "do": [{"click": 1035}, {"click": 1}]},
            {"dialog": 155, "do": []},
            {"messagebox": "アンインストールを実行するには", "answer": "IDOK"},
            {"messagebox": "", "answer": "IDOK"}
        ])";
        const std::string errors = (dir_ / "errors.txt").string();
        EXPECT_EQ(Wendari(failing, "2>" + errors, t, c.env), 4);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        // Status 4 ends with one line: the try that failed, the machine, the
        // transcript (a full disk has the registry say its own line first).
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        const std::string line = "\nwendari: failed at the last attempt: the uninstall (machine " +
                                 (dir_ / "m").string() + "; transcript " + (dir_ / "t.jsonl").string() + ")\n";
        EXPECT_TRUE(("\n" + said).ends_with(line)) << said;
        const std::vector<json> boxes = Boxes(t);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1]["caption"], c.caption);
        EXPECT_EQ(boxes[1]["text"], c.error);
        EXPECT_EQ(boxes[1]["icon"], "exclamation");
        json after = Dump();
        EXPECT_TRUE(after["registry"].contains(kAppEntry));
        EXPECT_EQ(FileEntry(after, "C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe"), nullptr);

        if (FileEntry(after, kLink)) setLink(false);
        EXPECT_EQ(Wendari(uninstall, "", t), 0);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        after = Dump();
        EXPECT_FALSE(after["registry"].contains(kAppEntry));
        EXPECT_EQ(FileEntry(after, kLink), nullptr);
    }
}

// The application's install folder written with a final backslash
// ("PLAXEN\"), so the copy names its tool "...\PLAXEN\\Morcle_QX_x64.exe".
// Another program registers the tool's deletion at the next restart, as the
// machine writes the path; the application installed again takes the
// deletion back however the path is written, and the restart keeps the tool.
TEST_F(WendariRunTest, AnInstallAgainKeepsItsToolThroughARestartHoweverItsFolderIsWritten) {
    Machine("windows7.json");
    json media = {{"files", json::array()}};
    for (const char* name : {"64DRV.INI", "64DRV_1.INI"}) {
        std::ifstream in(std::string(QX_SOURCE_DIR) + "/examples/media/Setup/PLAXEN/" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string folder = "\r\nAppInsDir=PLAXEN\r\n";
        const size_t at = text.find(folder);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, folder.size(), "\r\nAppInsDir=PLAXEN\\\r\n");
        std::ofstream(dir_ / name, std::ios::binary) << text;
        media["files"].push_back({{"path", std::string("D:\\Setup\\PLAXEN\\") + name}, {"host", name}});
    }
    std::ofstream(dir_ / "media.json") << media.dump();
    SetUpMachine((dir_ / "media.json").string());
    const std::string tool = "C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe";
    std::vector<json> t;
    ASSERT_EQ(Wendari(kInstallAndConfirm, "", t), 0);
    json d = Dump();
    ASSERT_NE(FileEntry(d, tool), nullptr);
    {
        qx::sim::SimSystem machine(dir_ / "m");
        machine.MakeCurrent();
        ASSERT_TRUE(MoveFileExA("C:\\Program files\\PLAXEN\\Morcle_QX_x64.exe", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    }
    ASSERT_EQ(Wendari(kInstallAndConfirm, "", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    d = Dump();
    EXPECT_FALSE(d["registry"]["HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"].contains(
        "PendingFileRenameOperations"));
    std::string rebooted;
    ASSERT_EQ(Reboot(rebooted), 0);
    EXPECT_EQ(rebooted, "0 files deleted at restart\n");
    d = Dump();
    EXPECT_NE(FileEntry(d, tool), nullptr);
}

// A deletion at the next restart written without a drive names no file: the
// install (its current folder D:\Setup) does not take it back, and the
// restart (from C:\) takes it off the list without deleting the tool it
// would lead to from there.
TEST_F(WendariRunTest, ARestartEntryWithoutADriveDeletesNothing) {
    Machine("windows7.json");
    const std::string tool = "C:\\Program Files\\PLAXEN\\Morcle_QX_x64.exe";
    const std::string session = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    std::vector<json> t;
    ASSERT_EQ(Wendari(kInstallAndConfirm, "", t), 0);
    const json pending = {{"type", "REG_MULTI_SZ"},
                          {"data", {"\\??\\Program Files\\PLAXEN\\Morcle_QX_x64.exe", ""}}};
    std::ofstream(dir_ / "pending.json") << json{{"registry", {{session, {{"PendingFileRenameOperations", pending}}}}}}.dump();
    SetUpMachine((dir_ / "pending.json").string());
    const json listed = Dump()["registry"][session]["PendingFileRenameOperations"];
    ASSERT_EQ(listed["data"][0], pending["data"][0]);
    ASSERT_EQ(Wendari(kInstallAndConfirm, "", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    json d = Dump();
    EXPECT_EQ(d["registry"][session]["PendingFileRenameOperations"], listed);
    std::string rebooted;
    ASSERT_EQ(Reboot(rebooted), 0);
    EXPECT_EQ(rebooted, "0 files deleted at restart\n");
    d = Dump();
    EXPECT_NE(FileEntry(d, tool), nullptr);
    EXPECT_FALSE(d["registry"][session].contains("PendingFileRenameOperations"));
}

TEST_F(WendariRunTest, CommandLineIsIgnoredAndCancelEndsQuietly) {
    Machine("windows7.json");
    const json before = Dump();
    std::vector<json> t;
    for (const char* words : {"", "U12", "I5"}) {
        EXPECT_EQ(Wendari(R"([{"dialog": 132, "do": [{"click": 2}]}])", words, t), 0) << words;
        ASSERT_EQ(t.size(), 2u) << words;
        EXPECT_EQ(t[0]["title"], "PLAXEN シリーズ インストール");
        EXPECT_EQ(t[1]["event"], "end");
        EXPECT_EQ(t[1]["unused_steps"], 0);
    }
    EXPECT_EQ(Dump(), before);
    // Without a script the program does not start.
    EXPECT_EQ(Run(std::string(QX_BIN_DIR) + "/wendari --root " + (dir_ / "m").string() + " 2>/dev/null"), 1);
}

TEST_F(WendariRunTest, OldSystemIsRefusedAfterTheStartDialog) {
    std::ofstream(dir_ / "nt4.json") << R"({"os": {"major": 4, "minor": 0, "platform": "nt"}})";
    SetUpMachine((dir_ / "nt4.json").string());
    std::vector<json> t;
    EXPECT_EQ(Wendari(R"([{"dialog": 132, "do": [{"click": 1}]},
                         {"messagebox": "対応していないOSです", "answer": "IDOK"}])",
                      "", t),
              0);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1]["caption"], "起動エラー");
    EXPECT_EQ(t[2]["unused_steps"], 0);
}

// A second instance does nothing while the first's main dialog is open: it
// shows no main dialog and ends with 5 and one line that says why.
TEST_F(WendariRunTest, SecondInstanceDoesNothingWhileTheFirstsMainDialogIsOpen) {
    Machine("windows7.json");
    const json before = Dump();
    // This process plays the first instance with its main dialog open.
    qx::sim::SimSystem machine(dir_ / "m");
    machine.MakeCurrent();
    HANDLE first = CreateMutexA(nullptr, FALSE, "Wendari");
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    std::vector<json> t;
    const std::string err = (dir_ / "err").string();
    EXPECT_EQ(Wendari(R"([{"dialog": 132, "do": [{"click": 1}]}])", "2>" + err, t), 5);
    ASSERT_EQ(t.size(), 2u);  // its start dialog, then the end
    EXPECT_EQ(t[1]["event"], "end");
    std::ifstream in(err);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}),
              "wendari: another wendari has its main dialog open on the machine at " + (dir_ / "m").string() +
                  "; nothing was done (try again)\n");
    EXPECT_EQ(Dump(), before);
    ReleaseMutex(first);
    CloseHandle(first);
    // Released: the next instance opens its main dialog.
    EXPECT_EQ(Wendari(R"([{"dialog": 132, "do": [{"click": 1}]}, {"dialog": 155, "do": [{"click": 2}]}])", "", t), 0);
    EXPECT_EQ(t[1]["id"], 155);
    EXPECT_EQ(t.back()["unused_steps"], 0);

    // A mutex the machine cannot make (its folder is a file): nothing done,
    // a set-up fault.
    std::filesystem::remove_all(dir_ / "m" / "mutexes");
    std::ofstream(dir_ / "m" / "mutexes") << "x";
    EXPECT_EQ(Wendari(R"([{"dialog": 132, "do": [{"click": 1}]}])", "2>" + err, t), 1);
    EXPECT_EQ(t.back()["event"], "end");
    std::ifstream failed(err);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(failed)), {}),
              "wendari: cannot take its mutex on the machine at " + (dir_ / "m").string() +
                  " (error 5); nothing was done\n");
}
