// Option tables (display name, value, printer command characters), the model
// table and the device constants shared by both driver libraries.
#pragma once

#include "platform/core/wintypes.h"

inline constexpr SHORT OPTION_END = -9999;
inline constexpr int OPTION_NAME_CHARS = 64;
inline constexpr int OPTION_COMMAND_BYTES = 10;

// One row of an option table. A row whose Value is OPTION_END ends the table.
struct OPTIONENTRY {
    WCHAR Name[OPTION_NAME_CHARS];
    SHORT Value;
    char Command[OPTION_COMMAND_BYTES];
};

extern const OPTIONENTRY DensityLetterTable[];
extern const OPTIONENTRY DensityLevelTable[];
extern const OPTIONENTRY SpeedTable203[];
extern const OPTIONENTRY SpeedTable[];
extern const OPTIONENTRY SensorTable[];
extern const OPTIONENTRY MechaTable[];
extern const OPTIONENTRY HeadDensityTable[];
inline constexpr int MECHA_COUNT = 5;
extern const OPTIONENTRY* const MoveModeTables[MECHA_COUNT];

// The issue-mode table of a mechanism; a mechanism outside the table gets the
// continuous one.
const OPTIONENTRY* GetMoveModeTable(int mecha);

// The row of the issue-mode tables whose command the printer is sent for
// `moveMode` under `mecha`: the mechanism's row that holds it, else that
// table's first row; the continuous mechanism's first row for a negative
// value or a mechanism outside the table. 255 is the printer's own row.
const OPTIONENTRY& IssueModeRow(int moveMode, int mecha);

// The speed table for a head density (200 and 203 dpi heads are slower).
const OPTIONENTRY* GetSpeedTable(int headDensity);

// Index of the first row holding `value`; 0 when no row before the end has it.
int FindOptionIndex(const OPTIONENTRY* table, int value);

// The head densities the settings have rules of their own for besides
// HeadDensityTable's rows: the slower speed table of 200 and 203 dpi heads,
// the position margin of 300 dpi.
inline constexpr SHORT OTHER_HEAD_DENSITIES[] = {200, 203, 300};

// Whether `value` is a head density the settings accept: one of
// HeadDensityTable or OTHER_HEAD_DENSITIES. Any other stored value would only
// feed the size arithmetic.
bool IsHeadDensityValue(int value);

// Copies the command characters (terminator included, at most
// OPTION_COMMAND_BYTES bytes) of the row FindOptionIndex picks; a negative
// value copies nothing.
void GetOptionCommand(const OPTIONENTRY* table, int value, char* dest);

// One model the driver knows.
struct MODELINFO {
    WCHAR ModelName[64];
    SHORT HeadDensity;
    SHORT Reserved1;
    SHORT OverlayMax;
    SHORT Reserved2;
};
// Ends with a row whose name is empty.
extern const MODELINFO ModelTable[];

// Device constants.
inline constexpr int RESOLUTION_X = 305;
inline constexpr int RESOLUTION_Y = 305;
int GetResolutionX();
int GetResolutionY();
int GetModelConstant();
WORD GetDriverVersion();
