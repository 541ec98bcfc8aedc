// Settings the driver does not offer are refused before anything prints:
// each checked setting one step past the edge of what the driver takes, and
// the edge itself, which prints.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/job/fields.h"

namespace {

using qxtest::Esc;
using qxtest::kJobHeader;

class RefusedSettings : public qxtest::QxprintFixture {
protected:
    // Prints a job whose printer.devmode and job.devmode hold these members,
    // with one page of the operation `op`. With a `refusal` the job must be
    // refused with that line after the job file's name and leave no output;
    // without, it must print. Answers the stream (empty when refused).
    std::string PrintDevmodes(const std::string& printer, const std::string& job, const std::string& op,
                              const std::string& refusal) {
        const auto out = dir / "out.kvml";
        const auto file = Write("job.json", R"({"printer": {"devmode": {)" + printer + R"(}}, "job": {"devmode": {)" +
                                                job + R"(}}, "pages": [[)" + op + "]]}");
        std::filesystem::remove(out);
        Run run = Qxprint({file.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()});
        if (!refusal.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "qxprint: " + file.string() + ": " + refusal + "\n");
            EXPECT_FALSE(std::filesystem::exists(out));
            return {};
        }
        EXPECT_EQ(run.status, 0) << run.err;
        return Read(out);
    }
};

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
        {"printer", R"("PaperID": 256)", R"("PaperID": 257)", "PaperID: 256", papers},
        {"printer", R"("PaperID": 260)", R"("PaperID": 259)", "PaperID: 260", papers},
        {"job", R"("PaperID": 260)", R"("PaperID": 258)", "PaperID: 260", papers},
        // The job's public paper number is named as the job's, one the
        // driver would take for the free paper (260) as one it would drop
        // for the stored paper (262).
        {"job", R"("dmPaperSize": 260)", R"("dmPaperSize": 257)", "dmPaperSize: 260", papers},
        {"job", R"("dmPaperSize": 262)", R"("dmPaperSize": 259)", "dmPaperSize: 262", papers},
        // The printer's default devmode chooses its paper by dmPaperSize as a
        // job's does.
        {"printer", R"("dmPaperSize": 260)", R"("dmPaperSize": 259)", "dmPaperSize: 260", papers},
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
        // The least printable height: the least length less the widest gap,
        // which the paper registration dialog stores with its compatibility
        // box off.
        {"printer", R"("Papers": [{}, {"LabelHeight": 150, "GapSize": 80, "PrintableHeight": 69}])",
         R"("Papers": [{}, {"LabelHeight": 150, "GapSize": 80, "PrintableHeight": 70}])", "Papers[1].PrintableHeight: 69",
         "70 to 2000 (0.1 mm)"},
        // A paper in dots prints that many dots and is judged in them, each
        // limit as many dots as a paper in 0.1 mm at that limit prints: 299
        // is narrower than the least label (25.0 mm, 300 dots), 1249 wider
        // than the head (104.0 mm, 1248 dots), 2474 longer than the longest
        // label (206.0 mm, 2473 dots), though each rounds to a length in
        // 0.1 mm within the limits.
        {"job", R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 299, "PrintableWidth": 299})",
         R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 300, "PrintableWidth": 299})",
         "FreePaper.LabelWidth: 299", "300 to 1416 (dots)"},
        {"job", R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 1416, "PrintableWidth": 1249})",
         R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 1416, "PrintableWidth": 1248})",
         "FreePaper.PrintableWidth: 1249", "264 to 1248 (dots)"},
        {"printer", R"("PaperID": 259, "Papers": [{}, {"Unit": 2, "LabelWidth": 1248, "LabelHeight": 2474, "PrintableWidth": 1248, "PrintableHeight": 2401}])",
         R"("PaperID": 259, "Papers": [{}, {"Unit": 2, "LabelWidth": 1248, "LabelHeight": 2473, "PrintableWidth": 1248, "PrintableHeight": 2401}])",
         "Papers[1].LabelHeight: 2474", "180 to 2473 (dots)"},
        // A 203 dpi head's dots are read as 305 dpi page dots, rounded: 831
        // are 1249 page dots, one past the head; 830 are 1247.
        {"printer", R"("HeadDensity": 203, "PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 900, "PrintableWidth": 831})",
         R"("HeadDensity": 203, "PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 900, "PrintableWidth": 830})",
         "FreePaper.PrintableWidth: 831", "176 to 830 (dots)"},
        // 2.5 inches is 635 (0.1 mm): a printable width of 640 leaves the label.
        {"job", R"("FreePaper": {"Unit": 1, "LabelWidth": 2500, "LabelHeight": 2300, "PrintableWidth": 2520, "PrintableHeight": 2100})",
         R"("FreePaper": {"Unit": 1, "LabelWidth": 2500, "LabelHeight": 2300, "PrintableWidth": 2500, "PrintableHeight": 2100})",
         "FreePaper.PrintableLeft + PrintableWidth: 2520 (0.001 inch, 640 in 0.1 mm)",
         "at most LabelWidth 2500 (0.001 inch, 635 in 0.1 mm)"},
        // The printable area against the label in the paper's own unit: one
        // unit past the label is refused, an area that fills it exactly
        // prints (in 0.001 inch and dots also where each size rounded to
        // 0.1 mm would add up past it).
        {"job", R"("PaperID": 257, "FreePaper": {"LabelWidth": 630, "PrintableLeft": 30, "PrintableWidth": 601})",
         R"("PaperID": 257, "FreePaper": {"LabelWidth": 630, "PrintableLeft": 30, "PrintableWidth": 600})",
         "FreePaper.PrintableLeft + PrintableWidth: 631", "at most LabelWidth 630"},
        {"job", R"("PaperID": 257, "FreePaper": {"Unit": 1, "LabelWidth": 985, "PrintableLeft": 2, "PrintableWidth": 984, "LabelHeight": 2001, "PrintableTop": 2, "PrintableHeight": 1999})",
         R"("PaperID": 257, "FreePaper": {"Unit": 1, "LabelWidth": 985, "PrintableLeft": 2, "PrintableWidth": 983, "LabelHeight": 2001, "PrintableTop": 2, "PrintableHeight": 1999})",
         "FreePaper.PrintableLeft + PrintableWidth: 986 (0.001 inch, 250 in 0.1 mm)",
         "at most LabelWidth 985 (0.001 inch, 250 in 0.1 mm)"},
        {"job", R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 602, "PrintableLeft": 1, "PrintableWidth": 601, "LabelHeight": 609, "PrintableTop": 2, "PrintableHeight": 608})",
         R"("PaperID": 257, "FreePaper": {"Unit": 2, "LabelWidth": 602, "PrintableLeft": 1, "PrintableWidth": 601, "LabelHeight": 609, "PrintableTop": 2, "PrintableHeight": 607})",
         "FreePaper.PrintableTop + PrintableHeight: 610 (dots, 508 in 0.1 mm)",
         "at most LabelHeight 609 (dots, 507 in 0.1 mm)"},
        {"printer", R"("PaperID": 259, "Papers": [{}, {"Unit": 2, "LabelWidth": 608, "PrintableLeft": 1, "PrintableWidth": 608, "LabelHeight": 603, "PrintableTop": 2, "PrintableHeight": 601, "GapSize": 30}])",
         R"("PaperID": 259, "Papers": [{}, {"Unit": 2, "LabelWidth": 608, "PrintableLeft": 1, "PrintableWidth": 607, "LabelHeight": 603, "PrintableTop": 2, "PrintableHeight": 601, "GapSize": 30}])",
         "Papers[1].PrintableLeft + PrintableWidth: 609 (dots, 507 in 0.1 mm)",
         "at most LabelWidth 608 (dots, 506 in 0.1 mm)"},
        // A media kind the letters lack would print as "A".
        {"printer", R"("Papers": [{}, {"PaperKind": 6}])", R"("Papers": [{}, {"PaperKind": 255}])",
         "Papers[1].PaperKind: 6", "0 to 5 or 255 (the media kinds)"},
        // Only landscape (2) turns the page back after it.
        {"printer", R"("Orient": 3)", R"("Orient": 2)", "Orient: 3", "1 or 2 (portrait, landscape)"},
        {"printer", R"("Position": 2)", R"("Position": 0)", "Position: 2",
         "0 or 1 (from the printable area, from the label corner)"},
        {"printer", R"("Dither": 5)", R"("Dither": 4)", "Dither: 5", "0 to 4 (the halftone patterns)"},
        // Printer-wide values the driver would drop its stored settings for.
        {"printer", R"("HeadDensity": 0)", R"("HeadDensity": 300)", "HeadDensity: 0",
         "200, 203, 300 or 305 (the head densities)"},
        {"printer", R"("PaperID": 257, "PaperNum": -1)", R"("PaperID": 257, "PaperNum": 0)", "PaperNum: -1",
         "0 to 20 (the registered papers)"},
        {"printer", R"("OverlayMax": 100)", R"("OverlayMax": 99)", "OverlayMax: 100",
         "0 to 99 (the printer's overlay slots, 0 taken as 1)"},
        {"printer", R"("OverlayNum": 100)", R"("OverlayNum": 99)", "OverlayNum: 100",
         "0 to 99 (the overlays read from the printer)"},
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

