// Ruled lines and frames as printer commands: DrvLineTo segments and the
// figures of stroked paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/render/stream/output.h"
#include "tests/driver/support/surface_fixture.h"

namespace {

using qx::engine::BrushObject;
using qx::engine::CallLog;
using qx::engine::ClipObject;
using qx::engine::PathObject;
using qx::engine::XformObject;
using surface_test::SurfaceTest;

// Tests that, with LineByCommand set, horizontal and vertical solid strokes reach the printer as
// rule commands and are not drawn, and that anything the driver declines goes to the engine. The
// fixture builds engine paths, brushes and line attributes from plain figures and pens, and
// strokes them with DrvStrokePath or DrvLineTo. It then reads the command bytes back from the
// output buffer and the engine calls from CallLog. E is the escape character that starts each
// command.
const std::string E = "\x1B";

// A polyline in whole dots; closed joins the last point back to the first, and beziers hands the
// points to the path as a curve subpath.
struct Figure {
    std::vector<POINTL> points;
    bool closed = false;
    bool beziers = false;
};

struct Pen {
    LONG width = 1;          // above 1: a geometric pen
    ULONG cap = ENDCAP_BUTT;
    ULONG join = JOIN_BEVEL;
    ULONG rgb = 0x000000;
};

class LineConversion : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        pdev->Image.dev.ext.LineByCommand = 1;
    }
    std::string TakeOutput() {
        // Commands start OUTPUT_HEADROOM bytes into the output work buffer and Length counts only
        // them; zeroing Length lets the next call read just its own commands.
        const auto* data = static_cast<const char*>(pdev->WorkBuffers.Slots[WB_OUTPUT].Buffer) + OUTPUT_HEADROOM;
        std::string s(data, pdev->Output.Length);
        pdev->Output.Length = 0;
        return s;
    }
    std::unique_ptr<BrushObject> Brush(ULONG rgb) {
        auto brush = std::make_unique<BrushObject>(rgb == 0xFFFFFF ? 1u : 0u, rgb);
        brush->target = surface;
        return brush;
    }
    static std::unique_ptr<PathObject> Path(const std::vector<Figure>& figures) {
        auto path = std::make_unique<PathObject>();
        for (const Figure& f : figures) {
            std::vector<POINTFIX> fix;
            // Whole-dot points become POINTFIX, which is 28.4 fixed point, by multiplying by 16.
            for (const POINTL& p : f.points) fix.push_back(POINTFIX{p.x * 16, p.y * 16});
            path->AddSubpath(fix, f.closed, f.beziers);
        }
        return path;
    }
    static LINEATTRS Attrs(const Pen& pen) {
        LINEATTRS la{};
        la.iEndCap = pen.cap;
        la.iJoin = pen.join;
        // A width above 1 makes a geometric pen with a floating-point width; otherwise the width
        // is stored as an integer cosmetic width.
        if (pen.width > 1) {
            la.fl = LA_GEOMETRIC;
            la.elWidth.e = static_cast<FLOATL>(pen.width);
        } else {
            la.elWidth.l = pen.width;
        }
        return la;
    }
    BOOL Stroke(const std::vector<Figure>& figures, const Pen& pen) {
        auto path = Path(figures);
        auto brush = Brush(pen.rgb);
        LINEATTRS la = Attrs(pen);
        XformObject identity;
        ClipObject trivial;
        POINTL origin{0, 0};
        // An identity transform and a trivial clip keep path coordinates equal to device dots.
        return DrvStrokePath(surface, path.get(), &trivial, &identity, brush.get(), &origin, &la, 0x0D0D);
    }
};

TEST_F(LineConversion, LineToBecomesOneRule) {
    auto black = Brush(0x000000);
    ClipObject trivial;
    CallLog::Start();
    ASSERT_TRUE(DrvLineTo(surface, &trivial, black.get(), 10, 20, 110, 20, nullptr, 0x0D0D));
    // Positions in the commands are one-based: the rule from x 10 to 110 on row 20 is placed at
    // H11 V21 and is 100 dots long and 1 dot thick.
    EXPECT_EQ(TakeOutput(), E + "H11" + E + "V21" + E + "FW01H0100");
    ASSERT_TRUE(DrvLineTo(surface, &trivial, black.get(), 30, 90, 30, 40, nullptr, 0x0D0D));
    // A line drawn upward is normalised: from row 90 up to row 40 it starts at row 40 (V41) and
    // runs 50 dots down.
    EXPECT_EQ(TakeOutput(), E + "H31" + E + "V41" + E + "FW01V0050");
    // No engine call was recorded, so both lines were only ruled.
    EXPECT_TRUE(CallLog::Records().empty());
    // Slanted, white, or with the switch off: the engine draws it.
    auto white = Brush(0xFFFFFF);
    ASSERT_TRUE(DrvLineTo(surface, &trivial, black.get(), 10, 20, 110, 21, nullptr, 0x0D0D));
    ASSERT_TRUE(DrvLineTo(surface, &trivial, white.get(), 10, 20, 110, 20, nullptr, 0x0D0D));
    pdev->Image.dev.ext.LineByCommand = 0;
    ASSERT_TRUE(DrvLineTo(surface, &trivial, black.get(), 10, 20, 110, 20, nullptr, 0x0D0D));
    // Each of the three declined lines writes no command and is passed on to EngLineTo instead.
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngLineTo", "EngLineTo", "EngLineTo"}));
}

