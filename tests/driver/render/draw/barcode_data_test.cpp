// The barcode data step, the plain text of the keyed kind, placement and
// the barcode marker of bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/render/draw/barcode_marker.h"
#include "driver/render/device/hooks.h"
#include "driver/render/fonts/fontmodule.h"
#include "tests/driver/support/stream_fixture.h"

namespace qxtest {
namespace {

using namespace barparam;
using Blocks = std::vector<std::string>;
// ESC, the byte that opens every printer command in the expected output strings below.
const std::string E = "\x1B";

// Builds a zeroed parameter record of BARCODEPARAM_BYTES with the kind and Unit 2 set, then writes
// each (offset, value) pair as a WORD. Because the pairs are applied after the defaults, a pair
// naming BarcodeID or Unit overrides them, and a negative value wraps to its 16-bit form.
std::vector<BYTE> Param(WORD kind, std::initializer_list<std::pair<size_t, int>> fields) {
    std::vector<BYTE> p(BARCODEPARAM_BYTES, 0);
    SetBarParamWord(p.data(), BarcodeID, kind);
    SetBarParamWord(p.data(), Unit, 2);
    for (auto [offset, value] : fields) SetBarParamWord(p.data(), offset, static_cast<WORD>(value));
    return p;
}

// Looks up the writer for the kind stored in the record and runs it, passing 305 and the parameter
// bytes, to fill a fresh header record. The data writers then take that header, so the command
// they emit follows from the parameter fields set by Param.
NPFILEHEADER Compose(const std::vector<BYTE>& param) {
    NPFILEHEADER record{};
    FindBarcodeWriter(BarParamWord(param.data(), BarcodeID))(305, param.data(), &record);
    return record;
}

// Reinterprets the string's own storage without copying, so the pointer is valid only while that
// string lives and is unchanged.
const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

// Puts the output into data packet mode before each test; the large-data and file tests check that
// the mode is data mode again after their packets are sent.
class BarcodeData : public StreamFixture {
protected:
    void SetUp() override {
        StreamFixture::SetUp();
        if (pdev) pdev->Output.PacketMode = NPMODE_DATA;
    }
};

// Each expected string is the command, then the count if the kind has one, then the data. Expand
// takes two digits and Height three, so Expand 2 and Height 50 give "02050" after "BC". Code93
// counts in two digits, so 120 bytes are cut to 99 with count "99". QR counts in four digits plus
// a comma, so 11 characters give "0011,". UPC-A has no count and keeps 11 of the 12 digits. With
// Expand 13 the UPC-A case emits neither command nor data.
TEST_F(BarcodeData, CommandCountAndDataInOnePiece) {
    const auto code93 = Param(BARCODE_CODE93, {{Expand, 2}, {Height, 50}});
    const auto qr = Param(BARCODE_QR2, {{ErrCollectLebel, 1}, {CellSize, 5}});
    const auto upc = Param(BARCODE_UPCA, {{Expand, 3}, {Height, 120}});
    const auto badUpc = Param(BARCODE_UPCA, {{Expand, 13}, {Height, 120}});
    const std::string digits15 = "123456789012345";
    const std::string long120(120, '7');
    // The case holds the parameter record by reference; the records named above outlive the loop
    // that reads them.
    struct Case {
        const char* what;
        const std::vector<BYTE>& param;
        std::string data;
        std::string expected;
    };
    const Case cases[] = {
        {"two-digit count", code93, digits15, E + "BC02050" + "15" + digits15},
        {"cut at the limit", code93, long120, E + "BC02050" + "99" + std::string(99, '7')},
        {"four digits and a comma", qr, "HELLO WORLD", E + "2D30,M,05,0,0" + E + "DN" + "0011," + "HELLO WORLD"},
        {"no count, cut at 11", upc, "012345678905", E + "BH03120" + "01234567890"},
        {"no command, no data", badUpc, "012345678905", ""},
        // Data that no count closes cannot carry a command of its own.
        {"uncounted ESC", upc, "12" + E + "Q9", E + "BH03120" + "12 Q9"},
        {"counted ESC", qr, "A" + E + "B", E + "2D30,M,05,0,0" + E + "DN" + "0003," + "A" + E + "B"},
    };
    // Every case compares only the bytes buffered by its own write, so output from one case must
    // not carry over into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBarcodeData(pdev, Compose(c.param), Bytes(c.data), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(TakeBuffered(), c.expected);
    }
}

// Data too large for the buffer is not cut. It leaves in a packet of its own, after whatever was
// already buffered.
TEST_F(BarcodeData, LargeDataLeavesAsAPacketOfItsOwn) {
    auto code39 = Param(BARCODE_CODE39, {{Expand, 2}, {Height, 80}, {NarrowSpace, 2}, {WideSpace, 5},
                                         {NarrowBar, 2}, {WideBar, 5}, {Ratio, 1}});
    // One byte is written first so there is pending output; the expected calls show it sent as its
    // own packet before the barcode.
    WriteOutput(pdev, "X", 1);
    const std::string data(40000, 'A');
    WriteBarcodeData(pdev, Compose(code39), Bytes(data), static_cast<DWORD>(data.size()));
    // "P0" comes first, then B1 with Expand "02" and Height "080", then all 40000 data bytes uncut
    // and without a count.
    const std::string piece = E + "P0" + E + "B102080" + data;
    EXPECT_EQ(Calls(), (Blocks{Packet('0', "X"), Packet('0', piece)}));
    EXPECT_EQ(pdev->Output.PacketMode, NPMODE_DATA);
}

// The keyed kind sends the text stored at Normal, not the Cipher bytes. In mode 0 it sends "DN"
// with a four-digit count and a comma, so "PLAIN" becomes "DN0005,PLAIN".
TEST_F(BarcodeData, KeyedKindSendsItsPlainTextAfterTheData) {
    auto keyed = Param(BARCODE_2700, {{CellSize, 4}});
    std::memcpy(keyed.data() + Cipher, "0123456789ABCDEF", 16);
    std::memcpy(keyed.data() + Normal, "PLAIN", 5);
    Write2D33Data(pdev, keyed.data());
    EXPECT_EQ(TakeBuffered(), E + "DN0005,PLAIN");
    // Mode 3 switches to the "DS3," form, which has no count.
    SetBarParamWord(keyed.data(), KeyedDataMode, 3);
    // Puts an ESC in place of the 'L'. With no count to close the text, it comes out as a space,
    // giving "P AIN".
    keyed[Normal + 1] = 0x1B;
    Write2D33Data(pdev, keyed.data());
    EXPECT_EQ(TakeBuffered(), E + "DS3,P AIN");
    // Text that fills the record stops at its end.
    std::memset(keyed.data() + Normal, 'N', BARCODEPARAM_BYTES - Normal);
    // Back in mode 0 the count shows how much text was read: 2953 characters, the run of 'N' from
    // Normal to the end of the record with no zero after it.
    SetBarParamWord(keyed.data(), KeyedDataMode, 0);
    Write2D33Data(pdev, keyed.data());
    EXPECT_EQ(TakeBuffered(), E + "DN2953," + std::string(2953, 'N'));
}

// The data named by a file path is read from the file and counted like direct data. "FROMFILE"
// becomes "0008,FROMFILE" in the same packet as the QR command, after the pending "X" is flushed.
TEST_F(BarcodeData, FileDataBecomesAFilePacket) {
    std::filesystem::create_directories(sys->HostPath(u"C:\\data"));
    std::ofstream(sys->HostPath(u"C:\\data\\qr.txt"), std::ios::binary) << "FROMFILE";
    const auto qr = Param(BARCODE_QR2, {{ErrCollectLebel, 1}, {CellSize, 5}});
    std::string path;
    // Splits each UTF-16 unit into its low byte then its high byte, so the 14-character path
    // becomes 28 bytes with no terminating zero; that byte count is the length passed.
    for (char16_t c : std::u16string(u"C:\\data\\qr.txt")) path += {static_cast<char>(c), static_cast<char>(c >> 8)};
    WriteOutput(pdev, "X", 1);
    WriteBarcodeFileData(pdev, Compose(qr), Bytes(path), static_cast<DWORD>(path.size()));
    EXPECT_EQ(Calls(), (Blocks{Packet('0', "X"), Packet('0', E + "2D30,M,05,0,0" + E + "DN" + "0008,FROMFILE")}));
    EXPECT_EQ(pdev->Output.PacketMode, NPMODE_DATA);
}

TEST(BarcodePlacement, MarkerOriginByRotation) {
    struct Case {
        WORD rotate;
        LONG x, y;
    };
    // Rectangle (100, 200)-(300, 260), offsets (10, 5).
    const Case cases[] = {{0, 110, 205}, {1, 105, 250}, {2, 290, 255}, {3, 295, 210}, {4, 100, 200}};
    for (const Case& c : cases) {
        // The rectangle is left 100, top 200, width 200, height 60, with offsets 10 and 5.
        // Rotation 0 gives (100+10, 200+5). Rotation 1 gives (100+5, 260-10). Rotation 2 gives
        // (300-10, 260-5). Rotation 3 gives (300-5, 200+10). Rotation 4 falls back to the bare
        // corner (100, 200). In the wrap case, 65530+10 = 65540, which modulo 65536 is 4.
        const POINTL p = MarkerBarcodeOrigin(c.rotate, 100, 200, 200, 60, 10, 5);
        EXPECT_EQ(p.x, c.x) << c.rotate;
        EXPECT_EQ(p.y, c.y) << c.rotate;
    }
    // Sums wrap as 16-bit numbers.
    EXPECT_EQ(MarkerBarcodeOrigin(0, 65530, 0, 10, 10, 10, 0).x, 4);
}

// A marked bitmap, as an application lays it out from the first byte of
// its bits.
class BarcodeMarker : public StreamFixture {
protected:
    // Separates a bitmap's real size from the size its header declares, so that each field can be
    // made to disagree with the bitmap on its own.
    struct Marked {
        LONG width = 64;
        LONG height = 32;
        DWORD declaredWidth = 64;
        DWORD declaredHeight = 32;
        DWORD paramLength = BARCODEPARAM_BYTES;
        std::string data = "012345678905";
        DWORD dataLength = 12;
        bool topDown = false;
    };
    // Lays out, from the first byte of the bits: the marker, then four little-endian DWORDs
    // (declared width, declared height, parameter length, data length), then the parameter area,
    // the data and two little-endian WORD offsets. The parameter area is padded with zeros to p
    // bytes, so the data starts at BARCODEBITMAP_PARAM + p.
    SURFOBJ* MakeBitmap(const Marked& m, const std::vector<BYTE>& param) {
        HBITMAP h = EngCreateBitmap(SIZEL{m.width, m.height}, 0, BMF_1BPP, m.topDown ? BMF_TOPDOWN : 0, nullptr);
        EXPECT_NE(h, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(h));
        // Kept locked until TearDown, so every returned surface stays usable for the whole test.
        locked.push_back(so);
        BYTE* bits = static_cast<BYTE*>(so->pvBits);
        // Bytes in the bitmap's bits. For the default 64 x 32 at one bit per pixel this is 8 x 32
        // = 256 bytes, which is less than a full parameter record.
        const size_t size = static_cast<size_t>(std::abs(so->lDelta)) * static_cast<size_t>(m.height);
        std::vector<BYTE> layout(BARCODE_MARKER, BARCODE_MARKER + BARCODE_MARKER_BYTES);
        for (DWORD v : {m.declaredWidth, m.declaredHeight, m.paramLength, m.dataLength})
            for (int i = 0; i < 4; ++i) layout.push_back(static_cast<BYTE>(v >> (8 * i)));
        // Bounding by the bitmap size keeps a huge declared length, such as 0xFFFFFFF0, from
        // growing the layout.
        const size_t p = std::min<size_t>(m.paramLength, size);
        layout.insert(layout.end(), param.begin(), param.begin() + std::min(p, param.size()));
        layout.resize(BARCODEBITMAP_PARAM + p, 0);
        layout.insert(layout.end(), m.data.begin(), m.data.end());
        layout.insert(layout.end(), {10, 0, 5, 0});   // OffsetX 10, OffsetY 5
        // The copy stops at the end of the bits, so a layout longer than the bitmap is cut short.
        std::memcpy(bits, layout.data(), std::min(size, layout.size()));
        return so;
    }
    // The handle is read before EngUnlockSurface, since the SURFOBJ must not be used after it is
    // unlocked.
    void TearDown() override {
        for (SURFOBJ* so : locked) {
            HSURF h = so->hsurf;
            EngUnlockSurface(so);
            EngDeleteSurface(h);
        }
        StreamFixture::TearDown();
    }
    std::vector<SURFOBJ*> locked;
    // Matches the placement rectangle, so rotation 1 with offsets (10, 5) puts the barcode at
    // (105, 250).
    RECTL dest{100, 200, 300, 260};
};

// A 256 x 128 bitmap holds the whole record. The first check converts it and sets MarkerSkip to 1.
// The second check returns true with no output and clears the skip. The third check, given the
// same bitmap whose declared width 1 does not match its real width, returns false.
TEST_F(BarcodeMarker, MarkedBitmapBecomesABarcodeAndTheNextCallIsSwallowed) {
    auto upc = Param(BARCODE_UPCA, {{Expand, 3}, {Height, 120}, {Rotate, 1}});
    Marked m;
    m.width = 256;
    m.height = 128;   // room for the whole record
    m.declaredWidth = 256;
    m.declaredHeight = 128;
    SURFOBJ* src = MakeBitmap(m, upc);
    ASSERT_TRUE(CheckBarcodeMarker(so, src, &dest));
    const std::string out = TakeBuffered();
    // Rotation 90 degrees, then the position of (105, 250), the command and
    // at most 11 data bytes.
    EXPECT_EQ(out.substr(0, 3), E + "%1");
    // The last 19 bytes are ESC (1 byte), "BH03120" (7 bytes) and the 11 digits that UPC-A keeps.
    EXPECT_EQ(out.substr(out.size() - 19), E + "BH03120" + "01234567890");
    EXPECT_EQ(pdev->MarkerSkip, 1u);
    // The next call draws nothing, whatever its bitmap; the one after it is
    // drawn as usual.
    SURFOBJ* other = MakeBitmap(Marked{.declaredWidth = 1}, upc);
    EXPECT_TRUE(CheckBarcodeMarker(so, other, &dest));
    EXPECT_EQ(pdev->MarkerSkip, 0u);
    EXPECT_FALSE(CheckBarcodeMarker(so, other, &dest));
    EXPECT_EQ(TakeBuffered(), "");
}

TEST_F(BarcodeMarker, TheCopyAndStretchHooksOfferBitmapsToTheTest) {
    auto upc = Param(BARCODE_UPCA, {{Expand, 3}, {Height, 120}});
    Marked m;
    m.width = 256;
    m.height = 128;
    m.declaredWidth = 256;
    m.declaredHeight = 128;
    // Marks the current band as a raster band so the hooks draw.
    pdev->BandTable[pdev->CurrentBand].Flags = BAND_RASTER;
    POINTL at{0, 0};
    RECTL small{100, 200, 110, 210};
    // DrvCopyBits: converted; the following DrvStretchBlt draws nothing.
    ASSERT_TRUE(DrvCopyBits(so, MakeBitmap(m, upc), nullptr, nullptr, &small, &at));
    EXPECT_NE(TakeBuffered().find(E + "BH03120"), std::string::npos);
    RECTL whole{0, 0, 256, 128};
    ASSERT_TRUE(DrvStretchBlt(so, MakeBitmap(m, upc), nullptr, nullptr, nullptr, nullptr, nullptr, &small, &whole,
                              nullptr, COLORONCOLOR));
    EXPECT_EQ(TakeBuffered(), "");
    EXPECT_EQ(pdev->MarkerSkip, 0u);
    // Without the device's marker test the bitmap is an image.
    pdev->FontFlags &= ~FONTFLAG_MARKER_TEST;
    // With FONTFLAG_MARKER_TEST cleared, the call still succeeds, but no command is buffered and
    // no skip is set.
    ASSERT_TRUE(DrvStretchBlt(so, MakeBitmap(m, upc), nullptr, nullptr, nullptr, nullptr, nullptr, &small, &whole,
                              nullptr, COLORONCOLOR));
    EXPECT_EQ(TakeBuffered(), "");
    EXPECT_EQ(pdev->MarkerSkip, 0u);
}

TEST_F(BarcodeMarker, ShortParameterBlockIsZeroFilled) {
    // Only the first 16 parameter bytes are given: the rest of the record
    // reads as zero (Guide 0).
    auto upc = Param(BARCODE_UPCA, {{Expand, 3}, {Height, 120}, {Guide, 0}});
    Marked m;
    m.paramLength = 16;
    // With paramLength 16 only 16 record bytes are copied and the rest are zeros from the padding.
    // Guide is set to 0 in the full record too, so the output matches the full-record case.
    ASSERT_TRUE(CheckBarcodeMarker(so, MakeBitmap(m, upc), &dest));
    const std::string out = TakeBuffered();
    EXPECT_EQ(out.substr(out.size() - 19), E + "BH03120" + "01234567890");
}

TEST_F(BarcodeMarker, BitmapsThatDoNotAddUpAreDrawn) {
    auto upc = Param(BARCODE_UPCA, {{Expand, 3}, {Height, 120}});
    // Every bitmap below is rejected with no output and no skip. Each one breaks one rule: a real
    // height unlike the declared one, top-down rows, data running past the bits, lengths whose
    // 32-bit sum wraps, or a first byte that is not the marker.
    Marked wrongHeight;
    wrongHeight.height = 33;   // declares 64 x 32
    Marked topDown;
    topDown.topDown = true;
    Marked tooMuchData;
    tooMuchData.paramLength = 16;
    // 64 x 32 / 8 = 256 bytes, the whole bitmap, so the data cannot fit after the header and the
    // 16 parameter bytes.
    tooMuchData.dataLength = 64 * 32 / 8;   // past the bits
    Marked hugeLengths;
    hugeLengths.paramLength = 0xFFFFFFF0;
    // 0xFFFFFFF0 + 0x20 = 0x100000010, which truncates to 0x10 in 32 bits. That small sum must
    // still fail.
    hugeLengths.dataLength = 0x20;           // wraps in 32 bits
    Marked noMarker;
    for (const Marked* m : {&wrongHeight, &topDown, &tooMuchData, &hugeLengths}) {
        EXPECT_FALSE(CheckBarcodeMarker(so, MakeBitmap(*m, upc), &dest));
    }
    SURFOBJ* plain = MakeBitmap(noMarker, upc);
    static_cast<BYTE*>(plain->pvBits)[0] = 'X';
    EXPECT_FALSE(CheckBarcodeMarker(so, plain, &dest));
    EXPECT_EQ(TakeBuffered(), "");
    EXPECT_EQ(pdev->MarkerSkip, 0u);
}

}  // namespace
}  // namespace qxtest
