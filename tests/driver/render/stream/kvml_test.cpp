// KVML commands and the rules behind their parameters.
#include <functional>

#include "driver/render/stream/kvml.h"
#include "tests/driver/support/stream_fixture.h"

namespace qxtest {
namespace {

// ---------------------------------------------------------------------------
// Name cut, label size and cut decision.

TEST(KvmlRules, NameIsCutAtACharacterBoundary) {
    // "メ" is 83 81 in code page 932: its trail byte lies in the lead-byte range.
    auto me = [](int n) {
        // Each copy adds the two-byte pair, so me(8) is exactly 16 bytes, the width every
        // truncating case here is cut to.
        std::string s;
        for (int i = 0; i < n; ++i) s += "\x83\x81";
        return s;
    };
    // Pairs a UTF-16 name with the exact code-page bytes expected after conversion and cutting.
    struct Case {
        std::u16string name;
        std::string bytes;
    };
    // Twenty ASCII letters come back as the first sixteen, so the cases put the field at 16 bytes;
    // a double-byte character that would need bytes 16 and 17 is dropped whole rather than split.
    const Case cases[] = {
        {u"Test", "Test"},
        {u"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        // A double-byte character starting at the 16th byte is left out.
        {u"ABCDEFGHIJKLMNOあ", "ABCDEFGHIJKLMNO"},
        {u"ABCDEFGHIJKLMNあ", "ABCDEFGHIJKLMN\x82\xA0"},
        // The 16th byte is a trail byte that looks like a lead byte: the
        // eighth character fits whole.
        {u"メメメメメメメメメ", me(8)},
        {u"AメメメメメメメメZ", "A" + me(7)},
    };
    // Every case checks both the returned byte count and the terminator written just after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // One byte more than the field so the converter has room for the terminating zero that the
        // check after the call reads.
        char out[KVML_NAME_BYTES + 1];
        const int n = CutNameForPrinter(c.name.c_str(), c.name.size(), out);
        EXPECT_EQ(std::string(out, n), c.bytes);
        EXPECT_EQ(out[n], '\0');
    }
    char out[KVML_NAME_BYTES + 1];
    // A null name yields an empty result even when a nonzero length is passed.
    EXPECT_EQ(CutNameForPrinter(nullptr, 10, out), 0);
    // Only as many characters as the field holds are read.
    const char16_t unterminated[3] = {u'A', u'B', u'C'};
    // The array has no terminator, so only the length bounds the read: two characters are
    // converted and the third is never touched.
    EXPECT_EQ(CutNameForPrinter(unterminated, 2, out), 2);
    EXPECT_STREQ(out, "AB");
}

// A name or comment ends at the next command: no control character in it
// may start one of its own.
TEST(KvmlRules, NameCarriesNoControlCharacter) {
    // Same shape as the cutting cases: source name and the exact bytes expected.
    struct Case {
        std::u16string name;
        std::string bytes;
    };
    // Each control character becomes one space, so lengths stay the same: seventeen ESCs give
    // sixteen spaces because the 16-byte cut still applies afterwards. Tab, CR, LF, DEL and codes
    // 0x01 and 0x1F are all replaced, and an ESC right after a double-byte character is replaced
    // without disturbing that character's pair.
    const Case cases[] = {
        {u"x\u001bQ9999\u001b~0001", "x Q9999 ~0001"},
        {u"\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b\u001b", std::string(16, ' ')},
        {u"a\tb\rc\nd\u007fe\u0001f\u001fg", "a b c d e f g"},
        {u"\u30e1\u001b", "\x83\x81 "},  // beside a double-byte character
    };
    // The terminator is covered by the previous test; here only the bytes matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        char out[KVML_NAME_BYTES + 1];
        const int n = CutNameForPrinter(c.name.c_str(), c.name.size(), out);
        EXPECT_EQ(std::string(out, n), c.bytes);
    }
}

// ClampLabelSize turns page width and height plus orientation into the label's feed Length and
// head-side Width, bounded by the head and by a minimum.
TEST(KvmlRules, LabelSizeIsClampedToTheHead) {
    struct Case {
        LONG width, height;
        int orient;
        LABELSIZE expected;
    };
    // Worked bounds at 305 dpi: a 3000 feed length stops at 2400 and a 1300 width stops at the
    // head's 1248. The floor is 305 x 10 / 254 = 12.007, truncated to 12, so sizes of 0 or below
    // become 12 x 12.
    const Case cases[] = {
        {756, 696, 1, {696, 756}},      // portrait: the page height is the feed length
        {756, 696, 2, {756, 696}},      // landscape: swapped
        {800, 2000, 1, {2000, 800}},
        {800, 3000, 1, {2400, 800}},
        {1300, 500, 1, {500, 1248}},
        {5, 0, 1, {12, 12}},            // at least 305 x 10 / 254 dots
        {-40, -7, 1, {12, 12}},
    };
    for (const auto& c : cases) {
        // The last argument is the head density in dots per inch, which sets the 12-dot minimum
        // above.
        LABELSIZE s = ClampLabelSize(c.width, c.height, c.orient, 305);
        EXPECT_EQ(s.Length, c.expected.Length) << c.width << "x" << c.height;
        EXPECT_EQ(s.Width, c.expected.Width) << c.width << "x" << c.height;
    }
}

// FormatCutCommand picks between no command, a per-page cut flag and a copy-cut count.
TEST(KvmlRules, CutCommandFollowsCopiesAndCutCount) {
    struct Case {
        int controlCut, cutting, cutNum;
        DWORD copies, page;
        const char* expected;
    };
    // Traced rules: ControlCut 1 writes nothing. Cutting 0 writes ~0000. With Cutting 1 and one
    // copy, ~0001 appears only when the page number is a multiple of the cut count (page 3 with
    // count 3; page 5 with count 0, which is taken as 1). With more than one copy, CT carries the
    // count instead, so -2 becomes CT0001.
    const Case cases[] = {
        {1, 1, 3, 1, 3, ""},
        {0, 0, 3, 1, 3, "\x1B~0000"},
        {0, 1, 3, 1, 1, "\x1B~0000"},
        {0, 1, 3, 1, 2, "\x1B~0000"},
        {0, 1, 3, 1, 3, "\x1B~0001"},
        {0, 1, 3, 2, 1, "\x1B" "CT0003"},
        {0, 1, 0, 1, 5, "\x1B~0001"},       // a cut count below 1 counts as 1
        {0, 1, -2, 2, 1, "\x1B" "CT0001"},
    };
    for (const auto& c : cases) {
        char out[32];
        // The returned length bounds the comparison because the expected strings hold no
        // terminator of their own.
        const int n = FormatCutCommand(out, sizeof out, c.controlCut, c.cutting, c.cutNum, c.copies, c.page);
        EXPECT_EQ(std::string(out, n), c.expected) << c.cutNum << " " << c.copies << " " << c.page;
    }
}

// ---------------------------------------------------------------------------
// Position transform.

TEST(KvmlRules, TransformPositionByPlacementRotationAndSensor) {
    // Paper in dots: printable area at (10, 20), 700 wide; label 756 x 696,
    // gap 36; head reach 1248 at 305 dpi.
    const TRANSFORMINPUT base{10, 20, 700, 756, 696, 36, 1248, 0, 0, 0, 305};
    // Each case overrides only the fields that vary and keeps the rest of base.
    struct Case {
        int position, sensor, rotation;
        LONG labelWidth, printableLeft;
        int headDensity;
        LONG x, y;
        LONG ex, ey;
    };
    // Worked case for the first row: x = 5 + 10 (printable left) + 36 = 51 and y = 7 + 20
    // (printable top) + 36 (gap, sensor 0) = 63. With sensor 1 the gap is left out, giving y = 27.
    // Under rotation 2 the point is mirrored: with position 1, x = 756 - 1 - 5 - 10 = 740 and y =
    // 696 - 1 - 7 - 20 = 668. With y = 660 the result would be negative, so it is held at 0.
    const Case cases[] = {
        // Position 0: printable offsets, gap by sensor, 36 added for a
        // label within the head.
        {0, 0, 0, 756, 10, 305, 5, 7, 51, 63},
        {0, 1, 0, 756, 10, 305, 5, 7, 51, 27},
        {0, 0, 1, 756, 10, 305, 5, 7, 63, 716},
        {0, 1, 1, 756, 10, 305, 5, 7, 63, 680},
        {0, 0, 2, 756, 10, 305, 5, 7, 740, 668},
        {0, 1, 2, 756, 10, 305, 5, 7, 740, 632},
        {0, 1, 2, 756, 10, 305, 5, 660, 740, 0},   // not below 0
        {0, 0, 3, 756, 10, 305, 5, 7, 728, 15},
        {0, 1, 3, 756, 10, 305, 5, 7, 728, 0},
        {0, 1, 0, 1400, 10, 305, 5, 7, 15, 27},    // wider than the head: no shift
        // Position 1: the label's own width is the reference.
        {1, 0, 0, 756, 10, 305, 5, 7, 15, 27},
        {1, 0, 1, 756, 10, 305, 5, 7, 27, 680},
        {1, 0, 2, 756, 10, 305, 5, 7, 740, 668},
        {1, 0, 3, 756, 10, 305, 5, 7, 728, 15},
        // Wide labels sit against the head's reach.
        {1, 0, 0, 1400, 10, 305, 5, 7, 5, 27},
        {1, 0, 2, 1400, 10, 305, 5, 7, 1242, 668},
        {1, 0, 0, 1400, 200, 305, 5, 7, 89, 27},
        {1, 0, 0, 1400, 200, 203, 5, 7, 77, 27},
        // Any other placement: no offsets.
        {2, 0, 0, 756, 10, 305, 5, 7, 5, 7},
        {2, 0, 1, 756, 10, 305, 5, 7, 7, 690},
        {2, 0, 2, 1249, 10, 305, 0, 7, 1247, 688},  // 1248 is pulled in to 1247
    };
    // A fresh copy of base for each case keeps one case's overrides from reaching the next.
    for (const auto& c : cases) {
        TRANSFORMINPUT in = base;
        in.Position = c.position;
        in.SensorKind = c.sensor;
        in.RotationMode = c.rotation;
        in.LabelWidth = c.labelWidth;
        in.PrintableLeft = c.printableLeft;
        in.HeadDensity = c.headDensity;
        LONG x = c.x, y = c.y;
        // TransformPoint updates x and y in place through the pointers.
        TransformPoint(in, &x, &y);
        EXPECT_EQ(x, c.ex) << c.position << "/" << c.sensor << "/" << c.rotation << " w" << c.labelWidth;
        EXPECT_EQ(y, c.ey) << c.position << "/" << c.sensor << "/" << c.rotation << " w" << c.labelWidth;
    }
}

// ---------------------------------------------------------------------------
// Command writers on a device with the printer's default settings.

using KvmlCommands = StreamFixture;

// Each case applies a setup to the device, runs one writer and compares everything the writer
// buffered against the expected bytes.
TEST_F(KvmlCommands, WriteTheirBytesFromTheSettings) {
    struct Case {
        const char* name;
        std::function<void(PDEV*)> setup;
        void (*writer)(PDEV*);
        std::string expected;
    };
    // For cases that check the writer against the fixture's default settings.
    auto none = [](PDEV*) {};
    // Short accessors for the two settings blocks most setups change.
    auto ext = [](PDEV* p) -> DRVEXTRA& { return p->ImagePtr->dev.ext; };
    auto prn = [](PDEV* p) -> PRINTEREXTRA& { return p->ImagePtr->prn; };
    // Patterns the cases establish: 255 in speed, density paper kind, move mode or sensor means
    // the printer keeps its own setting, so nothing is written. Base points are signed three-digit
    // fields and offsets signed two-digit fields, both held to ±999 and ±99. Orient 2 adds 1 to
    // the rotation digit and Flip adds 2. Only the cutter mechanism (Mecha 2) in these cases
    // passes a move mode through. Key fields are two digits held to 00..99, and ESC inside a
    // comment or job name becomes a space.
    const Case cases[] = {
        {"speed default", none, WriteSpeedCommand, "\x1B" "CS4"},
        {"speed 8", [&](PDEV* p) { ext(p).PrintSpeed = 8; }, WriteSpeedCommand, "\x1B" "CS10"},
        {"speed of the printer", [&](PDEV* p) { ext(p).PrintSpeed = 255; }, WriteSpeedCommand, ""},
        {"speed negative", [&](PDEV* p) { ext(p).PrintSpeed = -1; }, WriteSpeedCommand, "\x1B" "CS0"},
        {"density default", none, WriteDensityCommand, "\x1B#E3A"},
        {"density 5C", [](PDEV* p) { p->CurrentPaper.Thickness = 5; p->CurrentPaper.PaperKind = 2; },
         WriteDensityCommand, "\x1B#E5C"},
        {"density negative", [](PDEV* p) { p->CurrentPaper.Thickness = -1; p->CurrentPaper.PaperKind = -1; },
         WriteDensityCommand, "\x1B#E0A"},
        {"density of the printer", [](PDEV* p) { p->CurrentPaper.PaperKind = 255; }, WriteDensityCommand, ""},
        {"base point default", none, WriteBasePointCommand, "\x1B" "A3V+000H+000"},
        {"base point signed", [&](PDEV* p) { ext(p).VerticalBase = -5; ext(p).HorizonBase = 12; },
         WriteBasePointCommand, "\x1B" "A3V-005H+012"},
        {"move mode default", none, WriteMoveModeCommand, "\x1BPM0"},
        {"move mode cutter", [&](PDEV* p) { prn(p).Mecha = 2; ext(p).MoveMode = 3; }, WriteMoveModeCommand,
         "\x1BPM3"},
        {"move mode unknown mechanism", [&](PDEV* p) { prn(p).Mecha = 5; ext(p).MoveMode = 3; },
         WriteMoveModeCommand, "\x1BPM0"},
        {"move mode negative", [&](PDEV* p) { prn(p).Mecha = 2; ext(p).MoveMode = -1; }, WriteMoveModeCommand,
         "\x1BPM0"},
        {"move mode of the printer", [&](PDEV* p) { ext(p).MoveMode = 255; }, WriteMoveModeCommand, ""},
        {"offsets continuous", none, WriteOffsetCommand, "\x1BPO3+00"},
        {"offsets tear-off", [&](PDEV* p) { prn(p).Mecha = 1; ext(p).TearOffset = -3; ext(p).PitchOffset = 4; },
         WriteOffsetCommand, "\x1BPO2-03\x1BPO3+04"},
        {"offsets cutter", [&](PDEV* p) { prn(p).Mecha = 2; ext(p).CutOffset = 5; }, WriteOffsetCommand,
         "\x1BPO0+05\x1BPO3+00"},
        {"offsets peel", [&](PDEV* p) { prn(p).Mecha = 3; ext(p).PeelOffset = 12; }, WriteOffsetCommand,
         "\x1BPO1+12\x1BPO3+00"},
        {"offsets non-separating", [&](PDEV* p) { prn(p).Mecha = 4; ext(p).CutOffset = -7; }, WriteOffsetCommand,
         "\x1BPO0-07\x1BPO3+00"},
        {"sensor default", none, WriteSensorCommand, "\x1BIG0"},
        {"sensor gap", [&](PDEV* p) { ext(p).SensorKind = 1; }, WriteSensorCommand, "\x1BIG1"},
        {"sensor negative", [&](PDEV* p) { ext(p).SensorKind = -1; }, WriteSensorCommand, "\x1BIG2"},
        {"sensor of the printer", [&](PDEV* p) { ext(p).SensorKind = 255; }, WriteSensorCommand, ""},
        {"label size default", none, WriteLabelSizeCommand, "\x1B" "A106960756"},
        {"gap", none, WriteGapCommand, "\x1BTG36"},
        {"rotation portrait", none, WriteRotationCommand, "\x1B%0"},
        {"rotation landscape", [&](PDEV* p) { ext(p).Orient = 2; }, WriteRotationCommand, "\x1B%1"},
        {"rotation flipped", [&](PDEV* p) { ext(p).Flip = 1; }, WriteRotationCommand, "\x1B%2"},
        {"rotation landscape flipped", [&](PDEV* p) { ext(p).Orient = 2; ext(p).Flip = 1; }, WriteRotationCommand,
         "\x1B%3"},
        {"rotation reset portrait", none, WriteRotationReset, ""},
        {"rotation reset landscape", [&](PDEV* p) { ext(p).Orient = 2; }, WriteRotationReset, "\x1B%0"},
        {"rotation reset flipped", [&](PDEV* p) { ext(p).Flip = 1; }, WriteRotationReset, "\x1B%0"},
        {"overlay call", [&](PDEV* p) { ext(p).CallKey = 7; }, WriteOverlayCallCommand, "\x1B/07"},
        {"copies", [](PDEV* p) { p->CopyCount = 40000; }, WriteCopiesCommand, "\x1BQ40000"},
        {"label stop", [](PDEV* p) { p->CurrentPaper.Yoshi = 1; }, WriteLabelStopCommand, "\x1B" "EP"},
        {"no label stop", none, WriteLabelStopCommand, ""},
        {"overlay register", [&](PDEV* p) {
             ext(p).SaveKey = 5;
             std::memcpy(ext(p).SaveComment, u"ABCDEFGHIJKLMNOP", 16 * sizeof(WCHAR));
         }, WriteOverlayRegisterCommand, "\x1B&05ABCDEFGHIJKLMNOP"},
        {"job name", [](PDEV* p) { std::memcpy(p->DocumentName, u"Label 1", 8 * sizeof(WCHAR)); },
         WriteJobNameCommand, "\x1BWKLabel 1"},
        {"end cut", none, WriteEndCutCommand, "\x1BYC"},
        {"page header", none, WritePageHeader, "\x1B" "A\x1BWK\x1BKC1"},
        // Numbers stay within their fields whatever was stored.
        {"base point extremes", [&](PDEV* p) { ext(p).VerticalBase = -32768; ext(p).HorizonBase = 32767; },
         WriteBasePointCommand, "\x1B" "A3V-999H+999"},
        {"offsets extremes", [&](PDEV* p) { prn(p).Mecha = 2; ext(p).CutOffset = -32768; ext(p).PitchOffset = 100; },
         WriteOffsetCommand, "\x1BPO0-99\x1BPO3+99"},
        {"overlay call key extremes", [&](PDEV* p) { ext(p).CallKey = -1; }, WriteOverlayCallCommand, "\x1B/00"},
        {"overlay register key extremes", [&](PDEV* p) { ext(p).SaveKey = 32767; }, WriteOverlayRegisterCommand,
         "\x1B&99"},
        {"overlay comment with ESC", [&](PDEV* p) {
             ext(p).SaveKey = 1;
             std::memcpy(ext(p).SaveComment, u"a\u001bQ9999", 8 * sizeof(WCHAR));
         }, WriteOverlayRegisterCommand, "\x1B&01a Q9999"},
        {"job name with ESC", [](PDEV* p) { std::memcpy(p->DocumentName, u"x\u001bQ9999\u001b~0001", 14 * sizeof(WCHAR)); },
         WriteJobNameCommand, "\x1BWKx Q9999 ~0001"},
        {"cut count extremes", [&](PDEV* p) { ext(p).Cutting = 1; ext(p).CutNum = 32767; p->CopyCount = 2; },
         WriteCutCommand, "\x1B" "CT9999"},
    };
    // SCOPED_TRACE tags any failure with the case name, because all cases share one test body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the printer's settings for every case.
        DEVMODEIMAGE saved = *pdev->ImagePtr;
        PAPERINFO paper = pdev->CurrentPaper;
        c.setup(pdev);
        c.writer(pdev);
        // TakeBuffered also drains the buffer, so each case sees only its own writer's bytes.
        EXPECT_EQ(TakeBuffered(), c.expected);
        *pdev->ImagePtr = saved;
        pdev->CurrentPaper = paper;
        // Copy count and document name lie outside the saved structs, so they are reset by hand to
        // the fixture's values.
        pdev->CopyCount = 1;
        pdev->DocumentName[0] = 0;
    }
}

