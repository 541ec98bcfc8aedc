// The ranges of the numbers the driver offers for its settings: the copy
// count it announces, the printer's overlay slots, and the ranges of the
// up-down edits of the pages that set the base points, the stop offsets, the
// cut count and the overlay key. The pages take their ranges from here, and
// so may any program that checks settings before they reach the driver.
#pragma once

#include <algorithm>

#include "driver/common/devmode.h"
#include "platform/core/wintypes.h"

// The most copies the driver announces (its copy capability); one at least.
inline constexpr SHORT MAX_COPIES = 32767;

// The highest overlay slot the printer takes: its stored OverlayMax, held to
// 1..99 (a key is two digits, and every printer has a first slot). The keys
// an overlay is registered under or called by are 1 to this.
inline int OverlayMax(const PRINTEREXTRA& prn) { return std::clamp<int>(prn.OverlayMax, 1, MAX_OVERLAYS); }

// Edits, by control id: the paper page's base points and stop offsets, the
// extended-processing page's cut count and overlay key.
inline constexpr int EDIT_VERTICAL_BASE = 1099;
inline constexpr int EDIT_HORIZON_BASE = 1100;
inline constexpr int EDIT_CUT_OFFSET = 1194;
inline constexpr int EDIT_PEEL_OFFSET = 1195;
inline constexpr int EDIT_TEAR_OFFSET = 1196;
inline constexpr int EDIT_PITCH_OFFSET = 1058;
inline constexpr int EDIT_CUT_NUM = 1082;
inline constexpr int EDIT_SAVE_KEY = 1087;

// A row of the range table: an edit and the range of its up-down.
struct SPINRANGEENTRY {
    int ControlId;
    SHORT Maximum;
    SHORT Minimum;
    WORD Flags;
};
inline constexpr SPINRANGEENTRY SpinRangeTable[] = {
    {EDIT_VERTICAL_BASE, 792, -792, 0}, {EDIT_HORIZON_BASE, 792, -792, 0}, {EDIT_CUT_OFFSET, 99, -99, 0},
    {EDIT_PEEL_OFFSET, 99, -99, 0},     {EDIT_TEAR_OFFSET, 99, -99, 0},    {EDIT_PITCH_OFFSET, 99, -99, 0},
    {EDIT_CUT_NUM, 9999, 1, 0},         {EDIT_SAVE_KEY, 99, 0, 0},
};

// The maximum and minimum of an edit's range; false (and nothing written)
// for an edit the table does not hold.
constexpr bool FindSpinRange(int control, SHORT* maximum, SHORT* minimum) {
    for (const SPINRANGEENTRY& row : SpinRangeTable)
        if (row.ControlId == control) {
            *maximum = row.Maximum;
            *minimum = row.Minimum;
            return true;
        }
    return false;
}
