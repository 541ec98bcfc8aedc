// Settings the driver does not offer are refused before anything prints:
// each checked setting one step past the edge of what the driver takes, and
// the edge itself, which prints.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/qxprint/support/qxprint_fixture.h"

namespace {

class RefusedSettings : public qxtest::QxprintFixture {};

TEST_F(RefusedSettings, OnePastTheEdgeIsRefusedAndTheEdgePrints) {
    struct Case {
        std::string owner;  // "printer" or "job": whose devmode the members are
        std::string refused;
        std::string edge;
        std::string member;  // the member at fault and its value, as the message names them
        std::string valid;
    };
    // The driver's defaults: 305 dpi head, two registered papers, the
    // continuous mechanism.
    const std::string copies = "1 to 32767";
    const std::string papers = "257 (the free paper) or 258 to 259 (the registered papers of PaperNum 2)";
    const std::string speeds = "0 to 8 or 255 (the speeds of HeadDensity 305)";
    const std::string density = "1 to 5 (the density levels)";
    const std::string third = R"("Papers": [{}, {}, {"PaperName": "Third", "Thickness": 3, "LabelWidth": 500,
                                 "LabelHeight": 300, "GapSize": 30, "PrintableWidth": 480, "PrintableHeight": 280}],
                                 "PaperNum": 3)";
    const Case cases[] = {
        {"printer", R"("Copies": 0)", R"("Copies": 1)", "Copies: 0", copies},
        {"job", R"("Copies": 0)", R"("Copies": 32767)", "Copies: 0", copies},
        {"printer", R"("PaperID": 256)", R"("PaperID": 257)", "PaperID: 256", papers},
        {"printer", R"("PaperID": 260)", R"("PaperID": 259)", "PaperID: 260", papers},
        {"job", R"("PaperID": 260)", R"("PaperID": 258)", "PaperID: 260", papers},
        // A third registered paper makes 260 one.
        {"printer", R"("PaperID": 261, )" + third, R"("PaperID": 260, )" + third, "PaperID: 261",
         "257 (the free paper) or 258 to 260 (the registered papers of PaperNum 3)"},
        {"printer", R"("PrintSpeed": 9)", R"("PrintSpeed": 8)", "PrintSpeed: 9", speeds},
        {"printer", R"("PrintSpeed": 256)", R"("PrintSpeed": 255)", "PrintSpeed: 256", speeds},
        {"printer", R"("PrintSpeed": -1)", R"("PrintSpeed": 0)", "PrintSpeed: -1", speeds},
        {"job", R"("PrintSpeed": 9)", R"("PrintSpeed": 8)", "PrintSpeed: 9", speeds},
        // A 203 dpi head runs at 2 to 6 inches a second.
        {"printer", R"("HeadDensity": 203, "PrintSpeed": 5)", R"("HeadDensity": 203, "PrintSpeed": 4)",
         "PrintSpeed: 5", "0 to 4 or 255 (the speeds of HeadDensity 203)"},
        {"printer", R"("SensorKind": 3)", R"("SensorKind": 2)", "SensorKind: 3", "0 to 2 or 255 (the sensors)"},
        // The cutter's issue modes are 2 to 4, the continuous mechanism's 0.
        {"printer", R"("Mecha": 2, "MoveMode": 1)", R"("Mecha": 2, "MoveMode": 2)", "MoveMode: 1",
         "2 to 4 or 255 (the issue modes of Mecha 2)"},
        {"printer", R"("Mecha": 2, "MoveMode": 5)", R"("Mecha": 2, "MoveMode": 4)", "MoveMode: 5",
         "2 to 4 or 255 (the issue modes of Mecha 2)"},
        {"job", R"("MoveMode": 1)", R"("MoveMode": 255)", "MoveMode: 1", "0 or 255 (the issue modes of Mecha 0)"},
        {"printer", R"("FreePaper": {"Thickness": 6})", R"("FreePaper": {"Thickness": 5})", "FreePaper.Thickness: 6",
         density},
        {"printer", R"("Papers": [{}, {"Thickness": 0}])", R"("Papers": [{}, {"Thickness": 1}])",
         "Papers[1].Thickness: 0", density},
        {"job", R"("FreePaper": {"Thickness": 0})", R"("FreePaper": {"Thickness": 1})", "FreePaper.Thickness: 0",
         density},
        // Label sizes within the paper registration limits, in 0.1 mm.
        {"job", R"("PaperID": 257, "FreePaper": {"LabelWidth": -5})", R"("PaperID": 257, "FreePaper": {"LabelWidth": 630})",
         "FreePaper.LabelWidth: -5", "250 to 1180 (0.1 mm)"},
        {"printer", R"("FreePaper": {"LabelWidth": -5})", R"("FreePaper": {"LabelWidth": 1180})",
         "FreePaper.LabelWidth: -5", "250 to 1180 (0.1 mm)"},
        {"printer", R"("Papers": [{}, {"LabelHeight": 2061}])", R"("Papers": [{}, {"LabelHeight": 2060}])",
         "Papers[1].LabelHeight: 2061", "150 to 2060 (0.1 mm)"},
        // 2.5 inches is 635 (0.1 mm): a printable width of 640 leaves the label.
        {"job", R"("FreePaper": {"Unit": 1, "LabelWidth": 2500, "LabelHeight": 2300, "PrintableWidth": 2520, "PrintableHeight": 2100})",
         R"("FreePaper": {"Unit": 1, "LabelWidth": 2500, "LabelHeight": 2300, "PrintableWidth": 2500, "PrintableHeight": 2100})",
         "FreePaper.PrintableLeft + PrintableWidth: 2520 (0.001 inch, 640 in 0.1 mm)",
         "at most LabelWidth 2500 (0.001 inch, 635 in 0.1 mm)"},
        {"printer", R"("CutNum": 0)", R"("CutNum": 1)", "CutNum: 0", "1 to 9999"},
        {"job", R"("CutNum": 10000)", R"("CutNum": 9999)", "CutNum: 10000", "1 to 9999"},
        {"printer", R"("VerticalBase": 793)", R"("VerticalBase": 792)", "VerticalBase: 793", "-792 to 792"},
        {"job", R"("HorizonBase": -793)", R"("HorizonBase": -792)", "HorizonBase: -793", "-792 to 792"},
        {"printer", R"("CutOffset": 100)", R"("CutOffset": 99)", "CutOffset: 100", "-99 to 99"},
        {"printer", R"("PeelOffset": -100)", R"("PeelOffset": -99)", "PeelOffset: -100", "-99 to 99"},
        {"job", R"("TearOffset": 100)", R"("TearOffset": 99)", "TearOffset: 100", "-99 to 99"},
        {"printer", R"("PitchOffset": -100)", R"("PitchOffset": -99)", "PitchOffset: -100", "-99 to 99"},
    };
    auto out = dir / "out.kvml";
    auto run = [&](const Case& c, const std::string& members) {
        const std::string devmode = R"({"devmode": {)" + members + "}}";
        auto job = Write("job.json", R"({"printer": )" + (c.owner == "printer" ? devmode : "{}") +
                                         R"(, "job": )" + (c.owner == "job" ? devmode : "{}") +
                                         R"(, "pages": [[{"op": "fill", "rect": [0, 0, 8, 8]}]]})");
        std::filesystem::remove(out);
        return Qxprint({job.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()});
    };
    for (const Case& c : cases) {
        const std::string message =
            c.owner + ".devmode." + c.member + " is not one the driver offers; valid: " + c.valid;
        SCOPED_TRACE(message);
        Run refused = run(c, c.refused);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "qxprint: " + (dir / "job.json").string() + ": " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
        Run edge = run(c, c.edge);
        EXPECT_EQ(edge.status, 0) << edge.err;
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}

}  // namespace