// A job of the tables below: its devmodes' members and what it prints.
struct DevmodesCase {
    std::string printer;  // members of printer.devmode
    std::string job;      // members of job.devmode
    std::string refusal;  // the message after the job file's name; empty: it prints
    std::string printed;  // bytes the stream holds when it prints
};

}  // namespace

// The overlay fields print as the printer's slots or not at all: a key is
// one of the slots 1 to the printer's OverlayMax, checked only in the mode
// that prints it (SaveKey registering, CallKey calling), and the mode itself
// is one of the three the extended page offers.
TEST_F(RefusedSettings, OverlayKeysPrintOnlyAsSlotsOfThePrinter) {
    // The model's printer keeps one overlay.
    const std::string one = " (the overlay slots of OverlayMax 1)", five = " (the overlay slots of OverlayMax 5)";
    const std::string offered = " is not one the driver offers; valid: ";
    const DevmodesCase cases[] = {
        {"", R"("Overlay": 2, "SaveKey": 500)", "job.devmode.SaveKey: 500" + offered + "1" + one, ""},
        {"", R"("Overlay": 2, "SaveKey": -7)", "job.devmode.SaveKey: -7" + offered + "1" + one, ""},
        {"", R"("Overlay": 2, "SaveKey": 0)", "job.devmode.SaveKey: 0" + offered + "1" + one, ""},
        {"", R"("Overlay": 2, "SaveKey": 2)", "job.devmode.SaveKey: 2" + offered + "1" + one, ""},
        {"", R"("Overlay": 1, "CallKey": 100)", "job.devmode.CallKey: 100" + offered + "1" + one, ""},
        // CallKey 0 restates the printer's: the change to calling makes it
        // one the driver does not offer.
        {"", R"("Overlay": 1, "CallKey": 0)", "job.devmode.Overlay: 1 makes CallKey: 0" + offered + "1" + one, ""},
        // Shown as registering by the extended page, printed as no overlay.
        {"", R"("Overlay": 3, "SaveKey": 1)",
         "job.devmode.Overlay: 3" + offered + "0 to 2 (none, call CallKey, register as SaveKey)", ""},
        {"", R"("Overlay": -1)",
         "job.devmode.Overlay: -1" + offered + "0 to 2 (none, call CallKey, register as SaveKey)", ""},
        // Stored with the printer's own settings.
        {R"("Overlay": 2, "SaveKey": 500)", "", "printer.devmode.SaveKey: 500" + offered + "1" + one, ""},
        // A printer of five slots takes key 5, not 6.
        {R"("OverlayMax": 5)", R"("Overlay": 2, "SaveKey": 6)", "job.devmode.SaveKey: 6" + offered + "1 to 5" + five, ""},
        {R"("OverlayMax": 5)", R"("Overlay": 1, "CallKey": 6)", "job.devmode.CallKey: 6" + offered + "1 to 5" + five, ""},
        // Registering sends ESC "&" with the key in two digits and the
        // comment, and no job header; calling sends ESC "/" and the key
        // before the copies.
        {"", R"("Overlay": 2, "SaveKey": 1, "SaveComment": "Form")", "", Esc("&01Form")},
        {R"("OverlayMax": 5)", R"("Overlay": 2, "SaveKey": 5)", "", Esc("&05")},
        {R"("OverlayMax": 5)", R"("Overlay": 1, "CallKey": 5)", "", Esc("/05") + Esc("Q1")},
        // A key outside its mode is not sent, and not checked: saved
        // settings hold SaveKey 0 with no overlay.
        {"", R"("Overlay": 0, "SaveKey": 0, "CallKey": 0)", "", kJobHeader},
        {"", R"("Overlay": 1, "CallKey": 1, "SaveKey": 500)", "", Esc("/01") + Esc("Q1")},
    };
    for (const DevmodesCase& c : cases) {
        SCOPED_TRACE(c.printer + " / " + c.job);
        const std::string stream =
            PrintDevmodes(c.printer, c.job, R"({"op": "fill", "rect": [0, 0, 8, 8]})", c.refusal);
        if (!c.refusal.empty()) continue;
        EXPECT_NE(stream.find(c.printed), std::string::npos);
        // Registering writes no job header.
        EXPECT_EQ(stream.find(Esc("CS")) == std::string::npos, c.printed.find(Esc("&")) == 0);
    }
}

