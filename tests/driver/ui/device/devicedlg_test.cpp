// The device dialogs and the overlay buttons, run from UI scripts against the
// faked device-communication library; what they changed is read back from
// the stored block, the transcript and the library's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/common/dlfont.h"
#include "fakes/devlib/devlib.h"
#include "platform/core/text.h"
#include "tests/driver/ui/support/page_script.h"

namespace {

using drvuitest::PageScriptTest;
using drvuitest::SheetRun;
using nlohmann::json;

// The notice shown after a failed read from the printer; several tests expect it as their last
// message box.
constexpr char kReadFailed[] = "プリンタから情報を取得できませんでした。";

// TearDown uninstalls the fake library before the base tear-down, so a script installed in one
// test cannot answer calls in the next.
class DeviceDialogTest : public PageScriptTest {
protected:
    void TearDown() override {
        qx::fakes::devlib::Uninstall();
        PageScriptTest::TearDown();
    }
    // The controls of every dump, in order.
    static std::vector<json> Dumps(const SheetRun& run) { return run.Events("dump"); }
    // The first control in a dump with this id, or an empty json when the dump has none.
    static json ControlIn(const json& dump, int id) {
        for (const json& c : dump["controls"])
            if (c["id"] == id) return c;
        return {};
    }
    // The texts of all message boxes, in the order they were shown.
    static std::vector<std::string> BoxTexts(const SheetRun& run) {
        std::vector<std::string> texts;
        for (const json& e : run.Events("messagebox")) texts.push_back(e["text"]);
        return texts;
    }
};

// The fake itself: what the dialogs' tests rely on.
TEST_F(DeviceDialogTest, LibraryFakeChecksSizesAndRepeatsItsLastAnswer) {
    // Mode calls are queued to answer first with reply "03" and then with answer 0. The firmware
    // text is longer than the field it is copied into.
    qx::fakes::devlib::Install(json::parse(R"({"mode": [{"reply": "03"}, {"answer": 0}],
        "version": [{"firmware": "版数ＡＢＣＤＥＦＧＨＩ", "font": "F2.0"}]})"));
    HMODULE library = LoadLibraryW(u"C:\\Windows\\System32\\QX4Lib.dll");
    ASSERT_NE(library, nullptr);
    using Read = INT(const WCHAR*, BYTE*, DWORD, DWORD*, DWORD*);
    auto* mode = qx::core::ProcAs<Read>(GetProcAddress(library, "RtlGetModeComW"));
    auto* version = qx::core::ProcAs<Read>(GetProcAddress(library, "RtlGetVersionComW"));
    BYTE reply[50];
    DWORD value = 0;
    // Each call fills reply with 0xEE first, so any byte the fake does not write keeps that value.
    // size is the buffer size, and sizeIn is the value passed in through the pointer.
    auto call = [&](Read* fn, DWORD size, DWORD sizeIn) {
        std::memset(reply, 0xEE, sizeof reply);
        return fn(u"Label", reply, size, &sizeIn, &value);
    };
    // A size of 29, or a sizeIn of 50 against a size of 30, is refused with 0. The first queued
    // entry is still there for the third call, which answers 1 and writes only the one byte 3.
    EXPECT_EQ(call(mode, 29, 29), 0);
    EXPECT_EQ(call(mode, 30, 50), 0);
    EXPECT_EQ(reply[0], 0xEE);  // nothing written
    EXPECT_EQ(call(mode, 30, 30), 1);
    EXPECT_EQ(reply[0], 3);
    EXPECT_EQ(reply[1], 0xEE);
    EXPECT_EQ(call(mode, 30, 30), 0);
    EXPECT_EQ(call(mode, 30, 30), 0);  // the last answer repeats
    // 22 bytes of firmware text cut to 20 at a character boundary, unterminated.
    EXPECT_EQ(call(version, 50, 50), 1);
    // The firmware field takes 20 bytes and the font text follows it, 24 bytes in all. Byte 30
    // keeps its prefill, so nothing is written from there on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 24), qx::core::ToAnsi(u"版数ＡＢＣＤＥＦＧＨ") + "F2.0");
    EXPECT_EQ(reply[30], 0xEE);
    FreeLibrary(library);
    // Refused calls are logged too, so there are six entries for the six calls. log[2] shows the
    // 0xEE fill as the fake saw it before writing.
    const auto log = qx::fakes::devlib::Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0]["badSize"], true);
    EXPECT_EQ(log[1]["sizeIn"], 50);
    EXPECT_EQ(log[2]["prefill"], "ee");
}

