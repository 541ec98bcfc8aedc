// Text in download fonts: one character per command, each its UTF-16 value,
// with the pitch corrections of double-byte characters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/render/device/pdev.h"
#include "driver/render/stream/output.h"
#include "driver/render/stream/textout.h"
#include "tests/driver/render/fonts/font_fixture.h"

namespace qxtest {
namespace {

const std::string E = "\x1B";

class DownloadText : public FontModuleFixture {
protected:
    // A Shift-JIS download font "Kana" with code "01": A (11 dots) and あ
    // (24 dots), 12 x 24 cells; `word72` 0 gives kind 0x104, else 0x204.
    PDEV* Enable(WORD word72, WORD logo = 0) {
        DLFONTDATA d{};
        d.Code[0] = '0';
        d.Code[1] = '1';
        std::memcpy(d.FontName, "Kana", 4);
        d.CharSet = 128;
        d.CodeCount = 2;
        d.PitchBits = 1;
        d.Weight = 400;
        d.Height = 24;
        d.MaxWidth = 24;
        d.AvgWidth = 12;
        d.Ascent = 20;
        d.FirstChar = 32;
        d.LastChar = 255;
        d.Word72 = word72;
        d.LogoFont = logo;
        PutDownloadFontCount(1);
        PutDownloadFont(1, d, {{u'A', 0, 11}, {u'あ', 0, 24}});
        PDEV* pdev = EnablePdev();
        if (pdev != nullptr && EnableSurface(pdev) == nullptr) return nullptr;
        return pdev;
    }
    // "Aあ" at (100, 50), advancing 12 then nothing.
    static std::unique_ptr<TEXTITEM> Item(WORD fontId) {
        auto item = std::make_unique<TEXTITEM>();
        std::memset(item.get(), 0, sizeof(TEXTITEM));
        item->FontId = fontId;
        item->CharWidth = 12;
        item->CharHeight = 24;
        item->FirstX = item->LastX = 100;
        item->FirstY = item->LastY = 50;
        const BYTE text[] = {'A', 0x82, 0xA0};
        std::memcpy(item->Text, text, sizeof text);
        item->Chars[0] = u'A';
        item->Chars[1] = u'あ';
        item->Advances[0] = 12;
        item->ByteCount = 3;
        return item;
    }
    static std::string Taken(PDEV* pdev) {
        auto* buffer = static_cast<const char*>(GetBuffer(pdev, WB_OUTPUT));
        std::string s(buffer + OUTPUT_HEADROOM, pdev->Output.Length);
        pdev->Output.Length = 0;
        return s;
    }
};

TEST_F(DownloadText, EveryCharacterIsASegmentOfItsOwn) {
    PDEV* pdev = Enable(0);
    ASSERT_NE(pdev, nullptr);
    const WORD id = kResidentFontCount;   // the first font after the resident ones
    DEVFONTENTRY entry{};
    ASSERT_TRUE(GetFontEntry(&pdev->FontModule, &entry, id));
    ASSERT_EQ(WORD{entry.Kind}, 0x104);
    auto item = Item(id);
    pdev->Output.Length = 0;
    WriteDeviceText(pdev, item.get());
    EXPECT_EQ(Taken(pdev), E + "L0101" + E + "PR" + E + "%0" + E + "H101" + E + "V51" + E + "P0" + E + "RF010002," +
                               std::string("A\0", 2) + E + "%0" + E + "H113" + E + "V51" + E + "P0" + E +
                               "RF010002," + "\x42\x30");
}

TEST_F(DownloadText, ADoubleByteCharacterAfterSingleBytesStepsBackAndStandsUp) {
    PDEV* pdev = Enable(1);
    ASSERT_NE(pdev, nullptr);
    const WORD id = kResidentFontCount;
    DEVFONTENTRY entry{};
    ASSERT_TRUE(GetFontEntry(&pdev->FontModule, &entry, id));
    ASSERT_EQ(WORD{entry.Kind}, 0x204);
    auto item = Item(id);
    pdev->Output.Length = 0;
    WriteDeviceText(pdev, item.get());
    // The item's pitch is 2 x 12 - 1 = 23 after its single-byte first
    // character; the double-byte one is marked by the change of width, gets
    // that pitch as the advance of its second byte and moves back by it,
    // turned a quarter.
    EXPECT_EQ(Taken(pdev), E + "L0101" + E + "PR" + E + "%0" + E + "H101" + E + "V51" + E + "P0" + E + "RF010002," +
                               std::string("A\0", 2) + E + "%1" + E + "H90" + E + "V51" + E + "P0" + E +
                               "RF010002," + "\x42\x30");
    EXPECT_EQ(item->Advances[2], 23);
}

TEST_F(DownloadText, LogoFontsSendTheLogoCharacterAtEachPosition) {
    PDEV* pdev = Enable(0, 1);
    ASSERT_NE(pdev, nullptr);
    auto item = Item(kResidentFontCount);
    pdev->Output.Length = 0;
    WriteQueuedText(pdev);   // nothing queued
    EXPECT_EQ(Taken(pdev), "");
    WriteTextPerChar(pdev, item.get());
    EXPECT_EQ(Taken(pdev), E + "%0" + E + "H101" + E + "V51" + E + "RF010002,\x82\x6B" + E + "%0" + E + "H113" + E +
                               "V51" + E + "RF010002,\x82\x6B");
}

}  // namespace
}  // namespace qxtest