// A job devmode field the job asks for that prints another value (one the
// driver keeps from the printer, one it sets from a public field, one it
// never reads, a value it drops, one past the devmode's sizes, every private
// field while the printer's CompulsorySet is set, a MoveMode the mechanism
// is sent as another) prints as the driver merges it: the bytes of a job
// without that ask, and one note naming the field, both values and the
// merge's reason. A field restated as the printer holds it, a public field
// dmFields leaves unmarked and the devmode's head ask for nothing: nothing
// is said. A change that makes a restated field one the driver does not
// offer is refused, naming the change.
TEST_F(RefusedSettings, AJobDevmodeFieldTheDriverDoesNotTakePrintsWithANote) {
    const std::string printer = "from the default devmode of \"PLAXEN\"";
    auto note = [](const std::string& field, const std::string& asked, const std::string& prints,
                   const std::string& why) {
        return "qxprint: note: job.devmode." + field + ": " + asked + " is not taken; " + prints + " prints (" + why +
               ")\n";
    };
    // A devmode made by the public rules alone: every public field 0, no
    // private part, dmFields marking the copies.
    nlohmann::json minimal = nlohmann::json::object();
    for (const qxprint::FieldDesc& f : qxprint::ImageRecord().fields)
        if (f.offset < sizeof(DEVMODEW)) minimal[std::string(f.name)] = f.kind == qxprint::FieldKind::Text ? nlohmann::json("") : nlohmann::json(0);
    minimal.update({{"dmSize", 220}, {"dmDriverExtra", 0}, {"dmFields", 0x100}, {"dmCopies", 2}});
    const std::string minimalMembers = minimal.dump().substr(1, minimal.dump().size() - 2);
    struct Case {
        std::string printer;  // members of printer.devmode
        std::string job;      // members of job.devmode
        std::string said;     // standard error
        std::string sameAs;   // the job devmode that prints the same bytes (empty: none)
    };
    const Case cases[] = {
        {"", R"("LineByCommand": 1)", note("LineByCommand", "1", "0", printer), ""},
        {R"("LineByCommand": 1)", R"("LineByCommand": 1)", "", ""},
        {"", R"("Dither": 4)", note("Dither", "4", "2", printer), ""},
        {"", R"("ColorAdjust": {"caContrast": 10})", note("ColorAdjust.caContrast", "10", "0", printer), ""},
        {"", R"("CompulsorySet": 1)", note("CompulsorySet", "1", "0", printer), ""},
        {"", R"("PaperID": 257, "FreePaper": {"PaperKind": 3})", note("FreePaper.PaperKind", "3", "0", printer),
         R"("PaperID": 257)"},
        {"", R"("FreePaper": {"PaperName": "Mine"})",
         note("FreePaper.PaperName", R"("Mine")", R"("フリーサイズ")", printer), ""},
        // The printer's compulsory settings keep every private field, a
        // value the driver does not offer too; the public orientation,
        // paper and copies still print.
        {R"("CompulsorySet": 1)", R"("PrintSpeed": 5)",
         note("PrintSpeed", "5", "2", "the printer's settings are compulsory"), ""},
        {R"("CompulsorySet": 1)", R"("PrintSpeed": 99)",
         note("PrintSpeed", "99", "2", "the printer's settings are compulsory"), ""},
        {R"("CompulsorySet": 1)", R"("PrintSpeed": 2, "dmCopies": 3)", "", R"("dmCopies": 3)"},
        // Values the driver drops, and public fields it never reads.
        {"", R"("dmOrientation": 3)", note("dmOrientation", "3", "1", printer), ""},
        // dmFields marks dmScale (0x10) besides the driver's own 0x270F.
        {"", R"("dmFields": 10015, "dmScale": 50)", note("dmScale", "50", "100", "the driver never reads dmScale"),
         ""},
        // Public fields dmFields leaves unmarked ask for nothing, and
        // neither does the devmode's head.
        {"", R"("dmFields": 1, "dmPaperSize": 257)", "", ""},
        {"", R"("dmFields": 0, "dmPaperSize": 9)", "", ""},
        {"", R"("dmScale": 50)", "", ""},
        {"", R"("dmFields": 256, "dmCopies": 2, "dmColor": 2, "dmDuplex": 2)", "", R"("dmCopies": 2)"},
        // The driver sets PaperID from dmPaperSize alone: unmarked, a
        // PaperID is not read, whatever paper it names.
        {"", R"("dmFields": 256, "dmCopies": 2, "PaperID": 259)",
         note("PaperID", "259", "258", "dmFields does not mark dmPaperSize, from which the driver sets PaperID"),
         R"("dmCopies": 2)"},
        {"", R"("dmFields": 256, "dmCopies": 2, "PaperID": 300)",
         note("PaperID", "300", "258", "dmFields does not mark dmPaperSize, from which the driver sets PaperID"),
         R"("dmCopies": 2)"},
        {"", minimalMembers, "", R"("dmCopies": 2)"},
        // The private fields the job's public ones decide.
        {"", R"("PaperID": 257, "dmPaperSize": 259)",
         note("PaperID", "257", "259", "the driver sets it from dmPaperSize"), R"("dmPaperSize": 259)"},
        {"", R"("PaperID": 258, "dmPaperSize": 259)", "", R"("dmPaperSize": 259)"},
        {"", R"("PaperID": 259, "dmPaperSize": 258)",
         note("PaperID", "259", "258", "the driver sets it from dmPaperSize"), ""},
        {"", R"("Copies": 3, "dmCopies": 1)", note("Copies", "3", "1", "the driver sets it from dmCopies"), ""},
        {"", R"("Copies": 5, "dmCopies": 0)", note("Copies", "5", "1", "the driver sets it from dmCopies"), ""},
        {"", R"("Copies": 0)", note("Copies", "0", "1", "the driver sets it from dmCopies"), ""},
        {"", R"("Orient": 2, "dmOrientation": 1)", note("Orient", "2", "1", "the driver sets it from dmOrientation"),
         ""},
        // The devmode's sizes decide what is read.
        {"", R"("dmDriverExtra": 0, "PrintSpeed": 6)",
         note("PrintSpeed", "6", "2", "the driver reads no private part with dmDriverExtra 0"), ""},
        {"", R"("dmSize": 188, "PrintSpeed": 6)",
         note("PrintSpeed", "6", "2", "the driver reads no private part with dmSize 188"), ""},
        {"", R"("dmSize": 80, "dmCopies": 3)", note("dmCopies", "3", "1", "the driver reads nothing past dmSize 80"),
         ""},
        // A paper past the devmode's size is not read, so not refused: it
        // prints as merged, as one the printer offers does.
        {"", R"("dmSize": 78, "dmPaperSize": 300)",
         note("dmPaperSize", "300", "258", "the driver reads nothing past dmSize 78"), ""},
        {"", R"("dmSize": 78, "dmPaperSize": 259)",
         note("dmPaperSize", "259", "258", "the driver reads nothing past dmSize 78"), ""},
        // The signature marks the devmode as the driver's; it is no setting.
        {"", R"("Signature": 0)", "", ""},
        // A MoveMode the continuous mechanism's table lacks is sent as its
        // first issue mode.
        {"", R"("MoveMode": 2)", note("MoveMode", "2", "0", "it is not one of the issue modes of Mecha 0"), ""},
        {"", R"("MoveMode": 1)", note("MoveMode", "1", "0", "it is not one of the issue modes of Mecha 0"), ""},
        // Copies below 1 print one copy, as documented.
        {"", R"("dmCopies": 0)", "", ""},
    };
    const auto out = dir / "out.kvml";
    auto print = [&](const std::string& printer, const std::string& job, Run* run) {
        const auto file = Write("job.json", R"({"printer": {"devmode": {)" + printer + R"(}}, "job": {"devmode": {)" +
                                                job + R"(}}, "pages": [[{"op": "line", "from": [20, 180], "to": [700, 180]}]]})");
        std::filesystem::remove(out);
        *run = Qxprint({file.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()});
        return Read(out);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer + " / " + c.job);
        Run same, run;
        const std::string expected = print(c.printer, c.sameAs, &same);
        ASSERT_EQ(same.status, 0) << same.err;
        const std::string stream = print(c.printer, c.job, &run);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.said);
        EXPECT_TRUE(stream == expected);
    }

    // What the print takes is held to the printer's present settings: a
    // change that makes a restated field one the driver does not offer
    // (FreePaper.Unit 1 makes the free paper's label width a length in
    // 0.001 inch narrower than the least label), and a speed the printer's
    // head density lacks, are refused naming the job's field.
    const struct {
        std::string printer, job, refusal;
    } refusals[] = {
        {"", R"("PaperID": 257, "FreePaper": {"Unit": 1})", ": job.devmode.FreePaper.Unit: 1 makes FreePaper.LabelWidth: "},
        {R"("HeadDensity": 203)", R"("PrintSpeed": 5)",
         ": job.devmode.PrintSpeed: 5 is not one the driver offers; valid: 0 to 4 or 255 (the speeds of HeadDensity "
         "203)\n"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.printer + " / " + r.job);
        Run refused;
        EXPECT_EQ(print(r.printer, r.job, &refused), "");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(r.refusal), std::string::npos) << refused.err;
    }
}

