// The paper preview as drawn: the rectangles of the labels and printable
// areas and the stretched pictures, read back from the preview control's
// draw log, for papers chosen to show each rule of the stack and the clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/paper/preview.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitest.h"
#include "tests/driver/ui/support/drvui_fixture.h"
#include "tests/platform/sim/write_output.h"

namespace {

using drvuitest::DrvUiTest;
using Calls = std::vector<std::pair<std::string, std::vector<long long>>>;

constexpr int kTestTemplate = 9111;

INT_PTR QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

PAPERINFO Paper(SHORT width, SHORT length, SHORT gap, SHORT left, SHORT top, SHORT pwidth, SHORT pheight) {
    PAPERINFO p{};
    p.LabelWidth = width;
    p.LabelHeight = length;
    p.GapSize = gap;
    p.PrintableLeft = left;
    p.PrintableTop = top;
    p.PrintableWidth = pwidth;
    p.PrintableHeight = pheight;
    return p;
}

class PreviewTest : public DrvUiTest {
protected:
    void SetUp() override {
        DrvUiTest::SetUp();
        // The page's preview is 240 x 180 pixels, the registration dialog's 180 x 180.
        qx::ui::DialogTemplate t;
        t.id = kTestTemplate;
        t.style = WS_POPUP | WS_CAPTION;
        t.rect = RECT{0, 0, 300, 300};
        auto ctl = [](int id, const char16_t* cls, DWORD style, RECT r) {
            return qx::ui::ControlTemplate{id, cls, u"", WS_CHILD | WS_VISIBLE | style, r, 0};
        };
        t.controls = {ctl(IDC_PAGE_PREVIEW, u"Button", BS_OWNERDRAW, RECT{0, 0, 160, 120}),
                      ctl(IDC_REGISTER_PREVIEW, u"Button", BS_OWNERDRAW, RECT{0, 130, 120, 120})};
        for (int edit : {1099, 1100, 1194, 1195, 1196, 1058})
            t.controls.push_back(ctl(edit, u"Edit", 0, RECT{170, 0, 30, 12}));
        qx::ui::RegisterDialogTemplate(drvuitest::Instance(), t);
        dialog = CreateDialogParamW(drvuitest::Instance(), MAKEINTRESOURCEW(kTestTemplate), nullptr, QuietProc, 0);
        ASSERT_NE(dialog, nullptr);
        context = std::make_unique<SHEETCONTEXT>();
        context->Image = &context->WorkImage;
        context->Preview.LabelBitmap = 155;
    }

    // The drawing calls of a control since the last look, without the state
    // changes around them.
    Calls Drawn(int control) {
        HWND item = GetDlgItem(dialog, control);
        Calls calls;
        for (const auto& c : qx::ui::DrawLog(item))
            if (c.name == "Rectangle" || c.name == "StretchBlt" || c.name == "MoveToEx" || c.name == "LineTo")
                calls.push_back({c.name, c.name == "StretchBlt" ? std::vector<long long>(c.args.begin(), c.args.begin() + 4)
                                                                 : c.args});
        qx::ui::ClearDrawLog(item);
        return calls;
    }

    Calls Preview(const PAPERINFO& paper, int control) {
        Drawn(control);
        DrawPaperPreview(dialog, context.get(), &paper, &context->Preview.Geometry, control, TRUE);
        return Drawn(control);
    }

