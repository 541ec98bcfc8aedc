// Reading job files: what a good one holds, and every fault ending with a
// message that names it, a non-zero exit and no output at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "driver/common/createfont.h"
#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jobfile.h"

using namespace qxprint;

namespace {

using JobFileTest = qxtest::QxprintFixture;

// Every member a job file can hold is set here at once, so each Job field can be checked against
// one input. The image is named by a bare file name and written into the same fixture directory as
// job.json.
TEST_F(JobFileTest, ReadsEveryMember) {
    Write("ramp.pgm", "P2 2 1 255 0 255");
    Job job = ReadJobFile(Write("job.json", R"({
      "printer": {"name": "Shelf", "os": "6.1s", "devmode": {"CutNum": 2},
                  "data": {"Extra": "0aFF 10"}},
      "job": {"document": "Box", "id": 7, "devmode": {"Orient": 2}},
      "pages": [
        [{"op": "fill", "rect": [1, 2, 3, 4], "color": "#102030", "clip": [0, 0, 2, 2]},
         {"op": "image", "file": "ramp.pgm", "rect": [0, 0, 4, 2], "mode": "halftone", "rop": "SRCAND"}],
        [{"op": "copies", "n": 3}, {"op": "passthrough", "hex": "1b41"}],
        []
      ]})"));
    // The printer name comes back as a UTF-16 string, though the JSON text is UTF-8.
    EXPECT_EQ(job.printerName, u"Shelf");
    ASSERT_TRUE(job.os);
    // "6.1s" splits into major 6 and minor 1, and the trailing "s" sets server.
    EXPECT_EQ(job.os->major, 6u);
    EXPECT_EQ(job.os->minor, 1u);
    EXPECT_TRUE(job.os->server);
    ASSERT_TRUE(job.printerDevmode);
    EXPECT_EQ((*job.printerDevmode)["CutNum"], 2);
    ASSERT_EQ(job.printerData.size(), 1u);
    // "0aFF 10" gives three bytes, so hex digits may be either case and a space may stand between
    // pairs.
    EXPECT_EQ(job.printerData[0].second, (std::vector<BYTE>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(job.document, u"Box");
    EXPECT_EQ(job.jobId, 7u);
    ASSERT_TRUE(job.jobDevmode);
    ASSERT_EQ(job.pages.size(), 3u);
    // std::get throws if this op is not a FillOp, so an operation read as the wrong kind fails the
    // test here.
    const auto& fill = std::get<FillOp>(job.pages[0][0]);
    EXPECT_EQ(fill.rgb, 0x302010u);  // RGB() order: red in the lowest byte
    ASSERT_TRUE(fill.clip.rect);
    EXPECT_EQ(fill.clip.rect->right, 2);
    const auto& image = std::get<ImageOp>(job.pages[0][1]);
    // The mode and rop names map to the GDI stretch-mode constant and the ROP4 value of the same
    // name.
    EXPECT_EQ(image.mode, ULONG(HALFTONE));
    EXPECT_EQ(image.rop, ROP4_SRCAND);
    // job.images holds one entry per image file, and ImageOp::image is an index into it, used on
    // the next lines to reach the probed header.
    ASSERT_EQ(job.images.size(), 1u);
    EXPECT_EQ(job.images[image.image].info.kind, PnmInfo::Kind::Grey);
    EXPECT_EQ(job.images[image.image].info.width, 2u);
    // Page 1 holds a copies op and a passthrough op; "1b41" becomes the two bytes 0x1B 0x41.
    EXPECT_EQ(std::get<CopiesOp>(job.pages[1][0]).n, 3u);
    EXPECT_EQ(std::get<PassthroughOp>(job.pages[1][1]).bytes, (std::vector<BYTE>{0x1B, 0x41}));
    // An empty page array is kept as an empty page, so the job still has three pages.
    EXPECT_TRUE(job.pages[2].empty());
}

// ParseJob takes JSON text and the directory that relative image names are resolved against, here
// the one holding a.pgm (1 x 1 raw grey, one byte 0x80).
TEST_F(JobFileTest, DefaultsWhenMembersAreAbsent) {
    Job job = ParseJob(R"({"pages": [[{"op": "fill", "rect": [0, 0, 1, 1]},
                                       {"op": "image", "file": "a.pgm", "rect": [0, 0, 1, 1]}]]})",
                       Write("a.pgm", "P5 1 1 255\n\x80").parent_path());
    // The defaults are printer "PLAXEN", document "Test", no OS, no job id and no job devmode.
    EXPECT_EQ(job.printerName, u"PLAXEN");
    EXPECT_FALSE(job.os);
    EXPECT_EQ(job.document, u"Test");
    EXPECT_FALSE(job.jobId);
    EXPECT_FALSE(job.jobDevmode);
    // Without "color" a fill is 0, which is black, and without "clip" neither the clip rectangle
    // nor the none flag is set.
    EXPECT_EQ(std::get<FillOp>(job.pages[0][0]).rgb, 0u);
    EXPECT_FALSE(std::get<FillOp>(job.pages[0][0]).clip.rect);
    EXPECT_FALSE(std::get<FillOp>(job.pages[0][0]).clip.none);
    // An image op without "mode" or "rop" gets BLACKONWHITE and SRCCOPY.
    EXPECT_EQ(std::get<ImageOp>(job.pages[0][1]).mode, ULONG(BLACKONWHITE));
    EXPECT_EQ(std::get<ImageOp>(job.pages[0][1]).rop, ROP4_SRCCOPY);
}