// A printer.devmode naming a signature of its own and no copies is stored
// with the driver's signature and one copy, each with a note: the driver
// still recognises the stored settings, so the papers registered beside
// them stay for every later job and store.
TEST_F(RefusedSettings, APrinterDevmodeKeepsTheDriversSignatureAndWithItThePrintersPapers) {
    const auto root = dir / "m", out = dir / "out.kvml";
    auto print = [&](const std::string& stored, const std::string& asked, Run* run) {
        const auto file = Write("job.json", R"({"printer": {"name": "Label", "add": true, "devmode": {)" + stored +
                                                R"(}}, "job": {"devmode": {)" + asked +
                                                R"(}}, "pages": [[{"op": "line", "from": [20, 180], "to": [700, 180]}]]})");
        std::filesystem::remove(out);
        *run = Qxprint({file.string(), "--driver", QX_DRIVER_FILE, "--root", root.string(), "-o", out.string()});
        return Read(out);
    };
    Run run;
    const std::string third = print(R"("PaperID": 260, "PaperNum": 3, "Papers": [{}, {}, {"PaperName": "Third",
        "Thickness": 3, "LabelWidth": 500, "LabelHeight": 300, "GapSize": 30, "PrintableWidth": 480,
        "PrintableHeight": 280}])",
                                    "", &run);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(print(R"("Signature": 0, "dmCopies": 0)", "", &run) == third);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "qxprint: note: printer.devmode.Signature: 0 is not taken; 672227609 is stored (it marks the driver's "
              "own devmode)\n"
              "qxprint: note: printer.devmode.dmCopies: 0 is not taken; 1 is stored (the driver takes a dmCopies "
              "below 1 as 1)\n");
    // The next store of a field, and a job asking for the third paper.
    EXPECT_TRUE(print(R"("dmCopies": 1)", "", &run) == third) << run.err;
    EXPECT_TRUE(print("", R"("dmPaperSize": 260)", &run) == third) << run.err;
}

