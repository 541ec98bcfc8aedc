// qxprint's line, path, text and barcode operations end to end: the page
// packet of a one-page job on the default label (305 dpi, a surface point
// (x, y) printed at (x, y)) compared with the commands worked out for it.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/printjob.h"

namespace {

using qxtest::Esc;
using qxtest::kJobHeader;
using qxtest::Packet;

class DrawOps : public qxtest::QxprintFixture {
protected:
    void SetUp() override {
        QxprintFixture::SetUp();
        driver = QX_DRIVER_FILE;
        ASSERT_TRUE(std::filesystem::exists(driver)) << "the driver module is not built: " << driver;
    }
    // The whole stream of a one-page job.
    qxprint::RunResult Print(const std::string& printer, const std::string& ops) {
        qxprint::RunOptions options;
        options.driverFile = driver;
        const std::string job = R"({"printer": )" + printer + R"(, "pages": [[)" + ops + "]]}";
        return qxprint::RunJob(qxprint::ParseJob(job, dir), options);
    }
    std::string Stream(const qxprint::RunResult& r) { return std::string(r.bytes.begin(), r.bytes.end()); }
    // The stream of a page whose body holds only commands (no raster).
    static std::string CommandsOnly(const std::string& body) {
        return Packet('0', kJobHeader) + Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + body + Esc("%0")) +
               Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"));
    }
    std::filesystem::path driver;
};

// "ZEPA X21" at 305 dpi: a fixed 17 x 17 cell whose ascent is 13 dots, and
// an advance of 17 at an em of 17 pixels.
const std::string kX21 = R"("op": "text", "face": "ZEPA X21", "height": 17)";
const std::string kX21Setup = Esc("L0101") + Esc("PR");

TEST_F(DrawOps, DeviceTextBecomesTextCommands) {
    struct Case {
        const char* name;
        std::string ops;
        std::string body;
    };
    const Case cases[] = {
        {"one run", "{" + kX21 + R"(, "origin": [100, 200], "text": "ABC"})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,ABC")},
        // Two pieces that continue one another join, in either order.
        {"joined", "{" + kX21 + R"(, "origin": [100, 200], "text": "AB"}, {)" + kX21 +
                       R"(, "origin": [134, 200], "text": "CD"})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,ABCD")},
        {"joined backwards", "{" + kX21 + R"(, "origin": [134, 200], "text": "CD"}, {)" + kX21 +
                                 R"(, "origin": [100, 200], "text": "AB"})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,ABCD")},
        // A wider advance opens a new segment with its own pitch.
        {"wider advance", "{" + kX21 + R"(, "origin": [100, 200], "text": "ABC", "advances": [17, 20, 17]})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,AB") + Esc("%0") +
             Esc("H138") + Esc("V188") + Esc("P0") + Esc("X21,C")},
        // Up the page: the cell lies 13 dots left of the baseline, the
        // characters advance upwards.
        {"quarter turn", "{" + kX21 + R"(, "origin": [100, 200], "text": "AB", "escapement": 900})",
         kX21Setup + Esc("%1") + Esc("H88") + Esc("V201") + Esc("P0") + Esc("X21,AB")},
        // Enumerated one glyph at a time, the pieces join again.
        {"runs of one", "{" + kX21 + R"(, "origin": [100, 200], "text": "ABC", "runs": 1})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,ABC")},
        // A fixed advance goes to every character of a font without
        // double-byte characters.
        {"fixed advance", "{" + kX21 + R"(, "origin": [100, 200], "text": "ABC", "charInc": 20})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P3") + Esc("X21,ABC")},
        // "ZEPA 漢字 24": a 12 x 24 cell with a 25-dot ascent and one dot of
        // extra height; the characters in code page 932, selected with "B".
        {"shift-jis", R"({"op": "text", "face": "ZEPA 漢字 24", "height": 24, "origin": [100, 200],
                          "text": "\u3042\u3044"})",
         Esc("L0101") + Esc("PR") + Esc("%0") + Esc("H101") + Esc("V175") + Esc("P0") + Esc("K9B") +
             "\x82\xa0\x82\xa2"},
        // A fixed advance of 24: single-byte characters take half of it.
        {"shift-jis fixed advance", R"({"op": "text", "face": "ZEPA 漢字 24", "height": 24, "origin": [100, 200],
                                        "text": "A\u3042B", "charInc": 24})",
         Esc("L0101") + Esc("PR") + Esc("%0") + Esc("H101") + Esc("V175") + Esc("P0") + Esc("K9B") +
             "A\x82\xa0" "B"},
        // The printer-control font sends its text as a command of its own.
        {"control font", R"js({"op": "text", "face": "ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)", "height": 33, "origin": [10, 40],
                               "text": "H0100"})js",
         Esc("H0100")},
        // Text that would end the command carries no ESC.
        {"escape in text", "{" + kX21 + R"(, "origin": [100, 200], "text": "A\u001bQ"})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P0") + Esc("X21,A Q")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Print("{}", c.ops);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Stream(r), CommandsOnly(c.body));
    }
}

