// qxui's exit status over the operations of the driver's dialogs: the last
// attempt of each decides, a question declined decides nothing, and a status
// 4 names the failed operations, the machine and the transcript in one line.
#include <gtest/gtest.h>

#include <string>

#include "qxui_run.h"

namespace {

using nlohmann::json;

constexpr char kSaveFailed[] = "データを保存できませんでした。";
constexpr char kLoadFailed[] = "データを読み込む事ができませんでした。";
constexpr char kReadFailed[] = "プリンタから情報を取得できませんでした。";
constexpr char kPrintFailed[] = "テスト印字を実行できませんでした。";

// The line at status 4 of what qxui said on standard error (empty for none).
std::string FailureLine(const std::string& errors) {
    const size_t at = errors.find("qxui: failed at the last attempt: ");
    return at == std::string::npos ? "" : errors.substr(at, errors.find('\n', at) - at);
}

TEST(QxuiStatuses, TheLastAttemptOfEachOperationDecides) {
    const json plain = {{"printer", {{"name", "Label"}}}};
    // The settings-file dialog, the device dialog and the test print dialog
    // open from the utility page (102) in the order the sheet's clicks give;
    // the test print sends a pattern file; the device library answers each
    // call in turn.
    const json retried = {
        {"printer", {{"name", "Label"}}},
        {"machine", {{"files", {{"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXTP101.prn", {{"hex", "00"}}}}}}},
        {"fakes",
         {{"devlib",
           {{"version", {{{"answer", 0}}, {{"answer", 1}}}}, {"write", {{{"answer", 0}}, {{"answer", 1}}}}}}}}};
    const json overlays = {
        {"printer", {{"name", "Label"}}},
        {"fakes", {{"devlib", {{"missing", {"RtlGetOverlayInfoComW"}}, {"clear", {{{"answer", 0}}}}}}}}};
    auto says = [](const std::string& text, const char* answer = "IDOK") {
        return json({{"messagebox", text}, {"answer", answer}}).dump();
    };
    struct Case {
        const char* what;
        json setup;
        std::string script;
        int status;
        const char* failed;  // the operations the line names
    };
    const Case cases[] = {
        {"a save into a missing folder, a mode read without the device library", plain,
         R"([{"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"click": 1184}, {"ok": true}]},
             {"dialog": 153, "do": [{"replace": [1176, "C:\\nosuch\\label.ini"]}, {"click": 1060}, {"click": 1209}]},
             )" + says(kSaveFailed) + R"(,
             {"dialog": 122, "do": [{"click": 1180}, {"click": 1209}]},
             )" + says("LoadLibrary Error!") + "," + says(kReadFailed) + "]",
         4, "the settings-file save, the device dialog's mode read"},
        // A load of another mechanism's file declined at its question shows
        // the load's failure message, yet decides nothing either way.
        {"a failed save, version read and test print each done again; a load declined", retried,
         R"([{"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"click": 1184}, {"click": 1180}, {"click": 1183},
                                    {"ok": true}]},
             {"dialog": 153, "do": [{"replace": [1176, "C:\\nosuch\\label.ini"]}, {"click": 1060},
                                    {"replace": [1176, "label.ini"]}, {"click": 1060}, {"click": 1209}]},
             )" + says(kSaveFailed) + "," + says("データを保存しました。") + R"(,
             {"dialog": 122, "do": [{"select": [1035, 1]}, {"click": 1181}, {"click": 1181}, {"click": 1209}]},
             )" + says(kReadFailed) + R"(,
             {"dialog": 153, "do": [{"replace": [1178, "label.ini"]}, {"click": 1061}, {"click": 1209}]},
             )" + says("このファイルは違う機種", "IDCANCEL") + "," + says(kLoadFailed) + R"(,
             {"dialog": 155, "do": [{"click": 1180}, {"click": 1180}, {"click": 1209}]},
             )" + says(kPrintFailed) + "," + says("テスト印字を実行しました。") + "]",
         0, ""},
        {"a failed load, then one declined", plain,
         R"([{"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"click": 1184}, {"click": 1180}, {"ok": true}]},
             {"dialog": 153, "do": [{"replace": [1176, "label.ini"]}, {"click": 1060},
                                    {"replace": [1178, "nosuch.ini"]}, {"click": 1061}, {"click": 1209}]},
             )" + says("データを保存しました。") + "," +
             says("このﾌｧｲﾙはこのプリンタのデータファイルではありません。") + "," + says(kLoadFailed) + R"(,
             {"dialog": 122, "do": [{"select": [1035, 1]}, {"click": 1209}]},
             {"dialog": 153, "do": [{"replace": [1178, "label.ini"]}, {"click": 1061}, {"click": 1209}]},
             )" + says("このファイルは違う機種", "IDCANCEL") + "," + says(kLoadFailed) + "]",
         4, "the settings-file load"},
        // The clear is an attempt once its question is answered OK.
        {"an overlay read without its function, a failed clear, then one declined", overlays,
         R"([{"sheet": true, "do": [{"page": 117}, {"click": 1180}, {"click": 1061}, {"click": 1061}, {"ok": true}]},
             )" + says("関数のﾛｰﾄﾞに失敗しました。") + "," + says("すべて削除します") + "," +
             says("プリンタにアクセスできませんでした。") + "," +
             says("すべて削除します", "IDCANCEL") + "]",
         4, "the overlay read, the overlay clear"},
        {"a value refused on leaving a page", plain,
         R"([{"sheet": true, "do": [{"page": 117}, {"click": 1085}, {"page": 102}, {"cancel": true}]},
             )" + says("オーバーレイは登録されていません。") + "]",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_statuses", c.setup, c.script);
        ASSERT_EQ(run.status, c.status) << run.Explain();
        EXPECT_EQ(run.transcript.back(), json({{"event", "end"}, {"unused_steps", 0}})) << run.Explain();
        const std::string line = FailureLine(run.errors);
        if (c.status == 0) {
            EXPECT_EQ(line, "") << run.errors;
            continue;
        }
        // The line names the machine, a temporary one here, and comes before
        // the note that it goes with the run.
        const std::string head = std::string("qxui: failed at the last attempt: ") + c.failed + " (machine /";
        EXPECT_EQ(line.substr(0, head.size()), head) << run.errors;
        const std::string tail = "; transcript transcript.jsonl)";
        ASSERT_GT(line.size(), tail.size()) << run.errors;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << run.errors;
        EXPECT_LT(run.errors.find(line), run.errors.find("qxui: note: what this run stored")) << run.errors;
    }
}

}  // namespace