// Two trailers are written in sequence and sent as separate data packets, which are checked
// together at the end.
TEST_F(KvmlCommands, PageTrailerFollowsOverlayMechanismAndLabelStop) {
    // Packet mode '0' makes each flushed trailer a framed data packet.
    pdev->Output.PacketMode = '0';
    Ext().Overlay = 1;
    pdev->OverlayCall = 1;
    Ext().CallKey = 4;
    pdev->CurrentPaper.Yoshi = 1;
    // First page: overlay call with key 4, one copy, ~0000 from the default cut settings, the
    // label stop EP and the closing Z.
    WritePageTrailer(pdev);
    // Without a cutter the mechanism writes no cut command.
    pdev->OverlayCall = 0;
    pdev->CurrentPaper.Yoshi = 0;
    Prn().Mecha = 4;
    WritePageTrailer(pdev);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Packet('0', "\x1B/04\x1BQ1\x1B~0000\x1B" "EP\x1BZ"),
                                                 Packet('0', "\x1BQ1\x1BZ")}));
}

// A cut at the job's end is owed only when no overlay is being registered, ControlCut is 0 and
// EndCut is 1, and either Cutting is 0 or the last page was not already cut.
TEST_F(KvmlCommands, JobTrailerOnlyWhenTheLastPageLeftACutOwing) {
    struct Case {
        DWORD overlayRegister;
        int controlCut, endCut, cutting, cutNum;
        DWORD copies, pages;
        bool applies;
    };
    // Worked cases with Cutting 1 and count 3: two pages leave a cut owing (2 is not a multiple of
    // 3), three pages do not, two copies use CT so nothing is owed, and a count of 0 is taken as
    // 1, which cuts every page.
    const Case cases[] = {
        {0, 0, 1, 0, 1, 1, 1, true},
        {1, 0, 1, 0, 1, 1, 1, false},
        {0, 1, 1, 0, 1, 1, 1, false},
        {0, 0, 0, 0, 1, 1, 1, false},
        {0, 0, 1, 1, 3, 1, 2, true},
        {0, 0, 1, 1, 3, 1, 3, false},
        {0, 0, 1, 1, 3, 2, 2, false},
        {0, 0, 1, 1, 0, 1, 2, false},   // a cut count below 1 counts as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overlayRegister << c.controlCut << c.endCut << c.cutting << c.cutNum
                                        << c.copies << c.pages);
        // Clears what the spooler recorded so Calls() holds only this case's blocks.
        qx::spooler::ClearPrinterOutput(kRenderPrinter);
        pdev->OverlayRegister = c.overlayRegister;
        Ext().ControlCut = static_cast<SHORT>(c.controlCut);
        Ext().EndCut = static_cast<SHORT>(c.endCut);
        Ext().Cutting = static_cast<SHORT>(c.cutting);
        Ext().CutNum = static_cast<SHORT>(c.cutNum);
        pdev->CopyCount = c.copies;
        pdev->JobPageCount = c.pages;
        pdev->Output.PacketMode = '0';
        // WriteJobTrailer must come before the buffered "xy" so the trailer packet precedes it.
        WriteJobTrailer(pdev);
        // At a reset only the packet mode changes: what is buffered leaves
        // as the job-end packet.
        WriteOutput(pdev, "xy");
        // When a trailer applied, the trailer went out as its own job-end packet and "xy" follows
        // as a second job-end packet. Otherwise nothing is sent and "xy" stays in the buffer.
        FlushJobTrailer(pdev);
        if (c.applies) {
            EXPECT_EQ(Calls(), (std::vector<std::string>{Packet('4', "\x1B" "A\x1BYC\x1BZ"), Packet('4', "xy")}));
        } else {
            // Nothing reached the spooler, so FlushJobTrailer changed no packet mode.
            EXPECT_TRUE(Calls().empty());
            EXPECT_EQ(TakeBuffered(), "xy");
        }
    }
}

// Positions are written 1-based: 9 becomes H10, and 0 and any negative value become 1.
TEST_F(KvmlCommands, PositionsAndRules) {
    WriteHPosition(pdev, 9);
    WriteVPosition(pdev, 0);
    WriteHPosition(pdev, -5);   // negative positions are written as 0
    WriteVPosition(pdev, -1);
    EXPECT_EQ(TakeBuffered(), "\x1BH10\x1BV1\x1BH1\x1BV1");
    WriteVLine(pdev, 3, 120);
    WriteHLine(pdev, 12, 7);
    WriteBox(pdev, 2, 50, 60);
    // Line widths are two digits and lengths four; the box writes its width twice and then its two
    // sides.
    EXPECT_EQ(TakeBuffered(), "\x1B" "FW03V0120\x1B" "FW12H0007\x1B" "FW0202V0050H0060");
}

}  // namespace
}  // namespace qxtest