// Create fonts and the outline table from the job's printer data.
const std::string kFontData = R"({"data": {
    "CreateFont Data": [
      {"FontName": "Num X21", "FontKind": 0, "DecoFontName": "Num X21", "ResiFontName": "X21", "Size": 2,
       "Decorate": 1, "ExpandX": 1, "ExpandY": 1, "Pitch": 1,
       "Range": 1, "PrintNum": 1, "Incriment": -1, "ActivateData": 3, "NegativeData": 0, "Mode": 0},
      {"FontName": "Rev X21", "FontKind": 0, "DecoFontName": "Rev X21", "ResiFontName": "X21", "Size": 2,
       "Decorate": 1, "ExpandX": 1, "ExpandY": 1, "Pitch": 1, "ColorRevolution": 1},
      {"FontName": "Bar UPC", "FontKind": 1, "BarFontName": "Bar UPC", "FontCategory": 8200, "BarcodeKind": 100,
       "BARCODEPARAM": {"BarcodeID": 100, "Unit": 0, "Height": 100, "Expand": 3}},
      {"FontName": "Bar QR", "FontKind": 1, "BarFontName": "Bar QR", "FontCategory": 8200, "BarcodeKind": 1500,
       "BARCODEPARAM": {"BarcodeID": 1500, "Unit": 2, "CellSize": 4, "ErrCollectLebel": 2}}
    ],
    "Agfa TrueType Font": [
      {"FontName": "DejaVu Sans", "FontKind": 2, "DecoFontName": "DejaVu Sans", "ResiFontName": "DejaVu Sans"},
      {"FontName": "Outline B", "FontKind": 2, "DecoFontName": "Outline B", "ResiFontName": "Outline B"},
      {"FontName": "Outline C", "FontKind": 2, "DecoFontName": "Outline C", "ResiFontName": "Outline C", "Decorate": 1},
      {"FontName": "Outline D", "FontKind": 2, "DecoFontName": "Outline D", "ResiFontName": "Outline D", "Decorate": 1}
    ]}})";