// The stored block starts with density 203 and mechanism 0; the fake then answers seven mode
// reads.
TEST_F(DeviceDialogTest, ModeReadMapsMechanismCodesAndTellsWhatChanged) {
    image.prn.HeadDensity = 203;
    image.prn.Mecha = 0;
    StorePrinterBlock();
    // Codes 0 .. 5 in turn, then a failed read.
    qx::fakes::devlib::Install(json::parse(R"({"mode": [{"reply": "00"}, {"reply": "01"}, {"reply": "02"},
        {"reply": "03"}, {"reply": "04"}, {"reply": "05"}, {"answer": 0, "reply": "01"}]})"));
    const char* resolution = "解像度が変更されました。";
    const char* mechanism = "機種が変更されました。";
    // Clicking 1184 on page 102 opens dialog 122. Each of its seven 1180 clicks runs one mode read
    // and is followed by a dump, and 1209 closes it. Read 0 changes only the density (203 to 305),
    // giving one resolution notice; codes 1 to 4 each change Mecha, giving four mechanism notices;
    // code 5 changes nothing, and the failed read gives the failure notice.
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1184}, {"ok": true}]},
        {"dialog": 122, "do": [{"dump": true},
            {"click": 1180}, {"dump": true}, {"click": 1180}, {"dump": true}, {"click": 1180}, {"dump": true},
            {"click": 1180}, {"dump": true}, {"click": 1180}, {"dump": true}, {"click": 1180}, {"dump": true},
            {"click": 1180}, {"dump": true}, {"click": 1209}]},
        {"messagebox": "解像度が変更されました。", "answer": "IDOK"},
        {"messagebox": "機種が変更されました。", "answer": "IDOK"},
        {"messagebox": "機種が変更されました。", "answer": "IDOK"},
        {"messagebox": "機種が変更されました。", "answer": "IDOK"},
        {"messagebox": "機種が変更されました。", "answer": "IDOK"},
        {"messagebox": "プリンタから情報を取得できませんでした。", "answer": "IDOK"}
    ])");
    EXPECT_EQ(run.result, CPSUI_OK);
    std::vector<json> dumps;
    for (const json& d : Dumps(run))
        if (d["dialog"] == 122) dumps.push_back(d);
    // One dump before the reads and one after each of the seven.
    ASSERT_EQ(dumps.size(), 8u);
    // Before the reads: the stored mechanism, and no name for a density the table lacks.
    EXPECT_EQ(ControlIn(dumps[0], 1035)["items"], json({"連続", "ティアオフ", "カッタ", "ハクリ", "ノンセパ"}));
    EXPECT_EQ(ControlIn(dumps[0], 1050)["text"], "");
    EXPECT_FALSE(ControlIn(dumps[0], 1050)["enabled"]);
    // Codes 0, 1, 2, 3, 4 give Mecha 0, 1, 3, 2, 4; code 5 and the failed read keep 4.
    const int rows[] = {0, 1, 3, 2, 4, 4, 4};
    // dumps[i + 1] is the dump taken just after read i.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ControlIn(dumps[i + 1], 1035)["selection"], rows[i]) << "read " << i;
    // After the first read the density field names the 305 that the read set.
    EXPECT_EQ(ControlIn(dumps[1], 1050)["text"], "305dpi( 12本/mm)");

    const std::vector<json> boxes = run.Events("messagebox");
    ASSERT_EQ(boxes.size(), 6u);
    // The resolution notice and its follow-up text arrive as one box with the exclamation icon and
    // the dialog's caption.
    EXPECT_EQ(boxes[0]["text"],
              std::string(resolution) +
                  "設定されたデータが現在の\n解像度で不正な値になる可能性があります。\n特に以下のデータについて、現在の解像度で\n"
                  "正当なデータかどうかを確認してください。\n\t・用紙サイズ\n\t・フォントサイズ");
    EXPECT_EQ(boxes[0]["icon"], "exclamation");
    EXPECT_EQ(boxes[0]["caption"], "デバイスの設定");
    EXPECT_EQ(boxes[1]["text"],
              std::string(mechanism) +
                  "設定されたデータが現在の\n機種では不正な値になる可能性があります。\n特に以下のデータについて現在の機種で、\n"
                  "正当なデータかどうかを確認してください。\n\t・動作モード\n");
    // Only the failure notice uses the hand icon.
    EXPECT_EQ(boxes[5]["text"], kReadFailed);
    EXPECT_EQ(boxes[5]["icon"], "hand");

    // One entry per read. The dialog passes a 30-byte buffer with sizeIn 30 and fills it with 0xFF
    // before the call.
    const auto log = qx::fakes::devlib::Log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], json({{"fn", "RtlGetModeComW"}, {"printer", "Label"}, {"size", 30}, {"sizeIn", 30},
                            {"prefill", "ff"}, {"answer", 1}}));
    // The sheet stored what the reads set.
    PRINTEREXTRA stored = StoredBlock();
    EXPECT_EQ(stored.HeadDensity, 305);
    EXPECT_EQ(stored.Mecha, 4);
}

