// The paper page and the paper registration dialogs run from UI scripts:
// registering, editing, deleting and taking over papers, and the limit
// messages of the registration dialog; what reaches "Private DevMode" and the
// devmode.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "driver/common/papers.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/paper/paperregister.h"
#include "platform/testkit/text.h"
#include "tests/driver/ui/support/page_script.h"

namespace {

using drvuitest::PageScriptTest;
using drvuitest::SheetRun;
using nlohmann::json;

std::u16string Name(const PAPERINFO& p) { return std::u16string(p.PaperName, std::u16string_view(p.PaperName).size()); }

// The sizes of a paper in the order of the record.
std::vector<SHORT> Sizes(const PAPERINFO& p) {
    return {p.PaperKind,     p.Thickness,    p.LabelWidth,     p.LabelHeight,     p.GapSize, p.Unit,
            p.PrintableLeft, p.PrintableTop, p.PrintableWidth, p.PrintableHeight, p.Yoshi,   p.UserDef};
}

// A registration through dialog 114 from the paper page's button 1046: the
// name, "inch" 1058 when asked, the texts typed into edits, OK. With a
// message the dialog must show it; it is answered and the dialog cancelled.
// The sheet then ends with `sheetEnd` ("ok" or "cancel").
json RegisterScript(const std::string& unit, const std::vector<std::pair<int, std::string>>& typed,
                    const std::string& message, const char* sheetEnd) {
    json actions = {{{"replace", {1115, "限界"}}}};
    if (unit == "inch") actions.push_back({{"click", 1058}});
    for (const auto& [control, text] : typed) actions.push_back({{"replace", {control, text}}});
    actions.push_back({{"ok", true}});
    json script = {{{"sheet", true}, {"do", {{{"page", 111}}, {{"click", 1046}}, {{sheetEnd, true}}}}},
                   {{"dialog", 114}, {"do", actions}}};
    if (!message.empty()) {
        script.push_back({{"messagebox", message}, {"answer", "IDOK"}});
        script[1]["do"].push_back({{"cancel", true}});
    }
    return script;
}

TEST_F(PageScriptTest, RegisteringPapersInMillimetresAndInches) {
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 111}, {"click": 1046}, {"click": 1046}, {"dump": true}, {"ok": true}]},
        {"dialog": 114, "do": [{"replace": [1115, "新しい用紙"]}, {"ok": true}]},
        {"dialog": 114, "do": [{"replace": [1115, "インチの用紙"]}, {"click": 1058}, {"click": 2502}, {"ok": true}]}
    ])");
    EXPECT_EQ(run.result, CPSUI_OK);
    PRINTEREXTRA prn = StoredBlock();
    ASSERT_EQ(prn.PaperNum, 4);
    EXPECT_EQ(Name(prn.Papers[2]), u"新しい用紙");
    // The new paper's defaults: 107.0 x 200.0 mm, gap 3.0, printable 104.0 x 200.0, density A, level 3.
    EXPECT_EQ(Sizes(prn.Papers[2]), (std::vector<SHORT>{0, 3, 1070, 2000, 30, 0, 0, 0, 1040, 2000, 0, 1}));
    // The same in 0.001 inch: (v * 1000 + 127) / 254.
    EXPECT_EQ(Name(prn.Papers[3]), u"インチの用紙");
    EXPECT_EQ(Sizes(prn.Papers[3]), (std::vector<SHORT>{0, 3, 4213, 7874, 118, 1, 0, 0, 4094, 7874, 1, 1}));
    EXPECT_EQ(run.Control(1005)["items"].size(), 5u);
    EXPECT_EQ(run.Control(1005)["items"][4], "フリーサイズ");
}