TEST_F(DrawOps, CreateFontsAndOutlineFaces) {
    struct Case {
        const char* name;
        std::string ops;
        std::string body;
    };
    const Case cases[] = {
        // Numbering first, then the whole text with the decorated font's
        // pitch 2.
        {"numbered", R"({"op": "text", "face": "Num X21", "height": 17, "origin": [100, 200], "text": "0001"})",
         kX21Setup + Esc("F0001-0001,03,00,0") + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P2") +
             Esc("X21,0001")},
        // Reversed: an area as long as the characters with their extra 2 dots
        // each (17 + 2 per character), as high as the cell.
        {"reversed", R"({"op": "text", "face": "Rev X21", "height": 17, "origin": [100, 200], "text": "AB"})",
         kX21Setup + Esc("%0") + Esc("H101") + Esc("V188") + Esc("P2") + Esc("X21,AB") + Esc("%0") + Esc("H101") +
             Esc("V188") + Esc("(38,17")},
        // Text in a barcode font is the barcode's data, placed at its cell:
        // the font's ascent of 33 dots in a 33-dot cell is 8954 of 8782
        // units scaled, 34 dots at an em of 33.
        {"barcode font", R"({"op": "text", "face": "Bar QR", "height": 33, "origin": [100, 400], "text": "HELLO"})",
         Esc("%0") + Esc("H101") + Esc("V367") + Esc("2D30,Q,04,0,0") + Esc("DN") + "0005,HELLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Print(kFontData, c.ops);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Stream(r), CommandsOnly(c.body));
    }
    // A TrueType face the outline table names prints as the printer's
    // outline font at its em height.
    auto outline = Print(kFontData, R"({"op": "text", "face": "DejaVu Sans", "height": 40, "origin": [100, 600],
                                        "text": "Hi"})");
    if (outline.error.find("no font face") != std::string::npos) GTEST_SKIP() << outline.error;
    EXPECT_NE(Stream(outline).find(Esc("PS") + Esc("%0")), std::string::npos);
    EXPECT_NE(Stream(outline).find(Esc("RDA00,040,040,Hi")), std::string::npos);
    EXPECT_EQ(Stream(outline).find(Esc("GB")), std::string::npos);
    // The face's own bold style is no simulation.
    auto bold = Print(kFontData, R"({"op": "text", "face": "DejaVu Sans", "height": 40, "origin": [100, 600],
                                     "text": "Hi", "weight": 700})");
    EXPECT_NE(Stream(bold).find(Esc("RDA00,040,040,Hi")), std::string::npos);
}

TEST_F(DrawOps, TextInAFaceNoTableNamesIsDrawn) {
    auto r = Print("{}", R"({"op": "text", "face": "DejaVu Sans", "height": 40, "origin": [100, 200], "text": "H"})");
    if (r.error.find("no font face") != std::string::npos) GTEST_SKIP() << r.error;
    EXPECT_EQ(r.error, "");
    const std::string s = Stream(r);
    EXPECT_NE(s.find(Esc("GB")), std::string::npos);     // raster
    EXPECT_EQ(s.find(Esc("PR")), std::string::npos);     // no text commands

    auto missing = Print("{}", R"({"op": "text", "face": "No Such Face 9", "height": 40, "origin": [1, 1], "text": "H"})");
    EXPECT_NE(missing.error.find("no font face \"No Such Face 9\""), std::string::npos) << missing.error;
}

TEST_F(DrawOps, BarcodeMarkerBecomesABarcode) {
    // UPC-A, 10 mm high at 305 dpi: 120 dots; at most 11 data bytes.
    const std::string upc = R"("param": {"BarcodeID": 100, "Unit": 0, "Height": 100, "Expand": 3)";
    struct Case {
        const char* name;
        std::string op;
        std::string body;
    };
    const Case cases[] = {
        {"upright", R"({"op": "barcode", "rect": [100, 300, 300, 400], "size": [400, 100], "OffsetX": 10, )" + upc +
                        R"(}, "data": "012345678905"})",
         Esc("%0") + Esc("H111") + Esc("V301") + Esc("BH03120") + "01234567890"},
        // Turned a quarter: the origin is (x + OffsetY, y + height - OffsetX).
        {"quarter turn", R"({"op": "barcode", "rect": [100, 300, 300, 400], "size": [400, 100], "OffsetX": 10, )" +
                             upc + R"(, "Rotate": 1}, "data": "012345678905"})",
         Esc("%1") + Esc("H101") + Esc("V391") + Esc("BH03120") + "01234567890"},
        // A barcode whose origin lies on the page prints as its command,
        // whatever part of its rectangle reaches past the page: a JAN-13
        // (8 mm high: 96 dots) at (600, 500) in a rectangle to 740 on the
        // 720-dot page, and a rectangle from left of the page turned by 180
        // degrees, whose origin is its bottom-right corner (100, 400).
        {"overhanging the right edge",
         R"({"op": "barcode", "rect": [600, 500, 740, 600], "param": {"BarcodeID": 400, "Unit": 0, "Height": 80,
            "Expand": 3}, "data": "4901234567894"})",
         Esc("%0") + Esc("H601") + Esc("V501") + Esc("B303096") + "4901234567894"},
        {"turned, from left of the page", R"({"op": "barcode", "rect": [-100, 300, 100, 400], )" + upc +
                                              R"(, "Rotate": 2}, "data": "012345678905"})",
         Esc("%2") + Esc("H101") + Esc("V401") + Esc("BH03120") + "01234567890"},
        // A QR code counts its data.
        {"qr", R"({"op": "barcode", "rect": [0, 0, 400, 100], "param": {"BarcodeID": 1500, "Unit": 2, "CellSize": 5,
                  "ErrCollectLebel": 1}, "data": "HELLO WORLD"})",
         Esc("%0") + Esc("H1") + Esc("V1") + Esc("2D30,M,05,0,0") + Esc("DN") + "0011,HELLO WORLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Print("{}", c.op);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Stream(r), CommandsOnly(c.body));
    }
}