    HWND dialog = nullptr;
    std::unique_ptr<SHEETCONTEXT> context;
};

const std::vector<long long> kPageBackground{0, 0, 240, 180};

TEST_F(PreviewTest, StacksClipsAndFillsLabels) {
    struct Case {
        const char* what;
        PAPERINFO paper;
        int control;
        Calls expected;
    };
    const Case cases[] = {
        // Scale 0.24: 240 x 48, gap 12, printable 24/5 192 x 38, guide square 19 at 87/10 of it.
        // The first label starts half a gap below the middle; two above, one below, cut at the edges;
        // guide squares that leave the area are not drawn.
        {"a stack of short labels", Paper(1000, 200, 50, 100, 20, 800, 160), IDC_PAGE_PREVIEW,
         {{"StretchBlt", kPageBackground},
          {"Rectangle", {0, 96, 240, 144}},
          {"StretchBlt", {111, 111, 19, 19}},
          {"Rectangle", {0, 36, 240, 84}},
          {"StretchBlt", {111, 51, 19, 19}},
          {"Rectangle", {0, 0, 240, 24}},
          {"Rectangle", {0, 156, 240, 180}}}},
        // 240 x 120, gap 7: the first label is cut at the bottom, the one above at the top, neither guide fits.
        {"labels larger than half the area", Paper(1000, 500, 30, 0, 0, 1000, 500), IDC_PAGE_PREVIEW,
         {{"StretchBlt", kPageBackground}, {"Rectangle", {0, 93, 240, 180}}, {"Rectangle", {0, 0, 240, 86}}}},
        // Scale 0.09: 96 x 180, printable 94 x 180, gap 3; a quarter length above the middle, with the
        // printable areas and the registration guide picture.
        {"the registration dialog", Paper(1070, 2000, 30, 0, 0, 1040, 2000), IDC_REGISTER_PREVIEW,
         {{"StretchBlt", {0, 0, 180, 180}},
          {"Rectangle", {42, 45, 138, 180}},
          {"Rectangle", {42, 45, 136, 180}},
          {"StretchBlt", {66, 112, 47, 47}},
          {"Rectangle", {42, 0, 138, 42}},
          {"Rectangle", {42, 0, 136, 42}}}},
        {"a paper without size", Paper(0, 0, 30, 0, 0, 0, 0), IDC_PAGE_PREVIEW, {{"StretchBlt", kPageBackground}}},
        {"a negative width and length", Paper(-5, -400, 30, 0, 0, 0, 0), IDC_PAGE_PREVIEW,
         {{"StretchBlt", kPageBackground}}},
        // No length and no gap would repeat the same label forever: the first one is all.
        {"no length and no gap", Paper(1000, 0, 0, 0, 0, 1000, 0), IDC_PAGE_PREVIEW,
         {{"StretchBlt", kPageBackground}, {"Rectangle", {0, 90, 240, 90}}}},
        // Gap -95: the first label starts 47 above the middle, and the step is negative.
        {"a gap longer than the label backwards", Paper(1000, 200, -400, 0, 0, 1000, 200), IDC_PAGE_PREVIEW,
         {{"StretchBlt", kPageBackground}, {"Rectangle", {0, 43, 240, 91}}, {"StretchBlt", {108, 55, 24, 24}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Preview(c.paper, c.control), c.expected) << c.what;
}

TEST_F(PreviewTest, NeverMoreThanSixteenLabels) {
    // 240 x 2 pixels without gap: dozens would fit above the first.
    Calls calls = Preview(Paper(1000, 10, 0, 0, 0, 1000, 0), IDC_PAGE_PREVIEW);
    int labels = 0;
    for (const auto& c : calls) labels += c.first == "Rectangle";
    EXPECT_EQ(labels, MAX_PREVIEW_SHAPES);
    EXPECT_EQ(context->Preview.ShapeCount, MAX_PREVIEW_SHAPES);
    EXPECT_EQ(calls[1].second, (std::vector<long long>{0, 90, 240, 92}));
    EXPECT_EQ(calls.back().second, (std::vector<long long>{0, 60, 240, 62}));
}

TEST_F(PreviewTest, BaseLinesFollowTheEditsAndStayInTheArea) {
    Preview(Paper(1000, 200, 50, 100, 20, 800, 160), IDC_PAGE_PREVIEW);  // scale 0.24, gap 12, length 48
    struct Case {
        const char* what;
        int control;
        const char16_t* value;
        SHORT sensor;
        Calls expected;
    };
    const Case cases[] = {
        // x = 120 - 120 - 11 is cut to 0; y = 90 + 6 + 2; down to 90 + 48.
        {"base point", 1100, u"-50", 0,
         {{"MoveToEx", {0, 98}}, {"LineTo", {240, 98}}, {"MoveToEx", {0, 98}}, {"LineTo", {0, 138}}}},
        {"base point beyond the area", 1100, u"800", 0,
         {{"MoveToEx", {192, 98}}, {"LineTo", {240, 98}}, {"MoveToEx", {192, 98}}, {"LineTo", {192, 138}}}},
        {"pitch offset below the middle", 1058, u"20", 0, {{"MoveToEx", {0, 101}}, {"LineTo", {240, 101}}}},
        {"pitch offset with a sensor", 1058, u"20", 1, {{"MoveToEx", {0, 89}}, {"LineTo", {240, 89}}}},
        {"tear-off offset", 1196, u"-99", 0, {{"MoveToEx", {0, 67}}, {"LineTo", {240, 67}}}},
        {"a control without a line", 1005, u"", 0, {}},
    };
    SetDlgItemTextW(dialog, 1099, u"10");
    for (const Case& c : cases) {
        if (c.control != 1005) SetDlgItemTextW(dialog, c.control, c.value);
        context->WorkImage.dev.ext.SensorKind = c.sensor;
        DrawBaseLine(dialog, context.get(), &context->Preview.Geometry, c.control);
        EXPECT_EQ(Drawn(IDC_PAGE_PREVIEW), c.expected) << c.what;
    }
}

TEST_F(PreviewTest, PictureForAPerson) {
    Preview(Paper(1000, 200, 50, 100, 20, 800, 160), IDC_PAGE_PREVIEW);
    std::string path = ::testing::TempDir() + "paper_preview.png";
    EXPECT_TRUE(qxtest::SaveWindowPng(GetDlgItem(dialog, IDC_PAGE_PREVIEW), path));
}

}  // namespace
