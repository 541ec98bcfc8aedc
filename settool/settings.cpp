// The settings record, its items and its bytes.
#include "settool/settings.h"

#include <cstring>

// Positional, in PrinterSettings field order. ForceIntoRange copies a field from here when it is
// out of range, so each default lies inside its own range: Density 'A', DensityLevel 3, and the
// label sizes 2400 and 1248, which equal the maxima of kLabelVLimit and kLabelHLimit.
const PrinterSettings PrinterSettingsDefaults = {
    1, 0, 2, 0, 0, 0, 0, 'A', 3, 0, 0, 0, 0, 0, 0,  // IssueMode .. Proportional
    2400, 1248, 0, 0,                               // LabelV, LabelH, BaseV, BaseH
    0, 0, 0, 0,                                     // ExternalSignal .. TwoColour
    0, 3, 0,                                        // Reserved, Buzzer, PitchCheck
};

namespace {

using K = SettingsItem::Kind;
using P = PrinterSettings;

// Holds 25 entries in reading order, the order ForceIntoRange reports replaced items in. A combo's
// valid values run from valueBase to valueBase + itemCount - 1, e.g. Density 'A'..'F' or
// DensityLevel 1..5. The four size and base items have no field pointer; ForceIntoRange handles
// them by kind against their SettingsLimit instead.
const std::vector<SettingsItem> kItems = {
    {K::Combo, 1083, &P::PrintType, 2, 0, 263, u"印字方式,", 502, false, false},
    {K::Combo, 1007, &P::SpeedIndex, 9, 0, 265, u"印字速度,", 504, true, false},
    {K::Combo, 1008, &P::IssueMode, 5, 0, 266, u"印字動作,", 506, false, false},
    {K::Combo, 1009, &P::CutterMode, 3, 0, 267, u"カッタ動作,", 507, true, false},
    {K::Combo, 1012, &P::Density, 6, 'A', 270, u"印字濃度,", 510, true, true},
    {K::Combo, 1013, &P::DensityLevel, 5, 1, 271, u"印字濃度レベル,", 511, true, true},
    {K::Combo, 1014, &P::SensorType, 3, 0, 272, u"センサ種,", 512, true, false},
    {K::Combo, 1015, &P::ZeroSlash, 2, 0, 273, u"ゼロスラッシュ,", 513, false, false},
    {K::Combo, 1016, &P::KanjiCode, 2, 0, 274, u"漢字コード,", 514, false, false},
    {K::Combo, 1018, &P::InitialFeed, 2, 0, 276, u"初期フィード,", 516, false, false},
    {K::Combo, 1019, &P::Proportional, 2, 0, 277, u"プロポーショナルピッチ,", 517, false, false},
    {K::LabelV, 1099, nullptr, 0, 0, 220, u"縦サイズ,", 518, true, false},
    {K::LabelH, 1102, nullptr, 0, 0, 221, u"横サイズ,", 519, true, false},
    {K::BaseV, 1104, nullptr, 0, 0, 222, u"縦基点補正,", 520, true, false},
    {K::BaseH, 1106, nullptr, 0, 0, 223, u"横基点補正,", 521, true, false},
    {K::Combo, 1025, &P::Buzzer, 6, 0, 278, u"ブザー音設定,", 527, false, false},
    {K::Combo, 1108, &P::PeelCount, 2, 0, 0, u"ハクリ枚数指定,", 587, false, false},
    {K::Combo, 1109, &P::IssueEach, 2, 0, 0, u"都度発行指定,", 588, false, false},
    {K::Combo, 1110, &P::CalendarRealtime, 2, 0, 0, u"カレンダリアルタイム発行指定,", 589, false, false},
    {K::Combo, 1111, &P::OnlineFeed, 2, 0, 0, u"オンラインフィード,", 590, false, false},
    {K::Combo, 1112, &P::ExternalSignal, 5, 0, 0, u"外部信号,", 591, false, false},
    {K::Combo, 1113, &P::ExternalReissue, 2, 0, 0, u"外部信号再発行,", 592, false, false},
    {K::Combo, 1114, &P::Reissue, 2, 0, 0, u"再発行,", 593, false, false},
    {K::Combo, 1117, &P::TwoColour, 2, 0, 0, u"２色印字指定,", 594, false, false},
    {K::Combo, 1118, &P::PitchCheck, 2, 0, 0, u"ピッチサイズチェック,", 595, false, false},
};

// Each list has exactly the itemCount that kItems gives the same control, e.g. 1008 has five texts
// for IssueMode's five items.
struct ComboTextList {
    int control;
    std::vector<std::u16string> texts;
};

const std::vector<ComboTextList>& ComboTextTable() {
    // These are declared before the table so they are already built when the table's initialiser
    // copies them; both are built once, on the first call.
    static const std::u16string off = u"無効", on = u"有効";
    static const std::vector<ComboTextList> table = {
        {1008, {u"連続", u"ティアオフ", u"ハクリ", u"カッタ", u"ノンセパ"}},
        {1083, {u"感熱固定", u"熱転写/感熱兼用"}},
        {1007,
         {u"2インチ/s(50mm/s)", u"3インチ/s(75mm/s)", u"4インチ/s(100mm/s)", u"5インチ/s(125mm/s)",
          u"6インチ/s(150mm/s)", u"7インチ/s(175mm/s)", u"8インチ/s(200mm/s)", u"9インチ/s(225mm/s)",
          u"10インチ/s(250mm/s)"}},
        {1108, {u"枚数指定あり", u"枚数指定なし"}},
        {1109, {u"枚数入力あり", u"枚数入力なし"}},
        {1110, {u"1枚ごとに行う", u"1枚目のみ行う"}},
        {1009, {u"動作1（ヘッド位置）", u"動作2（カッタ・ハクリ位置）", u"動作3（バックフィード無し）"}},
        {1012, {u"A", u"B", u"C", u"D", u"E", u"F"}},
        {1013, {u"濃度1　薄い", u"濃度2　やや薄い", u"濃度3　普通", u"濃度4　やや濃い", u"濃度5　濃い"}},
        {1014, {u"反射センサタイプ", u"透過センサタイプ", u"センサ無視タイプ"}},
        {1015, {off, on}},
        {1016, {u"JISコード", u"シフト-JISコード"}},
        {1111, {off, on}},
        {1018, {off, on}},
        {1019, {u"固定ピッチ指定", u"プロポーショナル指定"}},
        {1112, {off, u"有効（TYPE I）", u"有効（TYPE II）", u"有効（TYPE III）", u"有効（TYPE IV）"}},
        {1113, {off, on}},
        {1114, {off, on}},
        {1117, {off, on}},
        {1025, {u"なし", u"音量1", u"音量2", u"音量3", u"音量4", u"音量5"}},
        {1118, {off, on}},
    };
    return table;
}

// Big-endian, high byte first: 2400 (0x0960) becomes 09 60. Get16 reverses it.
void Put16(BYTE* at, uint16_t v) {
    at[0] = static_cast<BYTE>(v >> 8);
    at[1] = static_cast<BYTE>(v);
}
uint16_t Get16(const BYTE* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

// The 15 single-byte fields in wire order.
constexpr uint8_t P::*kWireBytes[15] = {&P::IssueMode,   &P::PrintType,    &P::SpeedIndex, &P::PeelCount,
                                         &P::IssueEach,   &P::CalendarRealtime, &P::CutterMode, &P::Density,
                                         &P::DensityLevel, &P::SensorType, &P::ZeroSlash,  &P::KanjiCode,
                                         &P::OnlineFeed,  &P::InitialFeed, &P::Proportional};
constexpr uint8_t P::*kTailBytes[4] = {&P::ExternalSignal, &P::ExternalReissue, &P::Reissue, &P::TwoColour};

}  // namespace

// Layout, 37 bytes in all: head 0-4, the 15 single bytes 5-19, the four 16-bit fields 20-27, the
// tail bytes 28-31, a zero 32, Buzzer 33, PitchCheck 34, ESC 'Z' 35-36.
void BuildExecuteCommand(const PrinterSettings& s, BYTE out[kExecuteLength]) {
    static constexpr BYTE head[5] = {0x1B, 0x41, 0x1B, 0x50, 0x47};  // ESC 'A' ESC 'P' 'G'
    std::memcpy(out, head, sizeof head);
    for (int i = 0; i < 15; ++i) out[5 + i] = s.*kWireBytes[i];
    Put16(out + 20, s.LabelV);
    Put16(out + 22, s.LabelH);
    // Negative base points go out in two's complement: -792 is sent as FC E8.
    Put16(out + 24, static_cast<uint16_t>(s.BaseV));
    Put16(out + 26, static_cast<uint16_t>(s.BaseH));
    for (int i = 0; i < 4; ++i) out[28 + i] = s.*kTailBytes[i];
    out[32] = 0x00;
    out[33] = s.Buzzer;
    out[34] = s.PitchCheck;
    out[35] = 0x1B;  // ESC 'Z'
    out[36] = 0x5A;
}

// Reply layout is STX 0, bytes 1-15, words 16-23, tail 24-27, Reserved 28, Buzzer 29, PitchCheck
// 30, ETX 31. Unlike the command, Reserved is read here and there is no zero byte.
bool DecodeSettingsReply(const BYTE reply[kSettingsReplyLength], PrinterSettings& s) {
    // Both frame bytes are checked before any field is written, which is why a false return leaves
    // the record untouched.
    if (reply[0] != 0x02 || reply[31] != 0x03) return false;
    for (int i = 0; i < 15; ++i) s.*kWireBytes[i] = reply[1 + i];
    s.LabelV = Get16(reply + 16);
    s.LabelH = Get16(reply + 18);
    // Casting back to int16_t restores the sign: FC E8 gives -792.
    s.BaseV = static_cast<int16_t>(Get16(reply + 20));
    s.BaseH = static_cast<int16_t>(Get16(reply + 22));
    for (int i = 0; i < 4; ++i) s.*kTailBytes[i] = reply[24 + i];
    s.Reserved = reply[28];
    s.Buzzer = reply[29];
    s.PitchCheck = reply[30];
    return true;
}

const std::vector<SettingsItem>& SettingsItems() { return kItems; }

// This is a linear search that returns the first combo with this id; edit ids never match because
// the kind is checked.
const SettingsItem* ComboItem(int control) {
    for (const SettingsItem& item : kItems)
        if (item.kind == K::Combo && item.control == control) return &item;
    return nullptr;
}

std::vector<const SettingsItem*> ForceIntoRange(PrinterSettings& s) {
    std::vector<const SettingsItem*> replaced;
    const PrinterSettings& d = PrinterSettingsDefaults;
    auto outside = [](int v, const SettingsLimit& l) { return v < l.minimum || v > l.maximum; };
    for (const SettingsItem& item : kItems) {
        bool out = false;
        switch (item.kind) {
            case K::Combo: {
                // The subtraction is done in int, so a stored value below valueBase turns negative
                // and counts as outside. For example, Density 'G' gives 6, which is >= 6 items, so
                // Density is set back to 'A'.
                int v = s.*item.field - item.valueBase;
                // The assignment inside the condition records whether this item was replaced, so
                // the push below can use it.
                if ((out = v < 0 || v >= item.itemCount)) s.*item.field = d.*item.field;
                break;
            }
            case K::LabelV:
                // The limits include their ends: LabelV 0 is below 1 and becomes 2400, while 2400
                // itself stays.
                if ((out = outside(s.LabelV, kLabelVLimit))) s.LabelV = d.LabelV;
                break;
            case K::LabelH:
                if ((out = outside(s.LabelH, kLabelHLimit))) s.LabelH = d.LabelH;
                break;
            case K::BaseV:
                if ((out = outside(s.BaseV, kBaseVLimit))) s.BaseV = d.BaseV;
                break;
            case K::BaseH:
                if ((out = outside(s.BaseH, kBaseHLimit))) s.BaseH = d.BaseH;
                break;
        }
        if (out) replaced.push_back(&item);
    }
    return replaced;
}

// This returns a copy of the list, or an empty list for a control that has no texts.
std::vector<std::u16string> ComboTexts(int control) {
    for (const ComboTextList& l : ComboTextTable())
        if (l.control == control) return l.texts;
    return {};
}