TEST_F(PageScriptTest, EditingDeletingAndTheFreeSize) {
    image.prn.PaperNum = 3;
    image.prn.Papers[2] = DefaultPaperTable[0];
    std::memcpy(image.prn.Papers[2].PaperName, u"自分の用紙", 12);
    image.prn.Papers[2].UserDef = 1;
    image.dev.ext.PaperID = PAPERID_BASE + 2;
    StorePrinterBlock();
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 111}, {"select": [1005, 0]}, {"click": 1049}, {"click": 1047},
                               {"select": [1005, 2]}, {"click": 1047}, {"click": 1051}, {"dump": true}, {"ok": true}]},
        {"dialog": 114, "do": [{"dump": true}, {"replace": [1053, "70.0"]}, {"ok": true}]},
        {"messagebox": "ドライバ固定の用紙です", "answer": "IDOK"},
        {"messagebox": "自分の用紙 を削除します。", "answer": "IDOK"},
        {"dialog": 114, "do": [{"dump": true}, {"click": 3}, {"ok": true}]},
        {"dialog": 121, "do": [{"dump": true}, {"select": [1113, 1]}, {"ok": true}]}
    ])", DM_USER_DEFAULT | DM_PROMPT | DM_COPY, true);
    EXPECT_EQ(run.result, CPSUI_OK);
    auto dialogs = run.Events("dialog");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0]["title"], "用紙編集");
    EXPECT_EQ(dialogs[1]["title"], "フリーサイズ用紙編集");
    auto dumps = run.Events("dump");
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[0]["controls"][1]["text"], "標準ラベル１ 63 x 58 mm");  // the edited paper's name
    EXPECT_EQ(dumps[1]["controls"][1]["enabled"], false);                // no name for the free size
    EXPECT_EQ(dumps[2]["controls"][0]["items"], json({"標準ラベル１ 63 x 58 mm", "標準ラベル２ 107 x 200 mm"}));
    // After the deletion the free size is selected: the deleted paper was the last.
    EXPECT_EQ(dumps[3]["controls"][1]["selection"], 2);

    PRINTEREXTRA prn = StoredBlock();
    ASSERT_EQ(prn.PaperNum, 2);
    EXPECT_EQ(prn.Papers[0].LabelWidth, 700);
    EXPECT_EQ(Name(prn.Papers[0]), u"標準ラベル１ 63 x 58 mm");
    EXPECT_EQ(prn.Papers[2].LabelWidth, 0);  // the freed slot is cleared
    EXPECT_EQ(run.out.ext.PaperID, PAPERID_FREE);
    // The free size took over the second paper's sizes.
    EXPECT_EQ(run.out.ext.FreePaper.LabelWidth, 1070);
    EXPECT_EQ(run.out.ext.FreePaper.LabelHeight, 2000);
}

TEST_F(PageScriptTest, PaperIdsThatNameNoListedPaperSelectTheFreeSize) {
    for (SHORT id : {SHORT(PAPERID_BASE + 2), SHORT(PAPERID_BASE + 3), SHORT(300), SHORT(0), SHORT(PAPERID_FREE)}) {
        image.dev.ext.PaperID = id;
        StorePrinterBlock();
        SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 111}, {"dump": true}, {"ok": true}]}])");
        EXPECT_EQ(run.Control(1005)["selection"], 2) << id;
        EXPECT_EQ(run.out.ext.PaperID, PAPERID_FREE) << id;
    }
}

TEST_F(PageScriptTest, RegistrationLimitMessages) {
    struct Case {
        const char* unit;  // "mm" or "inch"
        int control;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"mm", 1053, "10.0", "ラベルサイズの幅は、 25.0 ㎜ 以上にして下さい。"},
        {"inch", 1053, "0.5", "ラベルサイズの幅は、 0.984 inch 以上にして下さい。"},
        {"mm", 1053, "120.0", "ラベルサイズの幅は、 118.0 ㎜ 以下にして下さい。"},
        {"inch", 1053, "5", "ラベルサイズの幅は、 4.646 inch 以下にして下さい。"},
        {"mm", 1080, "10.0", "ラベルサイズの長さは、 15.0 ㎜ 以上にして下さい。"},
        {"inch", 1080, "9", "ラベルサイズの長さは、 8.110 inch 以下にして下さい。"},
        {"mm", 1054, "9.0", "ギャップのサイズは、 8.0 ㎜ 以下にして下さい。"},
        {"inch", 1054, "0.5", "ギャップのサイズは、 0.315 inch 以下にして下さい。"},
        {"mm", 1056, "200.0", "印字可能領域\nラベル左端の値が正しくありません。"},
        {"mm", 1067, "300.0", "印字可能領域\nラベル上端の値が正しくありません。"},
        {"mm", 1070, "10.0", "印字可能領域\nラベル幅の値が正しくありません。"},
        {"inch", 1073, "0.1", "印字可能領域\nラベル高さの値が正しくありません。"},
        {"mm", 1070, "104.0", ""},  // inside every limit: stored
    };
    for (const Case& c : cases) {
        SheetRun run = Run(RegisterScript(c.unit, {{c.control, c.typed}}, c.message, "cancel").dump().c_str());
        auto boxes = run.Events("messagebox");
        ASSERT_EQ(boxes.size(), *c.message ? 1u : 0u) << c.typed;
        if (!*c.message) continue;
        EXPECT_EQ(boxes[0]["text"], c.message);
        EXPECT_EQ(boxes[0]["caption"], "用紙登録");
        EXPECT_EQ(boxes[0]["icon"], "exclamation");
    }
}