// printer.devmode's public fields are stored as the driver merges a job's:
// one the merge does not take (an orientation it drops, a field it never
// reads, one past the named dmSize) and a private field a public one sets
// are stored as merged, with one note each naming both values and the
// merge's reason; the job prints the bytes of a printer.devmode naming what
// was stored. A public field dmFields leaves unmarked asks for nothing.
TEST_F(RefusedSettings, APrinterDevmodeFieldTheDriverDoesNotTakeIsStoredAsMerged) {
    auto note = [](const std::string& field, const std::string& asked, const std::string& stored,
                   const std::string& why) {
        return "qxprint: note: printer.devmode." + field + ": " + asked + " is not taken; " + stored + " is stored (" +
               why + ")\n";
    };
    const struct {
        std::string stored;  // members of printer.devmode
        std::string said;
        std::string sameAs;  // printer.devmode that prints the same
    } cases[] = {
        {R"("dmOrientation": 3)", note("dmOrientation", "3", "1", "the driver does not take that value"), ""},
        {R"("dmScale": 50)", note("dmScale", "50", "100", "the driver never reads dmScale"), ""},
        // The name of the paper it stores, the first registered one.
        {R"("dmFormName": "A4")",
         note("dmFormName", R"("A4")", R"("標準ラベル１ 63 x 58 mm")", "the driver never reads dmFormName"), ""},
        {R"("dmSize": 80, "dmCopies": 3)", note("dmCopies", "3", "1", "the driver reads nothing past dmSize 80"), ""},
        {R"("PaperID": 257, "dmPaperSize": 259)", note("PaperID", "257", "259", "the driver sets it from dmPaperSize"),
         R"("PaperID": 259)"},
        // A dmCopies below 1 is stored as the one copy the driver takes.
        {R"("Copies": 5, "dmCopies": 0)",
         note("Copies", "5", "1", "the driver sets it from dmCopies") +
             note("dmCopies", "0", "1", "the driver takes a dmCopies below 1 as 1"),
         ""},
        {R"("Orient": 2, "dmOrientation": 2, "dmCopies": 2)", "", R"("Orient": 2, "Copies": 2)"},
        // The stored devmode keeps the driver's signature, so the driver
        // goes on recognising it; restated, nothing is said.
        {R"("Signature": 0, "dmCopies": 3)",
         note("Signature", "0", "672227609", "it marks the driver's own devmode"), R"("dmCopies": 3)"},
        {R"("Signature": 672227609, "dmCopies": 3)", "", R"("dmCopies": 3)"},
        {R"("dmFields": 0, "dmPaperSize": 259)", "", ""},
    };
    const auto out = dir / "out.kvml";
    auto print = [&](const std::string& stored, Run* run) {
        const auto file = Write("job.json", R"({"printer": {"devmode": {)" + stored +
                                                R"(}}, "pages": [[{"op": "line", "from": [20, 180], "to": [700, 180]}]]})");
        std::filesystem::remove(out);
        *run = Qxprint({file.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()});
        return Read(out);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Run same, run;
        const std::string expected = print(c.sameAs, &same);
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_TRUE(print(c.stored, &run) == expected);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.said);
    }
}
