// Assignments of job-file fields to the settings image: each name lands at
// the offset of the record layout, with its width, and values outside the
// width or of the wrong kind are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "tools/qxprint/job/fields.h"

using qxprint::ApplyFields;
using qxprint::FieldScope;
using qxprint::JobError;

namespace {

// A zeroed DEVMODEIMAGE held on the heap, with little-endian readers, so tests check raw bytes at
// fixed offsets rather than going through field names.
struct Image {
    Image() : p(std::make_unique<DEVMODEIMAGE>()) { std::memset(p.get(), 0, sizeof(DEVMODEIMAGE)); }
    // Low byte first: bytes 0x9C, 0xFF at an offset read as 0xFF9C, which is how -100 stored in
    // two bytes appears.
    uint32_t U16(size_t at) const { return b()[at] | b()[at + 1] << 8; }
    // Joins two 16-bit halves with the one at `at` low, so bytes 0x78 0x56 0x34 0x12 read as
    // 0x12345678.
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    const uint8_t* b() const { return reinterpret_cast<const uint8_t*>(p.get()); }
    std::unique_ptr<DEVMODEIMAGE> p;
};

// One expected write: the JSON given to ApplyFields, and where and how wide its bytes must land.
struct Assignment {
    const char* json;
    size_t offset;  // in the 7176-byte image
    int width;      // 2 or 4
    // The unsigned reading of the field, so negative inputs appear in two's complement: dmCopies
    // -1 over 2 bytes reads 0xFFFF, and CutNum -32768 reads 0x8000.
    uint32_t value;
};

// Offsets: DEVMODEW public fields, DRVEXTRA at 220, PRINTEREXTRA at 508;
// a PAPERINFO's LabelWidth at +132, GapSize at +136, Yoshi at +148.
const Assignment kAssignments[] = {
    {R"({"dmOrientation": 2})", 76, 2, 2},
    {R"({"dmFields": 4294967295})", 72, 4, 0xFFFFFFFF},
    {R"({"dmCopies": -1})", 86, 2, 0xFFFF},
    {R"({"PaperID": 257})", 220, 2, 257},
    {R"({"FreePaper": {"LabelWidth": 500}})", 222 + 132, 2, 500},
    {R"({"Copies": 3})", 380, 2, 3},
    {R"({"Orient": 2})", 386, 2, 2},
    {R"({"CutNum": -32768})", 402, 2, 0x8000},
    {R"({"Dither": 3})", 452, 2, 3},
    {R"({"ColorAdjust": {"caContrast": -100}})", 460 + 16, 2, 0xFF9C},
    {R"({"Position": 0})", 490, 2, 0},
    {R"({"Signature": 305419896})", 504, 4, 0x12345678},
    {R"({"PaperNum": 3})", 508, 2, 3},
    {R"({"Papers": [{}, {"GapSize": 24}]})", 508 + 2 + 158 + 136, 2, 24},
    {R"({"Papers": [{}, {}, {"Yoshi": 1}]})", 508 + 2 + 2 * 158 + 148, 2, 1},
    {R"({"HeadDensity": 203})", 508 + 3162, 2, 203},
    {R"({"Mecha": 4})", 508 + 3164, 2, 4},
    {R"({"Overlays": [{"Key": 7}]})", 508 + 3170, 2, 7},
    {R"({"HTInfo": {"HTPatternSize": 5}})", 508 + 6536 + 4, 4, 5},
    {R"({"HTInfo": {"ColorInfo": {"Green": {"y": -2}}}})", 508 + 6536 + 12 + 12 + 4, 4, 0xFFFFFFFE},
};

TEST(FieldTable, EachNameLandsAtItsOffsetWithItsWidth) {
    // Each case gets a fresh image, so one case's writes cannot satisfy another case's check.
    for (const Assignment& a : kAssignments) {
        SCOPED_TRACE(a.json);
        Image img;
        // The 0xAA background replaces the constructor's zeros, so even a write of 0, as for
        // Position, is seen, and a write wider than the field shows on a neighbouring byte.
        std::memset(img.p.get(), 0xAA, sizeof(DEVMODEIMAGE));
        ApplyFields(nlohmann::json::parse(a.json), img.p.get(), FieldScope::Image, "d");
        // The width picks the reader; a 2-byte field is read through U16 alone so that its
        // neighbours are not mixed into the value.
        EXPECT_EQ(a.width == 2 ? img.U16(a.offset) : img.U32(a.offset), a.value);
        // The bytes around the field stay as they were.
        EXPECT_EQ(img.b()[a.offset - 1], 0xAA);
        // offset + width is the first byte after the field: 76 for the 4-byte dmFields at 72,
        // which is where dmOrientation begins.
        EXPECT_EQ(img.b()[a.offset + size_t(a.width)], 0xAA);
    }
}

// Text fields are stored as UTF-16 units followed by zeros; the image starts at 0xAA, so every
// zero seen here was written.
TEST(FieldTable, TextFieldsAreUtf16AndZeroFilled) {
    Image img;
    std::memset(img.p.get(), 0xAA, sizeof(DEVMODEIMAGE));
    ApplyFields(nlohmann::json::parse(R"({"SaveComment": "ラベル1", "FreePaper": {"PaperName": "A"}})"), img.p.get(),
                FieldScope::Image, "d");
    // "ラベル1" is four UTF-16 units; units 4 up to SAVECOMMENT_CHARS must then all be zero, not left
    // as 0xAA.
    EXPECT_EQ(std::u16string(img.p->dev.ext.SaveComment, 4), u"ラベル1");
    for (int i = 4; i < SAVECOMMENT_CHARS; ++i) EXPECT_EQ(img.p->dev.ext.SaveComment[i], 0) << i;
    EXPECT_EQ(img.p->dev.ext.FreePaper.PaperName[0], u'A');
    EXPECT_EQ(img.p->dev.ext.FreePaper.PaperName[63], 0);
    // All 16 characters may be used: the readers stop at 16.
    ApplyFields(nlohmann::json::parse(R"({"SaveComment": "0123456789abcdef"})"), img.p.get(), FieldScope::Image, "d");
    // All sixteen units are compared, with no terminating zero inside the compared span.
    EXPECT_EQ(std::u16string(img.p->dev.ext.SaveComment, 16), u"0123456789abcdef");
    // What the dialogs take is taken: the most bytes each allows, and an
    // empty paper name (a free paper's may be).
    const std::u16string name63 = std::u16string(31, u'ラ') + u"x";
    // The limits here are counted in code page 932 bytes: eight katakana are 16 bytes, the most
    // SaveComment holds, and 31 katakana plus "x" are 31*2+1 = 63 bytes, the most PaperName holds;
    // one character more in either is refused in RefusesWhatDoesNotFit.
    ApplyFields(nlohmann::json::parse(R"({"SaveComment": "ラベルラベルラベ", "FreePaper": {"PaperName": ")" +
                                      qx::core::ToUtf8(name63) + R"("}, "Papers": [{"PaperName": ""}]})"),
                img.p.get(), FieldScope::Image, "d");
    // Nine units take in the zero right after the eight characters.
    EXPECT_EQ(std::u16string(img.p->dev.ext.SaveComment, 9), std::u16string(u"ラベルラベルラベ") + u'\0');
    // 33 units are the 32 characters of name63 and the zero after them.
    EXPECT_EQ(std::u16string(img.p->dev.ext.FreePaper.PaperName, 33), name63 + u'\0');
    // The empty name still writes its terminator over the 0xAA background of Papers[0].
    EXPECT_EQ(img.p->prn.Papers[0].PaperName[0], 0);
}