// Each faulty job file: the message names the fault, the exit is non-zero
// and neither the output file nor standard output receives a byte.
TEST_F(JobFileTest, FaultsEndWithAMessageAndNoOutput) {
    // maxval 300 is above the allowed 1 to 255, so any case that reaches this file's header fails
    // on it. The mode and rop cases also name bad.pgm, yet they expect their own fault in the
    // message.
    Write("bad.pgm", "P5 1 1 300\n\x01");
    // Each case pairs the job text with a fragment that must appear somewhere in standard error.
    struct Case {
        std::string json;
        const char* fragment;
    };
    // Syntax positions are 1-based. In `{"pages": [` the last character, the "[", is column 11,
    // where input ends. The nesting case puts its first "[" at column 11 under the depth-1 object,
    // so the 64th bracket, at column 74, is the first to pass 64 levels. The copies counts
    // 4294967295 and 18446744073709551615 must be reported as written, not wrapped. In the last
    // devmode case, the bytes after 68 zero bytes are dc 00 20 01: dmSize 220 and dmDriverExtra
    // 288, far more than the 72 bytes given.
    const Case cases[] = {
        // The place of a syntax error as line and column, without the JSON
        // reader's own tags.
        {R"({"pages": [)", "job.json:1:11: not JSON: unexpected end of input"},
        {"{\"pages\": [],\n \"job\": {\"id\": 7,}}", "job.json:2:18: not JSON: unexpected '}'"},
        {R"({"pages": [], "job": {"id": 1E999}})", "job.json:1:33: not JSON: number overflow"},
        {"{\"pages\": " + std::string(60000, '['), "job.json:1:74: nested deeper than 64 levels"},
        {R"([])", "job file: must be an object"},
        {R"({})", "\"pages\" is missing"},
        {R"({"pages": [], "extra": 1})", "job file.extra: unknown member"},
        {R"({"pages": {}})", "pages: must be an array of pages"},
        {R"({"pages": [{}]})", "pages[0]: must be an array of operations"},
        {R"({"pages": [[{"rect": [0,0,1,1]}]]})", "pages[0][0]: has no \"op\""},
        {R"({"pages": [[{"op": "circle"}]]})", "pages[0][0].op: unknown operation \"circle\" (fill, image, copies"},
        {R"({"pages": [[{"op": "fill"}]]})", "pages[0][0] (fill): fill needs \"rect\""},
        {R"({"pages": [[{"op": "fill", "rect": [0,0,1]}]]})", "pages[0][0] (fill).rect: must be an array of four integers"},
        {R"({"pages": [[{"op": "fill", "rect": [5,0,1,1]}]]})", "must have left < right"},
        {R"({"pages": [[{"op": "fill", "rect": [0,0,1,"1"]}]]})", "pages[0][0] (fill).rect[3]: must be an integer"},
        {R"({"pages": [[{"op": "fill", "rect": [0,0,1,99999999]}]]})", "rect[3]: 99999999 is out of range"},
        {R"({"pages": [[{"op": "fill", "rect": [0,0,1,1], "color": "red"}]]})", "color: must be a colour \"#RRGGBB\""},
        {R"({"pages": [[{"op": "fill", "rect": [0,0,1,1], "colour": "#000000"}]]})", "pages[0][0] (fill).colour: unknown member"},
        {R"({"pages": [[], [{"op": "copies"}]]})", "pages[1][0] (copies): copies needs \"n\""},
        // The copy count the driver takes, as the devmode's Copies is held to it.
        {R"({"pages": [[{"op": "copies", "n": 0}]]})",
         "pages[0][0] (copies).n: 0 is not one the driver offers; valid: 1 to 32767"},
        {R"({"pages": [[{"op": "copies", "n": -1}]]})", "(copies).n: -1 is not one the driver offers"},
        {R"({"pages": [[{"op": "copies", "n": 40000}]]})", "(copies).n: 40000 is not one the driver offers"},
        {R"({"pages": [[{"op": "copies", "n": 4294967295}]]})", "(copies).n: 4294967295 is not one the driver offers"},
        {R"({"pages": [[{"op": "copies", "n": 18446744073709551615}]]})", "(copies).n: 18446744073709551615 is not one"},
        {R"({"pages": [[{"op": "passthrough", "hex": "1b4"}]]})", "hex: must be hex bytes"},
        {R"({"pages": [[{"op": "passthrough", "hex": "zz"}]]})", "hex: must be hex bytes"},
        {R"({"pages": [[{"op": "image", "rect": [0,0,1,1]}]]})", "image needs \"file\""},
        {R"({"pages": [[{"op": "image", "file": "none.pgm", "rect": [0,0,1,1]}]]})", "none.pgm: no such file"},
        {R"({"pages": [[{"op": "image", "file": "bad.pgm", "rect": [0,0,1,1]}]]})", "bad.pgm: bad maxval (1 to 255)"},
        {R"({"pages": [[{"op": "image", "file": "job.json", "rect": [0,0,1,1]}]]})",
         "job.json: not a PBM, PGM or PPM file"},
        {R"({"pages": [[{"op": "image", "file": "bad.pgm", "rect": [0,0,1,1], "mode": "fast"}]]})", "unknown mode \"fast\""},
        {R"({"pages": [[{"op": "image", "file": "bad.pgm", "rect": [0,0,1,1], "rop": "PATCOPY"}]]})", "unknown raster operation"},
        {R"({"printer": {"nam": "x"}, "pages": []})", "printer.nam: unknown member"},
        {R"({"printer": {"name": ""}, "pages": []})", "printer.name: must be 1 to 220 characters"},
        {R"({"printer": {"name": "a\\b"}, "pages": []})", "without a backslash"},
        {R"({"printer": {"os": "10"}, "pages": []})", "printer.os: must be \"major.minor\""},
        {R"({"printer": {"os": "x.1"}, "pages": []})", "printer.os"},
        {R"({"printer": {"devmode": {"Orient": 70000}}, "pages": []})", "printer.devmode.Orient: 70000 is out of range"},
        {R"({"printer": {"devmode": {"Speed": 1}}, "pages": []})",
         "printer.devmode.Speed: unknown field of DEVMODEIMAGE (did you mean PrintSpeed?"},
        {R"({"printer": {"devmode": {"FreePaper": {"Width": 1}}}, "pages": []})",
         "FreePaper.Width: unknown field of PAPERINFO (its fields: PaperName, PaperKind, Thickness, LabelWidth"},
        {R"({"printer": {"data": {"V": "123"}}, "pages": []})", "printer.data.V: must be hex bytes"},
        {R"({"printer": {"data": {"V": 12}}, "pages": []})", "printer.data.V: must be a string"},
        // The registry would cut the name at its NUL, and write "VA".
        {R"({"printer": {"data": {"VA\u0000B": "01"}}, "pages": []})",
         R"(job.json: printer.data."VA\u0000B": contains a NUL character)"},
        // Texts the dialogs take, as a settings file would not carry them.
        {R"({"printer": {"devmode": {"PaperID": 257, "FreePaper": {"PaperName": "Line\nTwo"}}}, "pages": []})",
         "job.json: printer.devmode.FreePaper.PaperName: may hold no line break"},
        {R"({"printer": {"devmode": {"FreePaper": {"PaperName": "Caf\u00e9"}}}, "pages": []})",
         "printer.devmode.FreePaper.PaperName: holds a character code page 932 lacks"},
        {R"({"job": {"devmode": {"SaveComment": "x\ny"}}, "pages": []})", "job.devmode.SaveComment: may hold no line break"},
        // Create fonts as the driver stores them, in either form: a font of
        // one name, names the dialogs take, the number of records read.
        {R"({"printer": {"data": {"CreateFont Data": [{"FontName": "Alpha", "DecoFontName": "Beta", "ResiFontName": "X21"}]}}, "pages": []})",
         R"(printer.data.CreateFont Data[0]: FontName "Alpha" differs from its DecoFontName "Beta"; a font has one name)"},
        {R"({"printer": {"data": {"Agfa TrueType Font": ")" + std::string(2 * AGFA_TABLE_BYTES, '0') + R"("}}, "pages": []})",
         "printer.data.Agfa TrueType Font[0].DecoFontName: must hold visible text"},
        {R"({"printer": {"data": {"Agfa TrueType Font": [{"FontName": "Face", "FontKind": 2, "DecoFontName": "Face",
                                                         "ResiFontName": "CG Times"}]}},
            "pages": []})",
         "printer.data.Agfa TrueType Font: has 1 record; the driver reads exactly 4"},
        {R"({"printer": {"data": {"CreateFont Data": "0000"}}, "pages": []})",
         "printer.data.CreateFont Data: has 2 bytes, not whole records of 3136 bytes"},
        {R"({"job": {"id": 10000}, "pages": []})", "job.id: 10000 is out of range 0..9999"},
        {R"({"job": {"document": 5}, "pages": []})", "job.document: must be a string"},
        {R"({"job": {"devmode": {"Mecha": 2}}, "pages": []})", "job.devmode.Mecha: is a printer-wide setting"},
        {R"({"job": {"devmode": []}, "pages": []})", "job.devmode: must be an object"},
        // A devmode given whole, as hex bytes: pairs of digits, no
        // separators, its head up to dmDriverExtra and as many bytes as its
        // dmSize + dmDriverExtra say.
        {R"({"job": {"devmode": "abc"}, "pages": []})",
         "job.json: job.devmode: has 3 hexadecimal digits, an odd count; a devmode given as a string is pairs of them"},
        {R"({"job": {"devmode": "0g"}, "pages": []})",
         "job.json: job.devmode: holds \"g\" at character 2; a devmode given as a string is pairs of hexadecimal digits"},
        {R"({"job": {"devmode": "00 11"}, "pages": []})", "job.devmode: holds \" \" at character 3;"},
        {R"({"job": {"devmode": ")" + std::string(142, '0') + R"("}, "pages": []})",
         "job.json: job.devmode: is 71 bytes; a devmode holds at least 72 (up to dmDriverExtra)"},
        {R"({"job": {"devmode": ")" + std::string(136, '0') + R"(dc002001"}, "pages": []})",
         "job.json: job.devmode: is 72 bytes, fewer than its dmSize 220 + dmDriverExtra 288"},
    };
    // Every case runs with this output path; it must never come to exist.
    auto out = dir / "out.kvml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto job = Write("job.json", c.json);
        // Each case runs twice, once writing to the -o file and once to standard output, so a
        // fault must leave both empty.
        for (bool toFile : {true, false}) {
            std::vector<std::string> args{job.string()};
            if (toFile) args.insert(args.end(), {"-o", out.string()});
            Run r = Qxprint(args);
            // Every refusal exits with status 1, not just any non-zero status.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty());
            // This checks that no file appears at all, not just that it is empty, so no partial or
            // empty file may be left behind.
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

// The image file is named 302 times: 300 times as "ramp.pgm", once as "./ramp.pgm" and once by its
// absolute path. All of them must resolve to one entry.
TEST_F(JobFileTest, AnImageFileIsOneEntryHoweverManyOperationsNameIt) {
    Write("ramp.pgm", "P2 2 1 255 0 255");
    std::string ops;
    for (int i = 0; i < 300; ++i) ops += R"({"op": "image", "file": "ramp.pgm", "rect": [0, 0, 2, 1]},)";
    // The last op on page 0 uses "./ramp.pgm", page 1 is empty, and page 2 uses the absolute path.
    Job job = ReadJobFile(Write("job.json", R"({"pages": [[)" + ops + R"({"op": "image", "file": "./ramp.pgm", "rect": [0, 0, 2, 1]}],
      [], [{"op": "image", "file": ")" + (dir / "ramp.pgm").string() + R"(", "rect": [0, 0, 2, 1]}]]})"));
    ASSERT_EQ(job.images.size(), 1u);
    // firstPage and lastPage bound the pages that use the image (0 and 2 here); the empty page 1
    // between them does not split the range.
    EXPECT_EQ(job.images[0].firstPage, 0u);
    EXPECT_EQ(job.images[0].lastPage, 2u);
    // The op on page 2, named by its absolute path, points at the same entry 0.
    EXPECT_EQ(std::get<ImageOp>(job.pages[2][0]).image, 0u);
}