TEST_F(DeviceDialogTest, MechanismChosenByHandAndVersionsRead) {
    StorePrinterBlock();
    // Texts that fill their fields exactly, followed by bytes no field holds.
    const std::string reply = qx::core::ToHex("ABCDEFGHIJKLMNOPQRST0123456789XXXXXXXXXXXXXXXXXXXX", 50);
    qx::fakes::devlib::Install({{"version", {{{"reply", reply}}, {{"answer", 0}}}}});
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1184}, {"ok": true}]},
        {"dialog": 122, "do": [{"select": [1035, 2]}, {"click": 1181}, {"dump": true}, {"click": 1181}, {"click": 1209}]},
        {"messagebox": "プリンタから情報を取得できませんでした。", "answer": "IDOK"}
    ])");
    // The last dump comes after the first, successful version read. The second read, queued to
    // fail, only adds the failure notice.
    json dump = Dumps(run).back();
    EXPECT_EQ(ControlIn(dump, 1186)["text"], "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(ControlIn(dump, 1184)["text"], "0123456789");
    // Two entries, one for each version read. This read's buffer is prefilled with 00, not the
    // 0xFF used by the mode read.
    const auto log = qx::fakes::devlib::Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["size"], 50);
    EXPECT_EQ(log[0]["sizeIn"], 50);
    EXPECT_EQ(log[0]["prefill"], "00");
    // No mode read ran (1180 was never clicked), so the stored mechanism comes only from the hand
    // selection.
    EXPECT_EQ(StoredBlock().Mecha, 2);  // "カッタ"
}

// Each case clicks the version read and then the mode read. A script's message box entry matches
// part of the text, so "Error!" answers both error texts.
TEST_F(DeviceDialogTest, WithoutTheLibraryOrItsFunctions) {
    struct Case {
        const char* what;
        json script;  // null: no library at all
        const char* box;  // the library's own box before the failure notice
    };
    const Case cases[] = {
        {"no library", json(), "LoadLibrary Error!"},
        {"library not loadable", {{"present", false}}, "LoadLibrary Error!"},
        {"no mode function", {{"missing", {"RtlGetModeComW", "RtlGetVersionComW"}}}, "GetProcAddress Error!"},
    };
    for (const Case& c : cases) {
        // A null script installs nothing, so the library is absent.
        if (!c.script.is_null()) qx::fakes::devlib::Install(c.script);
        // The version read says nothing without its function.
        SheetRun run = Run(R"([
            {"sheet": true, "do": [{"page": 102}, {"click": 1184}, {"ok": true}]},
            {"dialog": 122, "do": [{"click": 1181}, {"click": 1180}, {"click": 1209}]},
            {"messagebox": "Error!", "answer": "IDOK"},
            {"messagebox": "プリンタから情報を取得できませんでした。", "answer": "IDOK"}
        ])");
        // Only two boxes appear: the mode read's library error and the failure notice, as the
        // version read shows none.
        const std::vector<json> boxes = run.Events("messagebox");
        ASSERT_EQ(boxes.size(), 2u) << c.what;
        EXPECT_EQ(boxes[0]["text"], c.box) << c.what;
        EXPECT_EQ(boxes[0]["caption"], "DeviceDlgFunc") << c.what;
        EXPECT_EQ(boxes[0]["icon"], "none") << c.what;
        // Uninstalled per case so that the next case starts without this case's script.
        qx::fakes::devlib::Uninstall();
    }
}