// The printable area is compared with the label in the paper's own unit: a
// printable area that fills the label exactly is stored (also where each
// size rounded to 0.1 mm would add up past the label), one unit more is
// refused with the side's message.
TEST_F(PageScriptTest, APrintableAreaThatFillsTheLabelExactlyIsStored) {
    const char* wide = "用紙幅の設定が間違っています。\n《印字可能領域のラベル左端と幅を加算した値がラベル幅より\n大きいです。》";
    const char* tall = "用紙長さの設定が間違っています。\n《印字可能領域のラベル上端と長さを加算した値がラベル長さより大きいです。》";
    struct Case {
        const char* unit;  // "mm" or "inch"
        // Typed into the label width, left edge, printable width, label
        // length, top edge and printable length.
        const char* typed[6];
        std::vector<SHORT> stored;  // the same in the record's unit
        const char* message;        // empty: stored
    };
    const Case cases[] = {
        {"mm", {"63.0", "3.0", "60.0", "58.0", "3.0", "55.0"}, {630, 30, 600, 580, 30, 550}, ""},
        // 0.985 inch is 25.0 mm, 0.002 inch 0.1 mm and 0.983 inch 25.0 mm.
        {"inch", {"0.985", "0.002", "0.983", "2.001", "0.002", "1.999"}, {985, 2, 983, 2001, 2, 1999}, ""},
        {"inch", {"0.990", "0.002", "0.988", "2.005", "0.002", "2.003"}, {990, 2, 988, 2005, 2, 2003}, ""},
        {"inch", {"0.985", "0.002", "0.984", "2.001", "0.002", "1.999"}, {}, wide},
        {"inch", {"0.985", "0.002", "0.983", "2.001", "0.002", "2.000"}, {}, tall},
        {"mm", {"63.0", "3.0", "60.0", "58.0", "3.1", "55.0"}, {}, tall},
    };
    const int edits[6] = {1053, 1056, 1070, 1080, 1067, 1073};
    StorePrinterBlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.typed[0] + " " + c.typed[2] + " " + c.typed[5]);
        std::vector<std::pair<int, std::string>> typed;
        for (int i = 0; i < 6; ++i) typed.emplace_back(edits[i], c.typed[i]);
        SheetRun run = Run(RegisterScript(c.unit, typed, c.message, "ok").dump().c_str());
        auto boxes = run.Events("messagebox");
        PRINTEREXTRA prn = StoredBlock();
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0]["text"], c.message);
            EXPECT_EQ(prn.PaperNum, 2);
            continue;
        }
        ASSERT_EQ(boxes.size(), 0u);
        ASSERT_EQ(prn.PaperNum, 3);
        const PAPERINFO& p = prn.Papers[2];
        EXPECT_EQ(p.Unit, std::string(c.unit) == "inch" ? UNIT_INCH : UNIT_MM);
        EXPECT_EQ((std::vector<SHORT>{p.LabelWidth, p.PrintableLeft, p.PrintableWidth, p.LabelHeight, p.PrintableTop,
                                      p.PrintableHeight}),
                  c.stored);
        StorePrinterBlock();  // the next case starts from the two papers again
    }
}

TEST_F(PageScriptTest, PaperNamesAreChecked) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"　 ", "用紙名を入力してください。"},
        {"フリーサイズ", "既に同一の用紙名が登録されています。"},
        {"標準ラベル２ 107 x 200 mm", "既に同一の用紙名が登録されています。"},
        {"가", "不正な文字が使用されています。"},
        {"¥100", "不正な文字が使用されています。"},  // comes back from code page 932 as a backslash
        {"あいうえおかきくけこあいうえおかきくけこあいうえおかきくけこあい", "文字数が多すぎます。"},  // 64 bytes
        {"あいうえおかきくけこあいうえおかきくけこあいうえおかきくけこあ", ""},             // 62 bytes
    };
    for (const Case& c : cases) {
        json dialog = {{"dialog", 114}, {"do", {{{"replace", {1115, c.name}}}, {{"ok", true}}}}};
        json script = {{{"sheet", true}, {"do", {{{"page", 111}}, {{"click", 1046}}, {{"cancel", true}}}}}, dialog};
        if (*c.message) {
            script.push_back({{"messagebox", c.message}, {"answer", "IDOK"}});
            script[1]["do"].push_back({{"cancel", true}});
        }
        SheetRun run = Run(script.dump().c_str());
        EXPECT_EQ(run.Events("messagebox").size(), *c.message ? 1u : 0u) << c.name;
    }
}

