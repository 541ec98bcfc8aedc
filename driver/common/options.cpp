/*
 * Defines the option tables the settings choose from. Each row holds a display name, a stored
 * value and the command characters sent to the printer, and an OPTION_END row ends the table.
 * Every lookup goes through FindOptionIndex, which falls back to row 0 when a value is absent, so
 * an unknown stored value maps to a table's first choice instead of failing. Issue modes are split
 * into one table per mechanism, and the speed table depends on the head density.
 */
#include "driver/common/options.h"

#include <cstring>

#include "driver/common/devmode.h"
#include "driver/common/devmode_values.h"

#define QX_OPTION_END {u"", OPTION_END, " "}
// The last choice of a printer setting: send no command.
#define QX_OPTION_FOLLOW_PRINTER {u"プリンタ設定に従う", SETTING_FOLLOW_PRINTER, " "}

// Values 0 to 5 select the letters A to F.
const OPTIONENTRY DensityLetterTable[] = {
    {u"A", 0, "A"}, {u"B", 1, "B"}, {u"C", 2, "C"}, {u"D", 3, "D"},
    {u"E", 4, "E"}, {u"F", 5, "F"}, QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};

const OPTIONENTRY DensityLevelTable[] = {
    {u"濃度1 薄い", 1, "1"},
    {u"濃度2 やや薄い", 2, "2"},
    {u"濃度3 普通", 3, "3"},
    {u"濃度4 やや濃い", 4, "4"},
    {u"濃度5 濃い", 5, "5"},
    QX_OPTION_END,
};