// Each map is 16384 x 1024 x 3 = 50331648 bytes, which is 48 MiB decoded. Six on a page need 288
// MiB, and twelve need 576 MiB, which is over the 512 MiB limit.
TEST_F(JobFileTest, DecodedImagesAPageNeedsAtOnceStayWithinTheBudget) {
    // Twelve 48 MiB pixel maps (sparse files: only the header is written).
    std::string names[12];
    for (int i = 0; i < 12; ++i) {
        names[i] = "big" + std::to_string(i) + ".ppm";
        const std::string header = "P6 16384 1024 255\n";
        auto path = Write(names[i], header);
        // The file is extended to header plus full pixel data, so the probe finds no short data.
        // The added bytes read as zero, which is a valid pixel value.
        std::filesystem::resize_file(path, header.size() + 16384u * 1024u * 3u);
    }
    // Builds one page: a JSON array of image ops for names[from] up to names[to - 1], separated by
    // commas.
    auto page = [&](int from, int to) {
        std::string ops;
        for (int i = from; i < to; ++i)
            ops += std::string(ops.empty() ? "" : ",") + R"({"op": "image", "file": ")" + names[i] +
                   R"(", "rect": [0, 0, 8, 8]})";
        return "[" + ops + "]";
    };
    // 6 + 6 images on two pages: each set is freed after its page.
    Job fits = ReadJobFile(Write("fits.json", R"({"pages": [)" + page(0, 6) + "," + page(6, 12) + "]}"));
    EXPECT_EQ(fits.images.size(), 12u);
    // The first six are needed again on the third page, so all twelve are
    // alive on the second: 576 MiB.
    try {
        // The first six are used on pages 0 and 2, so their range covers page 1. That page then
        // counts them alongside its own six.
        ReadJobFile(Write("over.json",
                          R"({"pages": [)" + page(0, 6) + "," + page(6, 12) + "," + page(0, 6) + "]}"));
        // Reached only if ReadJobFile returns instead of throwing JobError.
        FAIL() << "the job was accepted";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find("pages[1]: the images this page needs take 576 MiB decoded, more than "
                                             "the 512 MiB allowed"),
                  std::string::npos)
            << e.what();
    }
}