// An application draws a barcode as the marker bitmap and then its own
// picture of it over the same rectangle; the driver prints the first as the
// barcode command and leaves out the second. Each barcode operation is one
// barcode, and the drawing after it prints.
TEST_F(DrawOps, EachBarcodeOperationPrintsOneBarcodeAndKeepsWhatFollows) {
    Write("bits.pbm", "P1 16 1 1111000010100101");
    // The Code 128 of "ABC" (kind 700, 2 dots a module, 100 dots high) at
    // (100, 300) and a QR code (kind 1500, cell 4 dots) at (400, 300).
    const std::string code128 = R"({"op": "barcode", "rect": [100, 300, 300, 400], "param": {"BarcodeID": 700,
                                    "Unit": 2, "Height": 100, "Expand": 2}, "data": "ABC"})";
    const std::string qr = R"({"op": "barcode", "rect": [400, 300, 520, 420], "param": {"BarcodeID": 1500,
                               "Unit": 2, "CellSize": 4}, "data": "QR"})";
    const std::string code128Body = Esc("%0") + Esc("H101") + Esc("V301") + Esc("BG02100") + "ABC";
    const std::string qrBody = Esc("%0") + Esc("H401") + Esc("V301") + Esc("2D30,L,04,0,0") + Esc("DN") + "0002,QR";
    // The 16 x 1 bitmap copied at (16, 8): one raster block.
    const std::string image = R"({"op": "image", "file": "bits.pbm", "rect": [16, 8, 32, 9]})";
    const std::string imageRaster = Esc("H17") + Esc("V9") + Esc("GB002001") + "\xf0\xa5" + std::string(14, '\0');
    auto page = [](const std::string& body, const std::string& raster) {
        return Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + body + Esc("%0")) +
               (raster.empty() ? "" : Packet('0', raster)) + Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"));
    };
    struct Case {
        const char* name;
        std::string pages;
        std::string stream;
    };
    const Case cases[] = {
        {"barcode then barcode", "[" + code128 + ", " + qr + "]",
         Packet('0', kJobHeader) + page(code128Body + qrBody, "")},
        {"barcode then an image", "[" + code128 + ", " + image + "]",
         Packet('0', kJobHeader) + page(code128Body, imageRaster)},
        {"a barcode on each page", "[" + code128 + "], [" + qr + "]",
         Packet('0', kJobHeader) + page(code128Body, "") + page(qrBody, "")},
        // Without "size" the marker bitmap grows to hold the head, the
        // 2990-byte record and the data: a QR code in a 120 x 120 rectangle.
        {"a small rectangle", "[" + qr + "]", Packet('0', kJobHeader) + page(qrBody, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qxprint::RunOptions options;
        options.driverFile = driver;
        auto r = qxprint::RunJob(qxprint::ParseJob(R"({"pages": [)" + c.pages + "]}", dir), options);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Stream(r), c.stream);
    }

    // A size too small for the marker is refused, naming the operation and
    // the size that holds it: 40 + 2990 + 2 + 4 bytes in rows of 16 bytes
    // (120 pixels rounded up to whole words) are 190 rows.
    try {
        qxprint::ParseJob(R"({"pages": [[)" + qr.substr(0, qr.size() - 1) + R"(, "size": [120, 120]}]]})", dir);
        ADD_FAILURE() << "a marker bitmap too small was taken";
    } catch (const qxprint::JobError& e) {
        EXPECT_NE(std::string(e.what()).find("pages[0][0] (barcode).size: a bitmap of 120 x 120 holds 1920 bytes; "
                                             "the marker needs 3036"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("120 x 190 or larger"), std::string::npos) << e.what();
    }
}

// "clip": null, no clip object: every operation takes it, and a black fill
// then reaches the box conversion and becomes a rule.
TEST_F(DrawOps, EveryOperationTakesClipNull) {
    Write("bits.pbm", "P1 16 1 1111000010100101");
    const std::string on = R"({"devmode": {"LineByCommand": 1}})";
    const std::string ops[] = {
        R"({"op": "image", "file": "bits.pbm", "rect": [16, 8, 32, 9], "clip": null})",
        R"({"op": "line", "from": [10, 20], "to": [110, 20], "clip": null})",
        R"({"op": "path", "figures": [{"points": [[10, 20], [110, 20]]}], "stroke": {}, "clip": null})",
        "{" + kX21 + R"(, "origin": [100, 200], "text": "ABC", "clip": null})",
        R"({"op": "barcode", "rect": [0, 0, 400, 100], "param": {"BarcodeID": 1500}, "data": "A", "clip": null})",
    };
    for (const std::string& op : ops) {
        SCOPED_TRACE(op);
        auto r = Print(on, op);
        EXPECT_EQ(r.error, "");
        EXPECT_NE(Stream(r), "");
    }
    // The black rectangle (0, 50)-(100, 53): a rule 2 dots wide, 99 long.
    auto fill = Print(on, R"({"op": "fill", "rect": [0, 50, 100, 53], "clip": null})");
    EXPECT_EQ(fill.error, "");
    EXPECT_EQ(Stream(fill), CommandsOnly(Esc("H1") + Esc("V51") + Esc("FW02H0099")));
}

TEST_F(DrawOps, RulesAndBoxesWhileLineByCommandIsOn) {
    const std::string on = R"({"devmode": {"LineByCommand": 1}})";
    struct Case {
        const char* name;
        std::string op;
        std::string body;
    };
    const Case cases[] = {
        {"line", R"({"op": "line", "from": [10, 20], "to": [110, 20]})",
         Esc("H11") + Esc("V21") + Esc("FW01H0100")},
        {"3-dot stroke", R"({"op": "path", "figures": [{"points": [[10, 20], [110, 20]]}],
                             "stroke": {"width": 3, "cap": "butt", "join": "bevel"}})",
         Esc("H11") + Esc("V20") + Esc("FW03H0100")},
        // The box's outer size: 100 + 2 wide, 50 + 2 high.
        {"box", R"({"op": "path", "figures": [{"points": [[10, 10], [110, 10], [110, 60], [10, 60]], "closed": true}],
                    "stroke": {"width": 2, "cap": "butt", "join": "bevel"}})",
         Esc("H10") + Esc("V10") + Esc("FW0202V0052H0102")},
        // A rule reaching past the page prints its visible part in place:
        // from x -100 to 100, the 100 dots from 0.
        {"a line from left of the page", R"({"op": "line", "from": [-100, 20], "to": [100, 20]})",
         Esc("H1") + Esc("V21") + Esc("FW01H0100")},
        // A 3-dot stroke centred on row 0: rows 0 and 1 are on the page.
        {"a wide stroke on the top edge", R"({"op": "path", "figures": [{"points": [[10, 0], [110, 0]]}],
                                              "stroke": {"width": 3, "cap": "butt", "join": "bevel"}})",
         Esc("H11") + Esc("V1") + Esc("FW02H0100")},
        {"a vertical line from above the page", R"({"op": "line", "from": [30, -50], "to": [30, 50]})",
         Esc("H31") + Esc("V1") + Esc("FW01V0050")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Print(on, c.op);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(Stream(r), CommandsOnly(c.body));
    }
    // Round caps on a wide pen, or the switch off: raster.
    auto round = Print(on, R"({"op": "path", "figures": [{"points": [[10, 20], [110, 20]]}], "stroke": {"width": 3}})");
    EXPECT_EQ(Stream(round).find(Esc("FW")), std::string::npos);
    EXPECT_NE(Stream(round).find(Esc("GB")), std::string::npos);
    auto off = Print("{}", R"({"op": "line", "from": [10, 20], "to": [110, 20]})");
    EXPECT_EQ(Stream(off).find(Esc("FW")), std::string::npos);
    EXPECT_NE(Stream(off).find(Esc("GB")), std::string::npos);
    // A converted outline still has its fill drawn.
    auto filled = Print(on, R"({"op": "path", "figures": [{"points": [[10, 10], [110, 10], [110, 60], [10, 60]],
                                 "closed": true}], "stroke": {"width": 2, "cap": "butt", "join": "bevel"},
                                 "fill": {"color": "#000000"}})");
    EXPECT_NE(Stream(filled).find(Esc("FW0202V0052H0102")), std::string::npos);
    EXPECT_NE(Stream(filled).find(Esc("GB")), std::string::npos);
}

}  // namespace