const OPTIONENTRY SpeedTable203[] = {
    {u"2ｲﾝﾁ/S( 50㎜/S)", 0, "2"},
    {u"3ｲﾝﾁ/S( 75㎜/S)", 1, "3"},
    {u"4ｲﾝﾁ/S(100㎜/S)", 2, "4"},
    {u"5ｲﾝﾁ/S(125㎜/S)", 3, "5"},
    {u"6ｲﾝﾁ/S(150㎜/S)", 4, "6"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};

const OPTIONENTRY SpeedTable[] = {
    {u"2ｲﾝﾁ/S( 50㎜/S)", 0, "2"},
    {u"3ｲﾝﾁ/S( 75㎜/S)", 1, "3"},
    {u"4ｲﾝﾁ/S(100㎜/S)", 2, "4"},
    {u"5ｲﾝﾁ/S(125㎜/S)", 3, "5"},
    {u"6ｲﾝﾁ/S(150㎜/S)", 4, "6"},
    {u"7ｲﾝﾁ/S(175㎜/S)", 5, "7"},
    {u"8ｲﾝﾁ/S(200㎜/S)", 6, "8"},
    {u"9ｲﾝﾁ/S(225㎜/S)", 7, "9"},
    {u"10ｲﾝﾁ/S(250㎜/S)", 8, "10"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};

const OPTIONENTRY SensorTable[] = {
    {u"反射センサタイプ：アイマーク", 0, "0"},
    {u"透過センサタイプ：ギャップセンサ", 1, "1"},
    {u"センサ無視タイプ", 2, "2"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};

static const OPTIONENTRY MoveModeContinuous[] = {
    {u"連続", 0, "0"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};
static const OPTIONENTRY MoveModeTearOff[] = {
    {u"ティアオフ", 1, "1"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};
static const OPTIONENTRY MoveModeCutter[] = {
    {u"カッタ（ヘッド位置）", 2, "2"},
    {u"カッタ（カッタ位置）", 3, "3"},
    {u"カッタ（ﾊﾞｯｸﾌｨｰﾄﾞ無し）", 4, "4"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};
static const OPTIONENTRY MoveModePeel[] = {
    {u"ハクリ（ヘッド位置）", 7, "7"},
    {u"ハクリ（ハクリ位置）", 8, "8"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};
static const OPTIONENTRY MoveModeNonSeparate[] = {
    {u"ノンセパ（カッタ位置）", 5, "5"},
    {u"ノンセパ（ﾊﾞｯｸﾌｨｰﾄﾞ無し）", 6, "6"},
    QX_OPTION_FOLLOW_PRINTER,
    QX_OPTION_END,
};

// Indexed by MechaTable's values 0 to 4, so the order here must follow MechaTable's rows.
// Issue-mode values differ between tables, so a value stored under one mechanism is not found
// under another and falls back to that table's first row.
const OPTIONENTRY* const MoveModeTables[MECHA_COUNT] = {
    MoveModeContinuous, MoveModeTearOff, MoveModeCutter, MoveModePeel, MoveModeNonSeparate,
};

const OPTIONENTRY MechaTable[] = {
    {u"連続", 0, " "},
    {u"ティアオフ", 1, " "},
    {u"カッタ", 2, " "},
    {u"ハクリ", 3, " "},
    {u"ノンセパ", 4, " "},
    QX_OPTION_END,
};

const OPTIONENTRY HeadDensityTable[] = {
    {u"305dpi( 12本/mm)", 305, " "},
    QX_OPTION_END,
};

const MODELINFO ModelTable[] = {
    {u"ZEPA PLAXEN", 305, 0, 1, 0},
    {u"", 0, 0, 0, 0},
};

const OPTIONENTRY* GetMoveModeTable(int mecha) {
    if (mecha < 0 || mecha >= MECHA_COUNT) return MoveModeTables[0];
    return MoveModeTables[mecha];
}

const OPTIONENTRY& IssueModeRow(int moveMode, int mecha) {
    // For example, moveMode 7 under mecha 3 finds row 0 of MoveModePeel, while moveMode 2 under
    // mecha 3 is not there and also gives row 0. moveMode -1 gives MoveModeContinuous's first row.
    // SETTING_FOLLOW_PRINTER under mecha 9 searches MoveModeContinuous, through GetMoveModeTable's
    // fallback.
    const bool inTable = moveMode == SETTING_FOLLOW_PRINTER || (moveMode >= 0 && mecha >= 0 && mecha < MECHA_COUNT);
    const OPTIONENTRY* table = inTable ? GetMoveModeTable(mecha) : MoveModeTables[0];
    return table[inTable ? FindOptionIndex(table, moveMode) : 0];
}

const OPTIONENTRY* GetSpeedTable(int headDensity) {
    // The two slower head densities get the table that stops at 6 inches per second; every other
    // density gets the full table up to 10.
    return (headDensity == 200 || headDensity == 203) ? SpeedTable203 : SpeedTable;
}

int FindOptionIndex(const OPTIONENTRY* table, int value) {
    // The scan stops at the end row, so OPTION_END itself is never matched, and a miss returns row
    // 0.
    for (int i = 0; table[i].Value != OPTION_END; ++i) {
        if (table[i].Value == value) return i;
    }
    return 0;
}

bool IsHeadDensityValue(int value) {
    for (int head : OTHER_HEAD_DENSITIES)
        if (head == value) return true;
    for (int i = 0; HeadDensityTable[i].Value != OPTION_END; ++i)
        if (HeadDensityTable[i].Value == value) return true;
    return false;
}

void GetOptionCommand(const OPTIONENTRY* table, int value, char* dest) {
    if (value < 0) return;
    const char* cmd = table[FindOptionIndex(table, value)].Command;
    // strnlen caps the copy at 9 bytes, so dest needs OPTION_COMMAND_BYTES bytes. For example,
    // "10" copies two bytes and the terminator.
    size_t n = strnlen(cmd, OPTION_COMMAND_BYTES - 1);
    std::memcpy(dest, cmd, n);
    dest[n] = '\0';
}

int GetResolutionX() { return RESOLUTION_X; }
int GetResolutionY() { return RESOLUTION_Y; }
int GetModelConstant() { return 432; }
WORD GetDriverVersion() { return DRIVER_VERSION; }