// The overlay list stops at key 00, at a key above OverlayMax, or at a key that is not two digits.
// A failed call shows a notice and leaves the old list on screen.
TEST_F(DeviceDialogTest, OverlayReplies) {
    struct Case {
        const char* what;
        SHORT overlayMax;
        json reply;
        std::vector<std::string> listed;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"two stored, then key 00 ends the list", 99,
         json::parse(R"({"entries": [["01", "ABC"], ["02", "ﾃｽﾄ"], ["00", "X"], ["03", "Y"]]})"), {"01:ABC", "02:ﾃｽﾄ"},
         nullptr},
        {"OverlayMax 1 takes one", 1, json::parse(R"({"entries": [["01", "A"], ["02", "B"]]})"), {"01:A"}, nullptr},
        {"a key beyond OverlayMax ends the list", 5, json::parse(R"({"entries": [["01", "A"], ["06", "B"]]})"),
         {"01:A"}, nullptr},
        {"a key of other than two digits ends the list", 99, json::parse(R"({"entries": [["1 ", "A"], ["02", "B"]]})"),
         {}, nullptr},
        // Full comments are read within their 16 bytes, not into the next key.
        {"16-byte comments", 99, json::parse(R"({"entries": [["01", "0123456789ABCDEF"], ["02", "漢字漢字漢字漢字"]]})"),
         {"01:0123456789ABCDEF", "02:漢字漢字漢字漢字"}, nullptr},
        {"failed call", 99, json::parse(R"({"answer": 0, "entries": [["01", "A"]]})"), {},
         "オーバーレイ登録情報をプリンタから取得することができませんでした。"},
    };
    for (const Case& c : cases) {
        // Each case stores one overlay, key 1 with comment "OLD", so a failed read can be told
        // from a successful one.
        image.prn.OverlayMax = c.overlayMax;
        image.prn.OverlayNum = 1;
        image.prn.Overlays[0].Key = 1;
        std::memcpy(image.prn.Overlays[0].Comment, u"OLD", 6);
        StorePrinterBlock();
        qx::fakes::devlib::Install({{"overlays", {c.reply}}});
        // Page 117, then 1180 reads the overlays, then a dump and OK. The message box entry is
        // appended only when a notice is expected.
        std::string script = R"([{"sheet": true, "do": [{"page": 117}, {"click": 1180}, {"dump": true}, {"ok": true}]})";
        if (c.message) script += std::string(R"(, {"messagebox": ")") + c.message + R"(", "answer": "IDOK"})";
        SheetRun run = Run((script + "]").c_str());
        EXPECT_EQ(BoxTexts(run), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
        PRINTEREXTRA stored = StoredBlock();
        // The stored count equals the listed count. So the failed call stores 0 even though the
        // list control still shows "01:OLD".
        ASSERT_EQ(stored.OverlayNum, static_cast<SHORT>(c.listed.size())) << c.what;
        if (c.message == nullptr) EXPECT_EQ(run.Control(1112)["items"], json(c.listed)) << c.what;
        else EXPECT_EQ(run.Control(1112)["items"], json({"01:OLD"})) << c.what;  // refilled only on success
        // Every overlay read is prefilled with 00.
        EXPECT_EQ(qx::fakes::devlib::Log().at(0)["prefill"], "00") << c.what;
        qx::fakes::devlib::Uninstall();
    }
}

// After the failed read, 1085 and a move to page 102 bring the failure notice, matched by its
// opening words, and then a second notice.
TEST_F(DeviceDialogTest, AFailedOverlayReadLeavesNoneToPrintWith) {
    image.prn.OverlayNum = 1;
    image.prn.Overlays[0].Key = 1;
    StorePrinterBlock();
    qx::fakes::devlib::Install({{"overlays", {{{"answer", 0}}}}});
    SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 117}, {"click": 1180}, {"click": 1085}, {"page": 102},
                                                  {"cancel": true}]},
        {"messagebox": "オーバーレイ登録情報を", "answer": "IDOK"},
        {"messagebox": "オーバーレイは登録されていません。", "answer": "IDOK"}])");
    // The second page event, the move to page 102, is refused.
    EXPECT_TRUE(run.Events("page")[1].contains("refused"));
}