namespace {

class OffPage : public DrawOps {};

// A box the label's edge cuts and a barcode whose origin lies off the page
// print as the engine draws them: no box or barcode command at a position
// moved onto the page or wrapped.
TEST_F(OffPage, BoxesAndBarcodesThatDoNotFitPrintAsDrawn) {
    const std::string on = R"({"devmode": {"LineByCommand": 1}})";
    // A 4-dot border at the page's edge, and barcodes whose origin lies off
    // the page (left of it, or past it): the same stream as the engine's
    // drawing of them, with no rule, box or barcode command and no wrapped
    // position.
    struct Drawn {
        const char* name;
        std::string op;
        std::string asDrawn;  // the same drawing the engine draws itself
    };
    const std::string border = R"({"op": "path", "figures": [{"points": [[0, 0], [100, 0], [100, 50], [0, 50]],
                                   "closed": true}], "stroke": {"width": 4, "cap": "butt", "join": "bevel"}})";
    const std::string param = R"("param": {"BarcodeID": 700, "Unit": 2, "Height": 100, "Expand": 2}, "data": "ABC")";
    const Drawn drawn[] = {
        {"a border at the page's edge", border, border},
        {"a barcode left of the page", R"({"op": "barcode", "rect": [-100, 300, 100, 400], )" + param + "}",
         R"({"op": "image", "file": "bars.pbm", "rect": [-100, 300, 100, 400], "mode": "coloroncolor"})"},
        {"a barcode whose origin is past the page",
         R"({"op": "barcode", "rect": [100, 300, 300, 400], "OffsetX": 65000, )" + param + "}",
         R"({"op": "image", "file": "bars.pbm", "rect": [100, 300, 300, 400], "mode": "coloroncolor"})"},
    };
    // The barcode's own picture as qxprint draws it: bars of 2 pixels.
    Write("bars.pbm", "P1 16 1 1100110011001100");
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.name);
        auto r = Print(on, d.op);
        EXPECT_EQ(r.error, "");
        const std::string s = Stream(r);
        EXPECT_EQ(s, Stream(Print("{}", d.asDrawn)));
        EXPECT_EQ(s.find(Esc("FW")), std::string::npos);
        EXPECT_EQ(s.find(Esc("BG")), std::string::npos);
        EXPECT_NE(s.find(Esc("GB")), std::string::npos);
    }
}