// Each case must throw a JobError whose message holds the fragment; messages begin with the path
// built from the "d" passed in, extended with field names and array indexes such as
// d.Papers[0].GapSize.
TEST(FieldTable, RefusesWhatDoesNotFit) {
    struct Case {
        const char* json;
        FieldScope scope;
        const char* fragment;
    };
    // Range bounds follow the field's type: Orient takes -32768..32767 and dmSize 0..65535; 1.5,
    // true or "2" is refused by its kind, not converted. Devmode scope refuses printer-wide fields
    // such as HeadDensity and Papers.
    const Case cases[] = {
        {R"({"Orient": 32768})", FieldScope::Image, "d.Orient: 32768 is out of range -32768..32767"},
        {R"({"Orient": -32769})", FieldScope::Image, "out of range"},
        {R"({"dmSize": -1})", FieldScope::Image, "d.dmSize: -1 is out of range 0..65535"},
        {R"({"dmFields": 4294967296})", FieldScope::Image, "out of range 0..4294967295"},
        {R"({"Orient": 1.5})", FieldScope::Image, "d.Orient: must be an integer, not a number"},
        {R"({"Orient": true})", FieldScope::Image, "must be an integer, not a boolean"},
        {R"({"Orient": "2"})", FieldScope::Image, "must be an integer, not a string"},
        {R"({"Orientation": 2})", FieldScope::Image, "d.Orientation: unknown field"},
        {R"({"orient": 2})", FieldScope::Image, "d.orient: unknown field"},
        {R"({"SaveComment": "0123456789abcdefg"})", FieldScope::Image, "17 characters long; at most 16"},
        {R"({"SaveComment": 5})", FieldScope::Image, "must be a string"},
        // Texts a dialog takes are held to its rules, so a settings file
        // carries them as stored; a job's devmode too.
        {R"({"FreePaper": {"PaperName": "Line\nTwo"}})", FieldScope::Image, "d.FreePaper.PaperName: may hold no line break"},
        {R"({"Papers": [{"PaperName": "Caf\u00e9"}]})", FieldScope::Image,
         "d.Papers[0].PaperName: holds a character code page 932 lacks"},
        {R"({"SaveComment": "x\ry"})", FieldScope::Devmode, "d.SaveComment: may hold no line break"},
        {R"({"SaveComment": "\u0100"})", FieldScope::PublicOnly, "d.SaveComment: holds a character code page 932 lacks"},
        {R"({"Overlays": [{"Comment": "a\nb"}]})", FieldScope::Image, "d.Overlays[0].Comment: may hold no line break"},
        {R"({"Papers": [{"PaperName": "\u00a5100"}]})", FieldScope::Image,
         "d.Papers[0].PaperName: holds a character that code page 932 gives back as another: U+00A5"},
        {R"({"SaveComment": "ラベルラベルラベル"})", FieldScope::Image,
         "d.SaveComment: is 18 bytes long in code page 932; at most 16 fit"},
        {R"({"FreePaper": {"PaperName": "ララララララララララララララララララララララララララララララララ"}})",
         FieldScope::Image, "d.FreePaper.PaperName: is 64 bytes long in code page 932; at most 63 fit"},
        {R"({"FreePaper": {"Width": 5}})", FieldScope::Image, "d.FreePaper.Width: unknown field of PAPERINFO"},
        {R"({"FreePaper": 5})", FieldScope::Image, "d.FreePaper: must be an object of PAPERINFO fields"},
        {R"({"Papers": {}})", FieldScope::Image, "d.Papers: must be an array"},
        {R"({"Papers": [{"GapSize": 99999}]})", FieldScope::Image, "d.Papers[0].GapSize: 99999 is out of range"},
        {R"({"Overlays": [)" R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
         R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
         R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},)"
         R"({},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
         FieldScope::Image, "has 100 entries; at most 99 fit"},
        {R"([1])", FieldScope::Image, "d: must be an object"},
        {R"({"HeadDensity": 203})", FieldScope::Devmode, "d.HeadDensity: is a printer-wide setting"},
        {R"({"Papers": []})", FieldScope::Devmode, "printer-wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Image img;
        // A JobError is caught and checked; an exception of another type escapes and fails the
        // test through gtest.
        try {
            ApplyFields(nlohmann::json::parse(c.json), img.p.get(), c.scope, "d");
            // Reached only when ApplyFields returned normally.
            ADD_FAILURE() << "accepted";
        } catch (const JobError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// PublicOnly writes only the DEVMODEW part, but it still validates every name and value it is
// given.
TEST(FieldTable, PublicOnlyWritesOnlyTheDevmodeFieldsButChecksAll) {
    Image img;
    ApplyFields(nlohmann::json::parse(R"({"dmOrientation": 2, "Orient": 2, "HeadDensity": 203})"), img.p.get(),
                FieldScope::PublicOnly, "d");
    // The image starts zeroed, so 0 at 386 (Orient) and at 508 + 3162 (HeadDensity) shows those
    // fields were skipped while dmOrientation at 76 was written.
    EXPECT_EQ(img.U16(76), 2u);
    EXPECT_EQ(img.U16(386), 0u);
    EXPECT_EQ(img.U16(508 + 3162), 0u);
    // Orient is not written under PublicOnly, yet its out-of-range value still throws.
    EXPECT_THROW(ApplyFields(nlohmann::json::parse(R"({"Orient": 99999})"), img.p.get(), FieldScope::PublicOnly, "d"),
                 JobError);
}

}  // namespace