// 1061 first asks a question with OK and Cancel. Only on OK is the clear function called, and its
// result or the library failure decides the next box.
TEST_F(DeviceDialogTest, ClearingThePrintersOverlays) {
    struct Case {
        const char* what;
        json script;
        const char* answer;                // to the question
        std::vector<std::string> boxes;    // after the question
        bool cleared;
    };
    const char* done = "ｵｰﾊﾞｰﾚｲﾃﾞｰﾀを削除しました。";
    const Case cases[] = {
        {"deleted", {{"clear", {{{"answer", 1}}}}}, "IDOK", {done}, true},
        {"question cancelled", {{"clear", {{{"answer", 1}}}}}, "IDCANCEL", {}, false},
        {"printer refused", {{"clear", {{{"answer", 0}}}}}, "IDOK", {"プリンタにアクセスできませんでした。"}, false},
        {"no library", {{"present", false}}, "IDOK", {"QX4Lib.dllのﾛｰﾄﾞに失敗しました。"}, false},
        {"no function", {{"missing", {"RtlSetOverlayClearComW"}}}, "IDOK", {"関数のﾛｰﾄﾞに失敗しました。"}, false},
    };
    for (const Case& c : cases) {
        image.prn.OverlayNum = 1;
        image.prn.Overlays[0].Key = 1;
        StorePrinterBlock();
        qx::fakes::devlib::Install(c.script);
        json script = json::parse(R"([{"sheet": true, "do": [{"page": 117}, {"click": 1061}, {"dump": true}, {"ok": true}]},
                                      {"messagebox": "すべて削除します。", "answer": "IDOK"}])");
        // The answer to the question is set per case, and one entry is appended for each box
        // expected after it.
        script[1]["answer"] = c.answer;
        for (const std::string& box : c.boxes) script.push_back({{"messagebox", box}, {"answer", "IDOK"}});
        SheetRun run = Run(script.dump().c_str());
        std::vector<json> boxes = run.Events("messagebox");
        // The question box plus the boxes listed for the case.
        ASSERT_EQ(boxes.size(), c.boxes.size() + 1) << c.what;
        EXPECT_EQ(boxes[0]["icon"], "exclamation") << c.what;
        EXPECT_EQ(boxes[0]["buttons"], "OKCANCEL") << c.what;
        for (size_t i = 1; i < boxes.size(); ++i) {
            // Success shows the information icon; every failure, including a missing library or
            // function, shows the hand icon.
            EXPECT_EQ(boxes[i]["icon"], c.cleared ? "information" : "hand") << c.what;
            EXPECT_EQ(boxes[i]["caption"], "拡張処理設定") << c.what;
        }
        // Only a completed clear stores 0 and empties the list; a cancelled question or any
        // failure keeps the one overlay.
        EXPECT_EQ(StoredBlock().OverlayNum, c.cleared ? 0 : 1) << c.what;
        EXPECT_EQ(run.Control(1112)["items"].size(), c.cleared ? 0u : 1u) << c.what;
        qx::fakes::devlib::Uninstall();
    }
}

TEST_F(DeviceDialogTest, DownloadFontListsFromPrinterData) {
    StorePrinterBlock();
    auto font = [&](int n, WORD logo, const char* name) {
        DLFONTDATA data{};
        data.LogoFont = logo;
        std::memcpy(data.FontName, name, std::min(std::strlen(name), sizeof data.FontName));
        // The 'Z' bytes come right after the 32-byte name, so seeing the full name without any Z
        // shows that the read stops at the field's end.
        std::memset(data.Reserved1, 'Z', sizeof data.Reserved1);  // bytes after the name's 32
        std::u16string value = u"FONT" + qx::core::FromUtf8(std::to_string(n)) + u"_DATA";
        SetData(value.c_str(), &data, sizeof data);
    };
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 bytes, no terminator
    font(1, 0, "Plain");
    font(2, 1, "Logo");
    font(3, 0, full.c_str());
    font(5, 0, "After the gap");  // font 4 is missing: the list ends there
    const char* script = R"([{"sheet": true, "do": [{"page": 102}, {"click": 1181}, {"cancel": true}]},
                             {"dialog": 154, "do": [{"dump": true}, {"click": 1209}]}])";
    struct Case {
        WORD count;
        json downloads;
        json logos;
    };
    // A count of 5 lists fonts 1 to 3, because the missing font 4 ends the list. LogoFont 1 puts a
    // font in the logo list (1186) and 0 in the download list (1184). A count of 0 lists nothing,
    // even though the values are stored.
    const Case cases[] = {
        {5, {"Plain", full}, {"Logo"}},
        {0, json::array(), json::array()},
    };
    for (const Case& c : cases) {
        // FONT_NUM is three WORDs, and the count is the middle one.
        const WORD count[3] = {0, c.count, 0};
        SetData(u"FONT_NUM", count, sizeof count);
        SheetRun run = Run(script);
        EXPECT_EQ(run.Control(1184)["items"], c.downloads);
        EXPECT_EQ(run.Control(1186)["items"], c.logos);
    }
}

// With DM_NOPERMISSION, the mechanism, density and both read buttons are disabled, and only the
// closing control 1209 stays enabled.
TEST_F(DeviceDialogTest, WithoutPermissionTheDeviceDialogOnlyShows) {
    StorePrinterBlock();
    SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 102}, {"click": 1184}, {"cancel": true}]},
                           {"dialog": 122, "do": [{"dump": true}, {"click": 1209}]}])",
                       DM_USER_DEFAULT | DM_PROMPT | DM_COPY | DM_NOPERMISSION);
    for (int id : {1035, 1050, 1180, 1181}) EXPECT_FALSE(run.Control(id)["enabled"]) << id;
    EXPECT_TRUE(run.Control(1209)["enabled"]);
}

}  // namespace