// The page's 1001st text item does not fit the driver's text queues: the
// job fails naming the page and the operation, and nothing is written.
TEST_F(DrawOps, TheThousandAndFirstTextItemFailsTheJob) {
    std::string ops;
    int n = 0;
    // Items that join no other: two faces at 576 places apart.
    for (const char* face : {"ZEPA X21", "ZEPA X22"})
        for (int y = 40; y <= 640 && n < 1001; y += 20)
            for (int x = 10; x <= 690 && n < 1001; x += 40, ++n)
                ops += std::string(n ? ", " : "") + R"({"op": "text", "face": ")" + face + R"(", "height": 17, "origin": [)" +
                       std::to_string(x) + ", " + std::to_string(y) + R"(], "text": "A"})";
    ASSERT_EQ(n, 1001);
    auto job = Write("job.json", R"({"pages": [[)" + ops + "]]}");
    Run r = Qxprint({job.string(), "--driver", driver.string(), "-o", (dir / "out.kvml").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pages[0][1000] (text): the page's text queues hold no more items (1000 at most)"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.kvml"));
    // The first thousand print.
    const size_t last = ops.rfind(", {");
    auto fits = Write("job.json", R"({"pages": [[)" + ops.substr(0, last) + "]]}");
    EXPECT_EQ(Qxprint({fits.string(), "--driver", driver.string(), "-o", (dir / "out.kvml").string()}).status, 0);
}

// The largest paper the paper limits take, larger than the printer prints:
// the job header announces the label cut to 1248 x 2400 dots, and the raster keeps to it whichever way the page
// is turned. Positions are the stream's own: a turned page is sent in rows
// of the turned frame after its rotation command, so a landscape label's
// 1248 dots across are 156 blocks of 8 rows.
TEST_F(DrawOps, RasterStaysInsideTheAnnouncedLabel) {
    struct Turn {
        int orient, flip;
        LONG left, top, right, bottom;
        size_t blocks;
    };
    // The label's last 6 mm lie beyond its printable length (206 - 200 mm,
    // 72 dots): a turned page keeps them blank, 9 blocks of 8 rows fewer on
    // the upright label turned over, 72 dots less of the landscape rows.
    const Turn turns[] = {
        {1, 0, 0, 0, 1248, 2400, 300},
        {2, 0, 0, 2400, 3648 - 72, 2408, 156},
        {1, 1, 1247, 7 + 72, 2495, 2407, 300 - 9},
        {2, 1, 7, 0, 3647, 8, 156},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE("Orient " + std::to_string(t.orient) + ", Flip " + std::to_string(t.flip));
        // The largest label the paper limits take, 118 x 206 mm (1416 x 2473
        // dots at 305 dpi), printable over the widest and longest area, 104 x
        // 200 mm.
        const std::string big = R"({"devmode": {"PaperID": 257, "Orient": )" + std::to_string(t.orient) +
                                R"(, "Flip": )" + std::to_string(t.flip) + R"(, "FreePaper": {"Unit": 0,
            "LabelWidth": 1180, "LabelHeight": 2060, "GapSize": 30, "PrintableLeft": 0, "PrintableTop": 0,
            "PrintableWidth": 1040, "PrintableHeight": 2000}}})";
        auto r = Print(big, R"({"op": "fill", "rect": [0, 0, 3000, 3000], "color": "#000000"})");
        EXPECT_EQ(r.error, "");
        const std::string s = Stream(r);
        EXPECT_NE(s.find(Esc("A124001248")), std::string::npos);
        // Every raster block: ESC H x+1, ESC V y+1, ESC GB www 001 and 8 rows.
        LONG left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
        size_t blocks = 0;
        for (size_t at = s.find(Esc("GB")); at != std::string::npos; at = s.find(Esc("GB"), at + 1)) {
            const size_t v = s.rfind(Esc("V"), at), h = s.rfind(Esc("H"), v);
            ASSERT_NE(h, std::string::npos);
            const LONG x = std::stol(s.substr(h + 2, v - h - 2)) - 1, y = std::stol(s.substr(v + 2, at - v - 2)) - 1;
            const LONG w = std::stol(s.substr(at + 3, 3));
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 8 * w);
            bottom = std::max(bottom, y + 8);
            ++blocks;
        }
        EXPECT_EQ(blocks, t.blocks);
        EXPECT_EQ(left, t.left);
        EXPECT_EQ(top, t.top);
        EXPECT_EQ(right, t.right);
        EXPECT_EQ(bottom, t.bottom);
    }
}

}  // namespace