TEST_F(LineConversion, StrokedPaths) {
    const Figure horizontal{{{10, 20}, {110, 20}}};
    const Figure rect{{{10, 10}, {110, 10}, {110, 60}, {10, 60}}, true};
    const Figure rectVerticalFirst{{{10, 10}, {10, 60}, {110, 60}, {110, 10}}, true};
    const Figure ell{{{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}}, true};
    const Figure corner{{{0, 0}, {40, 0}, {40, 30}}};
    struct Case {
        const char* what;
        std::vector<Figure> figures;
        Pen pen;
        std::string commands;   // empty: drawn by the engine
    };
    // A 100 by 50 rectangle stroked with a 2-dot pen becomes one frame command: the pen widens it
    // by 2 each way, giving 102 by 52, with its corner at H10 V10.
    const std::string box = E + "H10" + E + "V10" + E + "FW0202V0052H0102";
    const Case cases[] = {
        {"3-dot rule centred", {horizontal}, {3}, E + "H11" + E + "V20" + E + "FW03H0100"},
        {"square caps", {horizontal}, {3, ENDCAP_SQUARE}, E + "H11" + E + "V20" + E + "FW03H0100"},
        {"round caps on a wide pen", {horizontal}, {3, ENDCAP_ROUND}, ""},
        {"round caps on a 1-dot pen", {horizontal}, {1, ENDCAP_ROUND, JOIN_ROUND},
         E + "H11" + E + "V21" + E + "FW01H0100"},
        // Centred on row 20, the 99-dot rule starts 29 rows above the page:
        // its 70 rows on the page print where they are.
        {"99 dots", {horizontal}, {99}, E + "H11" + E + "V1" + E + "FW70H0100"},
        {"100 dots", {horizontal}, {100}, ""},
        {"white pen", {horizontal}, {1, ENDCAP_BUTT, JOIN_BEVEL, 0xFFFFFF}, ""},
        {"slanted", {{{{0, 0}, {10, 10}}}}, {1}, ""},
        {"curve", {{{{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false, true}}, {1}, ""},
        {"rectangle", {rect}, {2}, box},
        {"rectangle listed vertical first", {rectVerticalFirst}, {2}, box},
        {"rectangle with mitred corners", {rect}, {2, ENDCAP_BUTT, JOIN_MITER}, ""},
        {"L-shaped figure, a rule per side", {ell}, {1},
         E + "H1" + E + "V1" + E + "FW01H0040" + E + "H41" + E + "V1" + E + "FW01V0020" + E + "H21" + E + "V21" + E +
             "FW01H0020" + E + "H21" + E + "V21" + E + "FW01V0020" + E + "H1" + E + "V41" + E + "FW01H0020" + E +
             "H1" + E + "V1" + E + "FW01V0040"},
        // The 3-dot rule along row 0 starts a row above the page: 2 rows print.
        {"open corner, wide pen, bevelled", {corner}, {3}, E + "H1" + E + "V1" + E + "FW02H0040" + E + "H40" + E +
                                                              "V1" + E + "FW03V0030"},
        {"open corner, wide pen, mitred", {corner}, {3, ENDCAP_BUTT, JOIN_MITER}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog::Start();
        ASSERT_TRUE(Stroke(c.figures, c.pen));
        EXPECT_EQ(TakeOutput(), c.commands);
        // A converted case must call the engine not at all; a declined one must call EngStrokePath
        // exactly once.
        EXPECT_EQ(Names(), c.commands.empty() ? std::vector<std::string>{"EngStrokePath"}
                                              : std::vector<std::string>{});
    }
}

TEST_F(LineConversion, PathsThatAreOnlyPartlyConvertible) {
    // A declined subpath hands the whole path to the engine; the rule
    // written before it stays.
    CallLog::Start();
    // The horizontal rule is converted and written first, then the slanted subpath is declined, so
    // the engine strokes the whole path while the rule already written stays in the output.
    ASSERT_TRUE(Stroke({{{{10, 20}, {110, 20}}}, {{{0, 0}, {5, 5}}}}, {1}));
    EXPECT_EQ(TakeOutput(), E + "H11" + E + "V21" + E + "FW01H0100");
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngStrokePath"}));
    // An open subpath in a path that also has a closed figure is not converted.
    CallLog::Start();
    // An open rule mixed with a closed rectangle converts neither: no output and a single engine
    // stroke.
    ASSERT_TRUE(Stroke({{{{10, 20}, {110, 20}}}, {{{10, 10}, {110, 10}, {110, 60}, {10, 60}}, true}}, {1}));
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngStrokePath"}));
    // The switch off converts nothing.
    pdev->Image.dev.ext.LineByCommand = 0;
    // With LineByCommand cleared, even a plain horizontal rule writes nothing.
    ASSERT_TRUE(Stroke({{{{10, 20}, {110, 20}}}}, {1}));
    EXPECT_EQ(TakeOutput(), "");
}

TEST_F(LineConversion, StrokeAndFillConvertsTheOutlineAndStillFills) {
    auto path = Path({{{{10, 10}, {110, 10}, {110, 60}, {10, 60}}, true}});
    auto black = Brush(0x000000);
    auto grey = Brush(0x808080);
    LINEATTRS la = Attrs({2});
    XformObject identity;
    ClipObject trivial;
    POINTL origin{0, 0};
    CallLog::Start();
    // The outline is ruled as the same 102 by 52 frame as in the stroke cases, and the engine gets
    // only EngFillPath for the grey interior, with no EngStrokePath.
    ASSERT_TRUE(DrvStrokeAndFillPath(surface, path.get(), &trivial, &identity, black.get(), &la, grey.get(), &origin,
                                     0x0D0D, FP_ALTERNATEMODE));
    EXPECT_EQ(TakeOutput(), E + "H10" + E + "V10" + E + "FW0202V0052H0102");
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngFillPath"}));
}

}  // namespace
