// qxui as a program: the utility page's test print sends the driver folder's
// print files through the faked device library, as the report's calls show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxui_run.h"

namespace {

using nlohmann::json;

// Files in the setup's machine are keyed by full path, so a pattern file is found only when its
// name is joined to this folder exactly as the driver looks it up.
constexpr char kFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr char kDone[] = "テスト印字を実行しました。";
constexpr char kFailed[] = "テスト印字を実行できませんでした。";

// Builds the run's setup: the printer named Label, the machine's files, and the faked device
// library only when devlib is not null, so a null devlib leaves "fakes" out entirely and the run
// has no device library.
json MachineWith(const json& files, const json& devlib) {
    json setup = {{"printer", {{"name", "Label"}}}, {"machine", {{"files", files}}}};
    if (!devlib.is_null()) setup["fakes"] = {{"devlib", devlib}};
    return setup;
}

TEST(QxuiTestPrint, PatternsSentWholeCutOrNotAtAll) {
    // 70000 bytes is more than 65534, so this file is the one that gets cut; its first write must
    // carry exactly 65534 of them.
    const std::string big(70000, 'B');
    const json files = {{std::string(kFolder) + "QXTP101.prn", {{"hex", "1b41300d0a"}}},
                        {std::string(kFolder) + "QXTP102.prn", {{"text", big}}}};
    // The built-in fonts' file goes out whole; the barcodes' file is cut to
    // 65534 bytes and refused by the printer; the graphics' file is missing.
    const qxuitest::ProgramRun run = qxuitest::RunQxui(
        "qxui_testprint", MachineWith(files, json::parse(R"({"write": [{"answer": 1}, {"answer": 0}]})")), R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1183}, {"ok": true}]},
        {"dialog": 155, "do": [{"dump": true}, {"click": 1180}, {"click": 1192}, {"dump": true}, {"click": 1180},
                               {"click": 1193}, {"click": 1180}, {"click": 1209}]},
        {"messagebox": "テスト印字を実行しました。", "answer": "IDOK"},
        {"messagebox": "テスト印字を実行できませんでした。", "answer": "IDOK"},
        {"messagebox": "テスト印字を実行できませんでした。", "answer": "IDOK"}
    ])");
    // The last test print failed.
    ASSERT_EQ(run.status, 4) << run.Explain();
    // Keeps control 1190 from each dump in order: the first dump is taken as the dialog opens and
    // the second after the click on 1192, so lists[0] and lists[1] show the list's text before and
    // after that click, padded to eight items.
    std::vector<json> lists;
    for (const json& d : run.Events("dump"))
        for (const json& c : d["controls"])
            if (c["id"] == 1190) lists.push_back(c);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]["items"], json({"プリンタ内蔵フォントをテスト印字することが", "できます。",
                                       "ラベルサイズは、「P178 x W107 mm」を使用", "して下さい。", "", "", "", ""}));
    EXPECT_FALSE(lists[0]["enabled"]);
    EXPECT_EQ(lists[1]["items"], json({"バーコードをテスト印字することができます。",
                                       "ラベルサイズは、「P178 x W107 mm」を使用", "して下さい。", "  ", "", "", "", ""}));

    // One box per click on 1180: the first write is answered 1 and reported done, the second is
    // answered 0 and fails, and the third finds no file and fails without any call.
    const std::vector<json> boxes = run.Events("messagebox");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]["text"], kDone);
    EXPECT_EQ(boxes[0]["icon"], "information");
    EXPECT_EQ(boxes[0]["caption"], "テスト印字");
    EXPECT_EQ(boxes[1]["text"], kFailed);
    EXPECT_EQ(boxes[1]["icon"], "hand");
    EXPECT_EQ(boxes[2]["text"], kFailed);

    // The write answers [1, 0] are used one per call in order; only two calls are recorded, so a
    // missing pattern file makes no call at all.
    const json& calls = run.report["calls"]["devlib"];
    ASSERT_EQ(calls.size(), 2u);
    // count is the file's length in bytes: the ten hex digits of the pattern are 5 bytes.
    EXPECT_EQ(calls[0], json({{"fn", "RtlWritePrinterExW"}, {"printer", "Label"}, {"document", "Test Print"},
                              {"count", 5}, {"data", "1b41300d0a"}, {"answer", 1}}));
    EXPECT_EQ(calls[1]["count"], 65534);
    // Starts as 2 × 65534 '4' characters; setting each odd index to '2' gives 65534 pairs of "42".
    std::string first(2 * 65534, '4');  // 65534 bytes 0x42 ('B') as hex
    for (size_t i = 1; i < first.size(); i += 2) first[i] = '2';
    EXPECT_EQ(calls[1]["data"], first);
    EXPECT_EQ(calls[1]["answer"], 0);
}

TEST(QxuiTestPrint, WithoutTheLibraryOrItsFunction) {
    const json files = {{std::string(kFolder) + "QXTP101.prn", {{"hex", "00"}}}};
    struct Case {
        const char* what;
        json devlib;
        const char* box;
    };
    const Case cases[] = {
        {"no library", json(), "Load Library Error!!"},
        {"no function", json::parse(R"({"missing": ["RtlWritePrinterExW"]})"), "GetProcAddress Error!!"},
    };
    for (const Case& c : cases) {
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_testprint_lib", MachineWith(files, c.devlib), R"([
            {"sheet": true, "do": [{"page": 102}, {"click": 1183}, {"ok": true}]},
            {"dialog": 155, "do": [{"click": 1180}, {"click": 1209}]},
            {"messagebox": "Error!!", "answer": "IDOK"},
            {"messagebox": "テスト印字を実行できませんでした。", "answer": "IDOK"}
        ])");
        // Status 4 even though no call reached the library: the failed test print is still the
        // last attempt.
        ASSERT_EQ(run.status, 4) << c.what << run.Explain();
        const std::vector<json> boxes = run.Events("messagebox");
        ASSERT_EQ(boxes.size(), 2u) << c.what;
        EXPECT_EQ(boxes[0]["text"], c.box) << c.what;
        // The library errors carry an English caption and no icon, unlike the done and failed
        // boxes of the other test.
        EXPECT_EQ(boxes[0]["caption"], "Test Print") << c.what;
        EXPECT_EQ(boxes[0]["icon"], "none") << c.what;
        // With no library or no function, nothing is written, so the call list is empty.
        EXPECT_EQ(run.report["calls"]["devlib"], json::array()) << c.what;
    }
}

}  // namespace