// Faults in the arguments themselves. Each must exit 1 with a message, write nothing to standard
// output and create no output file.
TEST_F(JobFileTest, CommandLineFaults) {
    auto out = dir / "out.kvml";
    const auto fifo = dir / "fifo.json";
    // A named pipe with mode 0600. The case below expects it to be refused as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    // Cases with "a.json" need no such file, because the argument fault is expected to be reported
    // first.
    const Case cases[] = {
        {{}, "no job file"},
        {{(dir / "missing.json").string(), "-o", out.string()}, "missing.json: job file"},
        {{"a.json", "b.json"}, "more than one job file"},
        {{"a.json", "-o"}, "-o needs a value"},
        {{"a.json", "--fast"}, "unknown option --fast"},
        {{dir.string()}, "not a regular file"},
        {{fifo.string()}, "fifo.json: not a regular file (a FIFO)"},
    };
    for (const Case& c : cases) {
        Run r = Qxprint(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Refusals that protect what is there: the job file is never overwritten,
// and a job file with a NUL byte is not read as its first part.
TEST_F(JobFileTest, RefusedRunsLeaveEverythingAsItWas) {
    // The exact job text, compared byte for byte after each refused run.
    const std::string job = R"({"pages": [[{"op": "fill", "rect": [0, 0, 8, 8]}]]})";
    auto jobFile = Write("job.json", job);
    // The text before the NUL is a valid empty job. A reader that stopped at the NUL would accept
    // it, so the whole file must be checked.
    auto nul = Write("nul.json", std::string(R"({"pages": []})") + std::string(1, '\0') + "junk");
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    } const cases[] = {
        {{jobFile.string(), "-o", jobFile.string()}, "-o names the job file"},
        {{jobFile.string(), "-o", (dir / "." / "job.json").string()}, "-o names the job file"},
        {{nul.string()}, "contains a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        Run r = Qxprint(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        // The job file must still hold its original text after every case, including the -o cases
        // that name it.
        EXPECT_EQ(Read(jobFile), job);
    }
}

// ParseHex accepts empty input and whitespace or newlines between pairs, but not between the two
// digits of a pair. RopByName matches names case-sensitively. Each ROP4 repeats the ROP3 byte in
// both halves: SRCPAINT is 0xEE and NOTSRCCOPY is 0x33.
TEST(JobFileParts, HexAndRasterOperationNames) {
    std::vector<BYTE> b;
    EXPECT_TRUE(ParseHex("", &b));
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(ParseHex("1B 41\n0a", &b));
    EXPECT_EQ(b, (std::vector<BYTE>{0x1B, 0x41, 0x0A}));
    EXPECT_FALSE(ParseHex("1 B", &b));
    ROP4 rop = 0;
    EXPECT_TRUE(RopByName("SRCPAINT", &rop));
    EXPECT_EQ(rop, 0xEEEEu);
    EXPECT_TRUE(RopByName("NOTSRCCOPY", &rop));
    EXPECT_EQ(rop, 0x3333u);
    EXPECT_FALSE(RopByName("srccopy", &rop));
}

TEST(JobFileParts, TheExampleLabelReads) {
    // Reads the example job shipped in the source tree, so that example must stay valid.
    Job job = ReadJobFile(std::filesystem::path(QX_SOURCE_DIR) / "examples" / "label.json");
    ASSERT_EQ(job.pages.size(), 1u);
    bool halftonedImage = false, box = false, text = false, barcode = false;
    // halftonedImage and box are assigned, not or-ed, so the last image op and the last path op on
    // the page decide them. text and barcode only need one op each.
    for (const Op& op : job.pages[0]) {
        if (auto* im = std::get_if<ImageOp>(&op)) halftonedImage = im->mode == HALFTONE && job.images[im->image].info.kind == PnmInfo::Kind::Grey;
        // figures[0] assumes each path op has at least one figure.
        if (auto* p = std::get_if<PathOp>(&op)) box = p->figures[0].closed && p->stroke.has_value();
        text = text || std::holds_alternative<TextOp>(op);
        barcode = barcode || std::holds_alternative<BarcodeOp>(op);
    }
    EXPECT_TRUE(halftonedImage);
    EXPECT_TRUE(box);
    EXPECT_TRUE(text);
    EXPECT_TRUE(barcode);
    // The numbered field's create font comes with its count.
    bool counted = false;
    // The printer data must hold a "CreateFont Number" entry with exactly these six bytes.
    for (const auto& [name, bytes] : job.printerData)
        counted = counted || (name == u"CreateFont Number" && bytes == std::vector<BYTE>{1, 0, 0x00, 0x0B, 0, 0});
    EXPECT_TRUE(counted);
}

}  // namespace
