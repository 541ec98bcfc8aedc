/*
 * Tests the settings model. A DEVMODEIMAGE holds a public DEVMODEW part, the driver's private part
 * that ends in a signature, and a printer-wide block stored as "Private DevMode" printer data.
 * ReadDevmode takes the stored devmode and block only when both are sound and otherwise fills
 * defaults. MergeDevmode takes the job devmode's fields that lie inside its declared sizes, and
 * LoadDevmode combines the read and the merge. Many checks read fixed byte offsets, so any change
 * to the structures' layout shows here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/common/papers.h"
#include "driver/common/settings.h"
#include "platform/core/memory.h"
#include "tests/driver/support/printer_fixture.h"

namespace {

using qxtest::At;
using qxtest::Bytes;
using qxtest::PrinterFixture;

// The stored settings a valid printer has in these tests: recognisable
// values in both records.
DEVMODEIMAGE StoredImage(const char16_t* deviceName = u"Label") {
    // PrintSpeed 5 and Mecha 3 differ from the defaults of 2 and 0 that HoldsDefaults checks, so a
    // read shows which source it used.
    DEVMODEIMAGE image;
    SetDefaultDevmode(&image, nullptr, deviceName);
    image.dev.ext.Signature = DRVEXTRA_SIGNATURE;
    image.dev.ext.PrintSpeed = 5;
    image.prn.Mecha = 3;
    return image;
}

std::vector<BYTE> DevmodeBytes(const DEVMODEIMAGE& image) {
    // Copies only the devmode part (DRVDEVMODE), the bytes the printer itself stores.
    std::vector<BYTE> b(sizeof(DRVDEVMODE));
    std::memcpy(b.data(), &image.dev, b.size());
    return b;
}

std::vector<BYTE> PrinterExtraBytes(const DEVMODEIMAGE& image) {
    // Copies only the printer-wide block, the bytes stored under "Private DevMode".
    std::vector<BYTE> b(sizeof(PRINTEREXTRA));
    std::memcpy(b.data(), &image.prn, b.size());
    return b;
}

// A devmode of another driver: the public part only.
std::vector<BYTE> ForeignDevmode() {
    std::vector<BYTE> b(220, 0);
    // The spec version goes at 64 and dmSize 220 at 68, while dmDriverExtra at 70 stays 0, so no
    // private part follows.
    WORD spec = 0x401, size = 220;
    std::memcpy(b.data() + 64, &spec, 2);
    std::memcpy(b.data() + 68, &size, 2);
    return b;
}

// Checks a handful of default values that StoredImage changes or that differ from stored settings.
bool HoldsDefaults(const DEVMODEIMAGE& image) {
    return image.prn.PaperNum == 2 && image.dev.ext.PaperID == 258 && image.dev.ext.Copies == 1 &&
           image.dev.ext.PrintSpeed == 2 && image.dev.ext.Dither == 2 && image.dev.ext.ColorText == 1 &&
           image.dev.ext.Position == 1 && image.prn.Mecha == 0 && image.dev.ext.Signature == DRVEXTRA_SIGNATURE;
}

class SettingsModel : public PrinterFixture {};

TEST_F(SettingsModel, DefaultImageBytes) {
    DEVMODEIMAGE image;
    ASSERT_TRUE(ReadDevmode(&image, printer, u"Label"));
    const BYTE* p = reinterpret_cast<const BYTE*>(&image);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p)), u"Label");
    // Public part.
    EXPECT_EQ(At<WORD>(p, 64), 0x401);
    EXPECT_EQ(At<WORD>(p, 66), 0x0B00);
    EXPECT_EQ(At<WORD>(p, 68), 220);
    EXPECT_EQ(At<WORD>(p, 70), 288);
    EXPECT_EQ(At<DWORD>(p, 72), 0x270Fu);
    EXPECT_EQ(At<SHORT>(p, 76), 1);
    EXPECT_EQ(At<SHORT>(p, 78), 258);
    EXPECT_EQ(At<SHORT>(p, 80), 580);
    EXPECT_EQ(At<SHORT>(p, 82), 630);
    EXPECT_EQ(At<SHORT>(p, 84), 100);
    EXPECT_EQ(At<SHORT>(p, 86), 1);
    EXPECT_EQ(At<SHORT>(p, 88), 256);
    EXPECT_EQ(At<SHORT>(p, 90), 305);
    EXPECT_EQ(At<SHORT>(p, 92), 1);
    EXPECT_EQ(At<SHORT>(p, 94), 1);
    EXPECT_EQ(At<SHORT>(p, 96), 305);
    EXPECT_EQ(At<SHORT>(p, 98), 1);
    EXPECT_EQ(At<SHORT>(p, 100), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p + 102)), u"標準ラベル１ 63 x 58 mm");
    // Everything after the form name up to the end of the public part is zero.
    for (int off = 166; off < 220; ++off) EXPECT_EQ(p[off], 0) << off;
    // Private part.
    EXPECT_EQ(At<SHORT>(p, 220), 258);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p + 222)), u"フリーサイズ");
    EXPECT_EQ(At<SHORT>(p, 222 + 130), 3);    // Thickness of the copied paper
    EXPECT_EQ(At<SHORT>(p, 222 + 132), 630);  // LabelWidth
    EXPECT_EQ(At<SHORT>(p, 222 + 146), 550);  // PrintableHeight
    EXPECT_EQ(At<SHORT>(p, 380), 1);
    EXPECT_EQ(At<SHORT>(p, 386), 1);
    EXPECT_EQ(At<SHORT>(p, 402), 1);
    EXPECT_EQ(At<SHORT>(p, 408), 1);
    EXPECT_EQ(At<SHORT>(p, 446), 2);
    EXPECT_EQ(At<SHORT>(p, 452), 2);
    EXPECT_EQ(At<SHORT>(p, 454), 1);
    EXPECT_EQ(At<DWORD>(p, 456), 1u);
    EXPECT_EQ(At<WORD>(p, 460), 24);
    EXPECT_EQ(At<WORD>(p, 466), 10000);  // red gamma
    EXPECT_EQ(At<WORD>(p, 474), 10000);  // reference white
    EXPECT_EQ(At<SHORT>(p, 484), 0);
    EXPECT_EQ(At<SHORT>(p, 490), 1);
    EXPECT_EQ(At<SHORT>(p, 492), 0);
    // The signature is the last DWORD of the 508-byte devmode.
    EXPECT_EQ(At<DWORD>(p, 504), 0x28116119u);
    // Printer-wide block.
    EXPECT_EQ(At<SHORT>(p, 508), 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p + 510)), u"標準ラベル１ 63 x 58 mm");
    EXPECT_EQ(At<SHORT>(p, 510 + 136), 30);           // GapSize of paper 0
    EXPECT_EQ(At<SHORT>(p, 510 + 158 + 132), 1070);   // LabelWidth of paper 1
    EXPECT_EQ(At<SHORT>(p, 510 + 158 + 144), 1040);   // PrintableWidth of paper 1
    EXPECT_EQ(At<SHORT>(p, 510 + 2 * 158), 0);        // paper 2 is empty
    EXPECT_EQ(At<SHORT>(p, 508 + 3162), 305);
    EXPECT_EQ(At<SHORT>(p, 508 + 3164), 0);
    EXPECT_EQ(At<SHORT>(p, 508 + 3166), 0);
    EXPECT_EQ(At<SHORT>(p, 508 + 3168), 1);
    EXPECT_EQ(At<DWORD>(p, 508 + 6536), 2u);          // HTFlags
    EXPECT_EQ(At<DWORD>(p, 508 + 6540), 7u);          // HTPatternSize
    EXPECT_EQ(At<LONG>(p, 508 + 6548), 6810);         // red x
    EXPECT_EQ(At<LONG>(p, 508 + 6548 + 44), 65534);   // cyan Y
    EXPECT_EQ(At<LONG>(p, 508 + 6548 + 72), 3324);    // alignment white x
    EXPECT_EQ(At<LONG>(p, 508 + 6548 + 96), 1422);    // magenta in cyan
    EXPECT_EQ(At<LONG>(p, 7172), 248);                // magenta in yellow, the last field
}

enum class PrinterDevmode { Missing, Foreign, Valid, OtherName };
enum class Extra { Missing, OneShort, Exact, OneLong };

struct ReadCase {
    PrinterDevmode devmode;
    Extra extra;
    bool modernOs;  // 6.0 and later: recognition without the name comparison
    bool stored;    // the stored settings are used (else the defaults)
};

class ReadDevmodeMatrix : public PrinterFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadDevmodeMatrix, UsesStoredSettingsOnlyWhenBothAreSound) {
    const ReadCase& c = GetParam();
    // SetOs picks whether recognition compares the device name, which only the OtherName cases
    // depend on.
    if (c.modernOs) SetOs(6, 1, VER_NT_WORKSTATION);
    else SetOs(5, 0, VER_NT_WORKSTATION);
    // Storing the device name "Other" makes a devmode that only an OS without the name comparison
    // accepts.
    DEVMODEIMAGE stored = StoredImage(c.devmode == PrinterDevmode::OtherName ? u"Other" : u"Label");
    switch (c.devmode) {
    case PrinterDevmode::Missing: AddPrinter({}); break;
    case PrinterDevmode::Foreign: AddPrinter(ForeignDevmode()); break;
    default: AddPrinter(DevmodeBytes(stored)); break;
    }
    std::vector<BYTE> extra = PrinterExtraBytes(stored);
    // A block one byte short or one byte long is rejected just like a missing one.
    if (c.extra == Extra::OneShort) extra.pop_back();
    if (c.extra == Extra::OneLong) extra.push_back(0);
    if (c.extra != Extra::Missing) SetData(u"Private DevMode", extra.data(), static_cast<DWORD>(extra.size()));

    DEVMODEIMAGE image;
    ASSERT_TRUE(ReadDevmode(&image, printer, u"Label"));
    if (c.stored) {
        EXPECT_EQ(image.dev.ext.PrintSpeed, 5);
        EXPECT_EQ(image.prn.Mecha, 3);
        // When the stored settings are used, the image is byte-for-byte the stored one.
        EXPECT_EQ(std::memcmp(&image, &stored, sizeof(image)), 0);
    } else {
        EXPECT_TRUE(HoldsDefaults(image));
    }
}

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cases;
    for (bool modern : {true, false}) {
        for (PrinterDevmode d : {PrinterDevmode::Missing, PrinterDevmode::Foreign, PrinterDevmode::Valid,
                                 PrinterDevmode::OtherName}) {
            for (Extra e : {Extra::Missing, Extra::OneShort, Extra::Exact, Extra::OneLong}) {
                // A devmode is sound when it is Valid, or when it is OtherName on a modern OS. The
                // stored settings are used only with such a devmode and a block of exact size,
                // which is 4 of the 32 cases.
                bool devmodeOk = d == PrinterDevmode::Valid || (d == PrinterDevmode::OtherName && modern);
                cases.push_back({d, e, modern, devmodeOk && e == Extra::Exact});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadDevmodeMatrix, ::testing::ValuesIn(ReadCases()));

TEST_F(SettingsModel, OutOfRangeStoredValuesFallBackToDefaults) {
    struct Case {
        const char* what;
        void (*damage)(DEVMODEIMAGE&);
    } cases[] = {
        {"PaperNum 21", [](DEVMODEIMAGE& i) { i.prn.PaperNum = 21; }},
        {"PaperNum -1", [](DEVMODEIMAGE& i) { i.prn.PaperNum = -1; }},
        {"OverlayNum 100", [](DEVMODEIMAGE& i) { i.prn.OverlayNum = 100; }},
        {"OverlayMax 100", [](DEVMODEIMAGE& i) { i.prn.OverlayMax = 100; }},
        {"HeadDensity 0", [](DEVMODEIMAGE& i) { i.prn.HeadDensity = 0; }},
        {"HeadDensity 600, no head the settings know", [](DEVMODEIMAGE& i) { i.prn.HeadDensity = 600; }},
        {"HeadDensity 9000", [](DEVMODEIMAGE& i) { i.prn.HeadDensity = 9000; }},
        {"Dither 5", [](DEVMODEIMAGE& i) { i.dev.ext.Dither = 5; }},
        {"Dither -1", [](DEVMODEIMAGE& i) { i.dev.ext.Dither = -1; }},
    };
    // Each case damages one field in an otherwise sound stored image. As shown, the accepted
    // ranges are PaperNum 0 to 20, OverlayNum and OverlayMax up to 99, Dither 0 to 4, and a
    // HeadDensity the settings know.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DEVMODEIMAGE stored = StoredImage();
        c.damage(stored);
        // Adding the printer again replaces the previous case's stored devmode.
        AddPrinter(DevmodeBytes(stored));
        std::vector<BYTE> extra = PrinterExtraBytes(stored);
        SetData(u"Private DevMode", extra.data(), static_cast<DWORD>(extra.size()));
        DEVMODEIMAGE image;
        ReadDevmode(&image, printer, u"Label");
        EXPECT_TRUE(HoldsDefaults(image));
    }
    // The limits themselves are accepted. A mechanism outside the table is
    // kept: the command writers have their own answer for it.
    DEVMODEIMAGE stored = StoredImage();
    stored.prn.PaperNum = 20;
    stored.prn.OverlayNum = 99;
    stored.prn.OverlayMax = 99;
    stored.prn.Mecha = 5;
    stored.dev.ext.Dither = 4;
    AddPrinter(DevmodeBytes(stored));
    std::vector<BYTE> extra = PrinterExtraBytes(stored);
    SetData(u"Private DevMode", extra.data(), static_cast<DWORD>(extra.size()));
    DEVMODEIMAGE image;
    ReadDevmode(&image, printer, u"Label");
    EXPECT_EQ(image.prn.PaperNum, 20);
    EXPECT_EQ(image.prn.OverlayMax, 99);
    EXPECT_EQ(image.prn.Mecha, 5);
    EXPECT_EQ(image.dev.ext.Dither, 4);
}

// The name comparison applies below code 203 (6.0), whatever the platform.
TEST_F(SettingsModel, NameComparisonStopsAtVersionSix) {
    struct Case {
        DWORD major, minor;
        BYTE productType;
        DWORD platform;
        bool stored;
    } cases[] = {
        {6, 0, VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, true},  // 203
        {6, 0, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, true},       // 204
        {5, 2, VER_NT_SERVER, VER_PLATFORM_WIN32_NT, false},      // 202
        {4, 10, 0, VER_PLATFORM_WIN32_WINDOWS, false},            // 2
    };
    DEVMODEIMAGE stored = StoredImage(u"Other");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " type " << int(c.productType));
        // The code in each row's comment follows the table in os_code_driver_dll_test, and only
        // codes from 203 up skip the comparison.
        SetOs(c.major, c.minor, c.productType, c.platform);
        AddPrinter(DevmodeBytes(stored));
        std::vector<BYTE> extra = PrinterExtraBytes(stored);
        SetData(u"Private DevMode", extra.data(), static_cast<DWORD>(extra.size()));
        DEVMODEIMAGE image;
        ReadDevmode(&image, printer, u"Label");
        if (c.stored) EXPECT_EQ(std::memcmp(&image, &stored, sizeof(image)), 0);
        else EXPECT_TRUE(HoldsDefaults(image));
    }
}

TEST(DevmodeRecognition, LegacyNameComparison) {
    DEVMODEIMAGE image;
    // The device name carries a server prefix and a ",winspool" suffix that the comparison has to
    // see past.
    SetDefaultDevmode(&image, nullptr, u"\\\\server\\Label,winspool");
    image.dev.ext.Signature = DRVEXTRA_SIGNATURE;
    EXPECT_TRUE(IsValidDevmode(&image.dev.dm));
    // As tested, names with another server prefix, a null name and a longer name starting with
    // "Label" are all accepted, while "Labex" is rejected.
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, u"Label"));
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, u"\\\\other\\Label"));
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, nullptr));
    EXPECT_FALSE(IsValidDevmodeLegacy(&image.dev.dm, u"Labex"));
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, u"Label printer"));  // compared over the shorter length

    // A device name that fills all 32 characters (no terminator) and a
    // longer printer name whose start equals it.
    std::u16string longName(40, u'p');
    // All 32 characters without a terminator: the comparison must stop at the field's end, not
    // read past it.
    for (WCHAR& c : image.dev.dm.dmDeviceName) c = u'p';
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, longName.c_str()));
    image.dev.dm.dmDeviceName[31] = 0;
    EXPECT_TRUE(IsValidDevmodeLegacy(&image.dev.dm, longName.c_str()));

    struct Damage {
        size_t offset;
        WORD value;
    } damages[] = {{64, 0x400}, {66, 0x0A00}, {68, 156}, {70, 0}, {504, 0}};
    for (const Damage& d : damages) {
        DEVMODEIMAGE copy = image;
        std::memcpy(reinterpret_cast<BYTE*>(&copy) + d.offset, &d.value, 2);
        EXPECT_FALSE(IsValidDevmode(&copy.dev.dm)) << d.offset;
    }
}

// Merging: the job's devmode lives in a buffer of exactly its own size, so
// any read past its end shows under the address sanitizer.
struct JobDevmode {
    std::vector<BYTE> bytes;
    // Writes dmSize and dmDriverExtra into the buffer so the merge sees exactly the sizes under
    // test.
    explicit JobDevmode(WORD size, WORD extra) : bytes(size + extra, 0) {
        std::memcpy(bytes.data() + 68, &size, 2);
        std::memcpy(bytes.data() + 70, &extra, 2);
    }
    template <class T>
    JobDevmode& Set(size_t offset, T v) {
        // Writes that would fall past the buffer are dropped, so fields beyond a short devmode are
        // simply absent.
        if (offset + sizeof(T) <= bytes.size()) std::memcpy(bytes.data() + offset, &v, sizeof(T));
        return *this;
    }
    const DEVMODEW* dm() const { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }
};

struct MergeCase {
    const char* what;
    WORD size;
    WORD extra;
    DWORD fields;
    SHORT orient;
    SHORT paper;
    SHORT copies;
    bool compulsory;
    SHORT expectOrient;
    SHORT expectPaper;
    SHORT expectCopies;
    bool expectPrivate;  // the job's PrintSpeed 5 and CutNum 7 are taken
};

class MergeTable : public PrinterFixture, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeTable, MergesWhatLiesInsideTheDevmode) {
    const MergeCase& c = GetParam();
    DEVMODEIMAGE image;
    ReadDevmode(&image, printer, u"Label");
    // CompulsorySet 1 makes the merge keep the image's own private settings.
    image.dev.ext.CompulsorySet = c.compulsory ? 1 : 0;

    JobDevmode job(c.size, c.extra);
    job.Set<DWORD>(72, c.fields).Set<SHORT>(76, c.orient).Set<SHORT>(78, c.paper).Set<SHORT>(86, c.copies);
    // These offsets are PrintSpeed (446) and CutNum (402).
    job.Set<SHORT>(446, 5).Set<SHORT>(402, 7);
    job.Set<SHORT>(452, 0).Set<SHORT>(484, 1).Set<SHORT>(490, 0).Set<SHORT>(492, 1);  // never taken
    // A zero signature in the job still lets its private words be taken, as the "foreign" cases
    // show.
    job.Set<DWORD>(504, 0);

    MergeDevmode(&image, job.dm(), printer, u"Label");
    EXPECT_EQ(image.dev.ext.Orient, c.expectOrient);
    EXPECT_EQ(image.dev.ext.PaperID, c.expectPaper);
    EXPECT_EQ(image.dev.ext.Copies, c.expectCopies);
    EXPECT_EQ(image.dev.ext.PrintSpeed, c.expectPrivate ? 5 : 2);
    EXPECT_EQ(image.dev.ext.CutNum, c.expectPrivate ? 7 : 1);
    EXPECT_EQ(image.dev.ext.Dither, 2);
    EXPECT_EQ(image.dev.ext.LineByCommand, 0);
    EXPECT_EQ(image.dev.ext.Position, 1);
    EXPECT_EQ(image.dev.ext.CompulsorySet, c.compulsory ? 1 : 0);
    EXPECT_EQ(image.dev.ext.Signature, DRVEXTRA_SIGNATURE);
    // The public part is refilled from the result.
    EXPECT_EQ(image.dev.dm.dmOrientation, c.expectOrient);
    EXPECT_EQ(image.dev.dm.dmPaperSize, c.expectPaper);
    EXPECT_EQ(image.dev.dm.dmCopies, c.expectCopies);
}

// DM_ORIENTATION, DM_PAPERSIZE and DM_COPIES: the three public fields these cases flag.
constexpr DWORD OPC = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;

// Copies of 0 or below become 1, and an orientation or paper id out of range keeps the image's
// value. Only a dmSize of 220 lets private words be taken, and a public field past dmSize is not
// read. In the last two cases 220 + 236 = 456 covers the taken word at 454, while 235 ends one
// byte short, so no private word is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTable,
    ::testing::Values(
        MergeCase{"full", 220, 288, OPC, 2, 259, 3, false, 2, 259, 3, true},
        MergeCase{"copies 0", 220, 288, OPC, 1, 258, 0, false, 1, 258, 1, true},
        MergeCase{"copies -4", 220, 288, OPC, 1, 258, -4, false, 1, 258, 1, true},
        MergeCase{"orientation 3", 220, 288, OPC, 3, 258, 1, false, 1, 258, 1, true},
        MergeCase{"paper 300", 220, 288, OPC, 1, 300, 1, false, 1, 258, 1, true},
        MergeCase{"free paper", 220, 288, OPC, 1, 257, 1, false, 1, 257, 1, true},
        MergeCase{"paper 256", 220, 288, OPC, 1, 256, 1, false, 1, 258, 1, true},
        MergeCase{"fields unset", 220, 288, 0, 2, 259, 3, false, 1, 258, 1, true},
        MergeCase{"compulsory", 220, 288, OPC, 2, 259, 4, true, 2, 259, 4, false},
        MergeCase{"public only", 220, 0, OPC, 2, 259, 2, false, 2, 259, 2, false},
        MergeCase{"156 bytes", 156, 0, OPC, 2, 259, 2, false, 2, 259, 2, false},
        MergeCase{"156 with extra", 156, 288, OPC, 2, 259, 2, false, 2, 259, 2, false},
        MergeCase{"ends before copies", 80, 0, OPC, 2, 259, 2, false, 2, 259, 1, false},
        MergeCase{"ends before fields", 72, 0, OPC, 2, 259, 2, false, 1, 258, 1, false},
        MergeCase{"foreign, extra covers", 220, 236, OPC, 2, 258, 1, false, 2, 258, 1, true},
        MergeCase{"foreign, extra short", 220, 235, OPC, 2, 258, 1, false, 2, 258, 1, false}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
        // Parameter names may only hold letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// Offsets in the devmode of the private words a merge takes from the job:
// FreePaper's Thickness to Yoshi, the base, offset, cut and overlay settings,
// SaveComment, CallKey, print method, speed, sensor, issue mode and ColorText.
bool TakenFromJob(size_t offset) {
    // From 352 to 370 is the free paper's range from Thickness to Yoshi.
    if (offset >= 222 + 130 && offset <= 222 + 148) return true;
    if (offset >= 410 && offset < 442) return true;  // SaveComment
    const size_t words[] = {382, 384, 388, 390, 392, 394, 396, 398, 400, 402, 404,
                            406, 408, 442, 444, 446, 448, 450, 454};
    for (size_t w : words) {
        if (w == offset) return true;
    }
    return false;
}

// The merge's report names exactly the private words it leaves: every one
// it does not take, none it takes (the issue mode it takes, 450, which the
// continuous mechanism is sent as 0, is named as printing so), and the
// signature as asking for nothing, as the devmode's head.
TEST_F(SettingsModel, MergeTakesExactlyTheListedPrivateWords) {
    for (bool compulsory : {false, true}) {
        SCOPED_TRACE(compulsory ? "CompulsorySet 1" : "CompulsorySet 0");
        DEVMODEIMAGE image;
        ReadDevmode(&image, printer, u"Label");
        image.dev.ext.CompulsorySet = compulsory ? 1 : 0;
        const DEVMODEIMAGE before = image;

        // Every private word of the job holds its own offset; no public field is flagged.
        JobDevmode job(220, 288);
        // Each private word holds its own offset, so a taken word reads back as its offset and a
        // kept one keeps the value it had before.
        for (size_t off = 220; off < 508; off += 2) job.Set<WORD>(off, static_cast<WORD>(off));
        std::vector<MergeSkipped> skipped;
        MergeDevmodeReporting(&image, job.dm(), printer, u"Label", &skipped);

        const BYTE* got = reinterpret_cast<const BYTE*>(&image);
        const BYTE* old = reinterpret_cast<const BYTE*>(&before);
        // The loop also walks the printer-wide block from 508 on, which a merge never changes.
        for (size_t off = 220; off < sizeof(DEVMODEIMAGE); off += 2) {
            WORD expected = !compulsory && TakenFromJob(off) ? static_cast<WORD>(off) : At<WORD>(old, off);
            ASSERT_EQ(At<WORD>(got, off), expected) << "offset " << off;
            // The report only covers the devmode, so the block past it is checked for values
            // alone.
            if (off >= sizeof(DRVDEVMODE)) continue;
            auto part = std::find_if(skipped.begin(), skipped.end(), [&](const MergeSkipped& s) {
                return s.offset <= off && off < size_t(s.offset) + s.size;
            });
            // A word counts as left when an entry covers it with any reason other than PrintsAs.
            const bool left = part != skipped.end() && part->why != MergeSkip::PrintsAs;
            ASSERT_EQ(left, compulsory || !TakenFromJob(off)) << "offset " << off;
            // The signature (504) is no setting: it asks for nothing.
            const MergeSkip why = off >= 504 ? MergeSkip::Signature
                                  : compulsory && TakenFromJob(off) ? MergeSkip::Compulsory
                                                                    : MergeSkip::Kept;
            if (left) EXPECT_EQ(part->why, why) << "offset " << off;
        }
        if (compulsory) continue;
        // The issue mode is taken, yet reported as printing as 0 for the continuous mechanism.
        auto issueMode = std::find_if(skipped.begin(), skipped.end(),
                                      [](const MergeSkipped& s) { return s.offset == 450; });
        ASSERT_NE(issueMode, skipped.end());
        EXPECT_EQ(issueMode->why, MergeSkip::PrintsAs);
        EXPECT_TRUE(issueMode->printsOther);
        EXPECT_EQ(issueMode->prints, 0);
    }
}

TEST_F(SettingsModel, MergeTakesFreePaperSizesButNotItsName) {
    DEVMODEIMAGE image;
    ReadDevmode(&image, printer, u"Label");
    DEVMODEIMAGE job;
    SetDefaultDevmode(&job, nullptr, u"Label");
    PAPERINFO& paper = job.dev.ext.FreePaper;
    // Twelve bytes hold "Other" and its terminator.
    std::memcpy(paper.PaperName, u"Other", 12);
    paper.PaperKind = 5;
    paper.Thickness = 4;
    paper.LabelWidth = 2000;
    paper.LabelHeight = 1500;
    paper.Unit = UNIT_INCH;
    paper.Yoshi = 1;
    paper.UserDef = 1;
    for (WCHAR& ch : job.dev.ext.SaveComment) ch = u'c';  // sixteen characters, no terminator
    job.dev.ext.CallKey = 9;
    job.dev.ext.PaperID = 257;
    job.dev.dm.dmFields = DM_PAPERSIZE;
    job.dev.dm.dmPaperSize = 257;

    // The merge keeps the image's own free-paper name, PaperKind and UserDef, and takes the job's
    // sizes, unit, Thickness and Yoshi.
    MergeDevmode(&image, &job.dev.dm, printer, u"Label");
    const PAPERINFO& merged = image.dev.ext.FreePaper;
    EXPECT_EQ(std::u16string(merged.PaperName), u"フリーサイズ");
    EXPECT_EQ(merged.PaperKind, 0);
    EXPECT_EQ(merged.UserDef, 0);
    EXPECT_EQ(merged.Thickness, 4);
    EXPECT_EQ(merged.LabelWidth, 2000);
    EXPECT_EQ(merged.Unit, UNIT_INCH);
    EXPECT_EQ(merged.Yoshi, 1);
    EXPECT_EQ(std::u16string(image.dev.ext.SaveComment, 16), std::u16string(16, u'c'));
    EXPECT_EQ(image.dev.ext.CallKey, 9);
    // The free paper's public size is in 0.1 mm: 2.000 x 1.500 inch.
    EXPECT_EQ(image.dev.dm.dmPaperWidth, 508);
    EXPECT_EQ(image.dev.dm.dmPaperLength, 381);
    EXPECT_EQ(std::u16string(image.dev.dm.dmFormName), u"フリーサイズ");
}

TEST_F(SettingsModel, LoadDevmodeReadsAndMerges) {
    DEVMODEIMAGE stored = StoredImage();
    AddPrinter(DevmodeBytes(stored));
    std::vector<BYTE> extra = PrinterExtraBytes(stored);
    SetData(u"Private DevMode", extra.data(), static_cast<DWORD>(extra.size()));

    DEVMODEIMAGE image;
    ASSERT_TRUE(LoadDevmode(&image, nullptr, printer, u"Label"));
    EXPECT_EQ(image.dev.ext.PrintSpeed, 5);

    // With no private part only the public copies are merged, so the stored PrintSpeed and Mecha
    // stay.
    JobDevmode job(220, 0);
    job.Set<DWORD>(72, DM_COPIES).Set<SHORT>(86, 12);
    ASSERT_TRUE(LoadDevmode(&image, job.dm(), printer, u"Label"));
    EXPECT_EQ(image.dev.ext.Copies, 12);
    EXPECT_EQ(image.dev.ext.PrintSpeed, 5);
    EXPECT_EQ(image.prn.Mecha, 3);

    // Every allocation fails, so LoadDevmode must answer false. Failures are reset before the
    // check so later tests can allocate.
    qx::core::FailAllocationAfter(0, qx::core::kFailForever);
    BOOL ok = LoadDevmode(&image, nullptr, printer, u"Label");
    qx::core::ResetAllocationFailures();
    EXPECT_FALSE(ok);
}

TEST_F(SettingsModel, PublicSizesOfPapersInDots) {
    DEVMODEIMAGE image;
    ReadDevmode(&image, printer, u"Label");
    image.prn.Papers[1].Unit = UNIT_DOT;
    image.prn.Papers[1].LabelWidth = 610;   // 2 inches at 305 dpi
    image.prn.Papers[1].LabelHeight = 305;  // 1 inch
    image.dev.ext.PaperID = 259;
    FillPublicDevmode(&image, printer, u"Label");
    // 610 * 254 / 305 = 508 and 305 * 254 / 305 = 254, both in tenths of a millimetre.
    EXPECT_EQ(image.dev.dm.dmPaperWidth, 508);
    EXPECT_EQ(image.dev.dm.dmPaperLength, 254);
    // A stored PaperID the image does not know reads as the free paper.
    image.dev.ext.PaperID = 5000;
    FillPublicDevmode(&image, printer, u"Label");
    // 630 is the default free paper's LabelWidth.
    EXPECT_EQ(image.dev.dm.dmPaperWidth, 630);
    EXPECT_EQ(std::u16string(image.dev.dm.dmFormName), u"フリーサイズ");
}

TEST_F(SettingsModel, DeviceNameIsCutTo31Characters) {
    DEVMODEIMAGE image;
    std::u16string longName = std::u16string(40, u'n') + u",winspool";
    SetDefaultDevmode(&image, printer, longName.c_str());
    // Forty characters plus ",winspool" are cut to 31 characters and a terminator.
    EXPECT_EQ(std::u16string(image.dev.dm.dmDeviceName), std::u16string(31, u'n'));
    EXPECT_EQ(FindModelIndex(printer, u"Label"), 0);
}

}  // namespace
