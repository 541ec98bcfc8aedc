// The settings record: the bytes of the settings block, the decoding of the
// settings reply and the forcing of fields into their ranges.
#include <gtest/gtest.h>

#include <vector>

#include "settool/settings.h"

namespace {

std::vector<BYTE> Execute(const PrinterSettings& s) {
    // The buffer is sized to kExecuteLength before the block is built into it.
    std::vector<BYTE> out(kExecuteLength);
    BuildExecuteCommand(s, out.data());
    return out;
}

TEST(SettingsRecord, DefaultsGoOutAsTheFactoryBlock) {
    const std::vector<BYTE> expected = {0x1B, 0x41, 0x1B, 0x50, 0x47, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41,
                                        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x60, 0x04, 0xE0, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x1B, 0x5A};
    EXPECT_EQ(Execute(PrinterSettingsDefaults), expected);
}

// 1000 goes out as 03 E8, the default horizontal size as 04 E0, -2 as FF FE, and 792 as 03 18.
TEST(SettingsRecord, FieldsTakeTheirWirePlaces) {
    PrinterSettings s = PrinterSettingsDefaults;
    s.IssueMode = 4;
    s.Proportional = 1;
    s.OnlineFeed = 1;  // before InitialFeed on the wire
    s.BaseV = -2;      // two's complement, high byte first
    s.BaseH = 792;
    s.LabelV = 1000;
    s.TwoColour = 1;
    s.Reserved = 0x5A;  // never sent
    s.Buzzer = 5;
    s.PitchCheck = 1;
    std::vector<BYTE> b = Execute(s);
    EXPECT_EQ(b[5], 4);
    EXPECT_EQ(b[17], 1);  // OnlineFeed
    EXPECT_EQ(b[18], 0);  // InitialFeed
    EXPECT_EQ(b[19], 1);  // Proportional
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 20, b.begin() + 28),
              (std::vector<BYTE>{0x03, 0xE8, 0x04, 0xE0, 0xFF, 0xFE, 0x03, 0x18}));
    EXPECT_EQ(b[31], 1);
    // Reserved is set to 0x5A, but byte 32 stays 0.
    EXPECT_EQ(b[32], 0x00);
    EXPECT_EQ(b[33], 5);
    EXPECT_EQ(b[34], 1);
}

TEST(SettingsRecord, RepliesNeedTheirFrame) {
    BYTE reply[kSettingsReplyLength] = {0x02, 0x00, 0x01, 0x08, 0x01, 0x01, 0x01, 0x02, 0x46, 0x05, 0x02, 0x01,
                                        0x01, 0x01, 0x01, 0x01, 0x04, 0xB0, 0x02, 0x58, 0xFC, 0xE8, 0x00, 0x0A,
                                        0x04, 0x01, 0x01, 0x01, 0x77, 0x00, 0x01, 0x03};
    PrinterSettings s = PrinterSettingsDefaults;
    ASSERT_TRUE(DecodeSettingsReply(reply, s));
    EXPECT_EQ(s.IssueMode, 0);
    EXPECT_EQ(s.SpeedIndex, 8);
    EXPECT_EQ(s.Density, 'F');
    EXPECT_EQ(s.DensityLevel, 5);
    EXPECT_EQ(s.OnlineFeed, 1);
    EXPECT_EQ(s.LabelV, 1200);
    EXPECT_EQ(s.LabelH, 600);
    EXPECT_EQ(s.BaseV, -792);
    EXPECT_EQ(s.BaseH, 10);
    EXPECT_EQ(s.ExternalSignal, 4);
    EXPECT_EQ(s.Reserved, 0x77);
    EXPECT_EQ(s.Buzzer, 0);
    EXPECT_EQ(s.PitchCheck, 1);
    // Zeroing byte 0 or byte 31 alone is enough to make decoding fail.
    for (int broken : {0, 31}) {
        BYTE bad[kSettingsReplyLength];
        std::copy(reply, reply + kSettingsReplyLength, bad);
        bad[broken] = 0x00;
        PrinterSettings kept = PrinterSettingsDefaults;
        EXPECT_FALSE(DecodeSettingsReply(bad, kept)) << broken;
        // The record is compared through the bytes it would send, so any field written before the
        // failure would show up as a difference.
        EXPECT_EQ(Execute(kept), Execute(PrinterSettingsDefaults));
    }
}

std::vector<std::u16string> Names(const std::vector<const SettingsItem*>& items) {
    std::vector<std::u16string> names;
    // The list names are collected in the order ForceIntoRange returns the items.
    for (const SettingsItem* i : items) names.push_back(i->listName);
    return names;
}

TEST(SettingsRecord, OutOfRangeFieldsTakeTheirDefaultsInReadingOrder) {
    PrinterSettings s = PrinterSettingsDefaults;
    s.Buzzer = 6;
    s.SpeedIndex = 9;
    s.PrintType = 2;
    s.Density = '6';
    s.DensityLevel = 0;
    s.LabelV = 0;
    s.LabelH = 1249;
    s.BaseH = -793;
    s.PitchCheck = 2;
    s.Reserved = 0xFF;  // not checked
    s.IssueMode = 4;    // in range: stays
    // Fields are listed in reading order, not in the order they were set: Buzzer, set first, comes
    // near the end. Each name keeps its trailing comma.
    EXPECT_EQ(Names(ForceIntoRange(s)),
              (std::vector<std::u16string>{u"印字方式,", u"印字速度,", u"印字濃度,", u"印字濃度レベル,", u"縦サイズ,",
                                           u"横サイズ,", u"横基点補正,", u"ブザー音設定,", u"ピッチサイズチェック,"}));
    EXPECT_EQ(s.Density, 'A');
    EXPECT_EQ(s.DensityLevel, 3);
    EXPECT_EQ(s.LabelV, 2400);
    // 1249 is one over the range and is replaced by the default, 1248.
    EXPECT_EQ(s.LabelH, 1248);
    EXPECT_EQ(s.BaseH, 0);
    EXPECT_EQ(s.Buzzer, 3);
    EXPECT_EQ(s.IssueMode, 4);
    EXPECT_EQ(s.Reserved, 0xFF);
    // These values sit on the range limits and are all accepted.
    PrinterSettings edge = PrinterSettingsDefaults;
    edge.LabelV = 1;
    edge.LabelH = 1248;
    edge.BaseV = -792;
    edge.BaseH = 792;
    edge.Density = 'F';
    EXPECT_TRUE(ForceIntoRange(edge).empty());
}

TEST(SettingsRecord, LabelSizesRoundTripThroughTenths) {
    struct Case {
        int dots, tenths, back;
    };
    // A dot count that leaves 3 on division by 6 comes back one higher.
    const Case cases[] = {{2400, 2000, 2400}, {1248, 1040, 1248}, {1000, 833, 1000}, {3, 3, 4}, {9, 8, 10}, {1, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TenthsFromDots(c.dots), c.tenths) << c.dots;
        EXPECT_EQ(DotsFromTenths(c.tenths), c.back) << c.dots;
    }
}

}  // namespace