TEST_F(PageScriptTest, PaperIndexesBeyondTheListNameTheFreeSize) {
    DEVMODEIMAGE img{};
    struct Case {
        SHORT paperNum;
        int index;
        SHORT id;
    };
    for (Case c : {Case{2, 1, 259}, Case{2, 2, 257}, Case{25, 19, 277}, Case{25, 20, 257}, Case{-1, 0, 257}}) {
        img.prn.PaperNum = c.paperNum;
        EXPECT_EQ(PaperIndexToId(&img, c.index), c.id) << c.paperNum << " " << c.index;
    }
    // Deleting the last slot clears it; indexes outside the list change nothing.
    img.prn.PaperNum = MAX_PAPERS;
    for (int i = 0; i < MAX_PAPERS; ++i) img.prn.Papers[i].LabelWidth = static_cast<SHORT>(i + 1);
    DeletePaper(&img, MAX_PAPERS);
    DeletePaper(&img, -1);
    EXPECT_EQ(img.prn.PaperNum, MAX_PAPERS);
    DeletePaper(&img, 0);
    EXPECT_EQ(img.prn.PaperNum, MAX_PAPERS - 1);
    EXPECT_EQ(img.prn.Papers[0].LabelWidth, 2);
    EXPECT_EQ(img.prn.Papers[MAX_PAPERS - 2].LabelWidth, 20);
    EXPECT_EQ(img.prn.Papers[MAX_PAPERS - 1].LabelWidth, 0);
    EXPECT_EQ(img.dev.ext.PaperID, 0);  // the devmode's tail is never touched
}

TEST_F(PageScriptTest, AFreeSizeInDotsOpensInMillimetres) {
    // 1220 dots at 305 dpi: (1220 * 254 + 152) / 305 = 1016, shown as 101.6 mm.
    image.dev.ext.PaperID = PAPERID_FREE;
    PAPERINFO& free = image.dev.ext.FreePaper;
    free.Unit = UNIT_DOT;
    free.LabelWidth = 1220;
    free.LabelHeight = 1220;
    free.GapSize = 24;
    free.PrintableWidth = 1200;
    free.PrintableHeight = 1200;
    StorePrinterBlock();
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 111}, {"click": 1051}, {"ok": true}]},
        {"dialog": 114, "do": [{"dump": true}, {"ok": true}]}
    ])");
    EXPECT_EQ(run.Control(1053)["text"], "101.6");
    EXPECT_EQ(run.Control(1057)["check"], BST_CHECKED);
    EXPECT_EQ(run.out.ext.FreePaper.Unit, UNIT_MM);
    EXPECT_EQ(run.out.ext.FreePaper.LabelWidth, 1016);
    EXPECT_EQ(run.out.ext.FreePaper.GapSize, 20);  // (24 * 254 + 152) / 305
}

TEST_F(PageScriptTest, SizeLimitsFollowTheHeadDensity) {
    DEVMODEIMAGE img{};
    WORD limits[PAPER_LIMIT_COUNT];
    struct Case {
        SHORT density;
        WORD markMaximum;
    };
    // The mark maximum is 99 dots in 0.1 mm; a head without density counts as 305 dpi.
    for (Case c : {Case{305, 82}, Case{203, 124}, Case{0, 82}, Case{-5, 82}}) {
        img.prn.HeadDensity = c.density;
        ComputePaperLimits(limits, &img);
        EXPECT_EQ(limits[7], c.markMaximum) << c.density;
    }
    ComputePaperLimits(limits, &img);
    ConvertPaperLimits(limits, 0);
    EXPECT_EQ(limits[0], 984);   // 25.0 mm
    EXPECT_EQ(limits[1], 4646);  // 118.0 mm
    ConvertPaperLimits(limits, 1);
    EXPECT_EQ(limits[0], 250);
    EXPECT_EQ(limits[1], 1180);
}

}  // namespace
