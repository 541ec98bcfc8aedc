// The printer's own operation settings: the record the main dialog edits,
// its defaults and limits, the numbered items with their controls, and the
// bytes of the settings block, the settings query's reply and the test print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// The record, in host order in memory.
struct PrinterSettings {
    uint8_t IssueMode;
    uint8_t PrintType;
    uint8_t SpeedIndex;
    uint8_t PeelCount;
    uint8_t IssueEach;
    uint8_t CalendarRealtime;
    uint8_t CutterMode;
    uint8_t Density;       // the letter 'A'..'F'
    uint8_t DensityLevel;  // 1..5
    uint8_t SensorType;
    uint8_t ZeroSlash;
    uint8_t KanjiCode;
    uint8_t OnlineFeed;
    uint8_t InitialFeed;
    uint8_t Proportional;
    uint16_t LabelV;  // dots
    uint16_t LabelH;  // dots
    int16_t BaseV;    // dots
    int16_t BaseH;    // dots
    uint8_t ExternalSignal;
    uint8_t ExternalReissue;
    uint8_t Reissue;
    uint8_t TwoColour;
    uint8_t Reserved;
    uint8_t Buzzer;
    uint8_t PitchCheck;
};

extern const PrinterSettings PrinterSettingsDefaults;

// {maximum, minimum} of the four 16-bit fields.
struct SettingsLimit {
    int32_t maximum, minimum;
};
inline constexpr SettingsLimit kLabelVLimit{2400, 1}, kLabelHLimit{1248, 1}, kBaseVLimit{792, -792},
    kBaseHLimit{792, -792};
// The label sizes' maxima in tenths of a millimetre, as their spin edits show
// them: the dot limits above at 12 dots per millimetre.
inline constexpr int kLabelVMaxTenths = 2000, kLabelHMaxTenths = 1040;
static_assert(kLabelVMaxTenths * 12 == kLabelVLimit.maximum * 10 && kLabelHMaxTenths * 12 == kLabelHLimit.maximum * 10);

// Commands and replies.
inline constexpr size_t kExecuteLength = 37;
inline constexpr size_t kSettingsReplyLength = 32;
inline constexpr BYTE kSettingsQuery[3] = {0x01, 0x4D, 0x47};
inline constexpr BYTE kTestPrintCommand[8] = {0x1B, 0x41, 0x1B, 0x54, 0x50, 0x31, 0x1B, 0x5A};

// The settings block ESC 'A' ESC 'P' 'G' ... ESC 'Z'; the byte after
// TwoColour is always 0, whatever Reserved holds.
void BuildExecuteCommand(const PrinterSettings& s, BYTE out[kExecuteLength]);
// The fields of a settings reply (STX at 0 and ETX at 31 checked); false
// leaves the record as it was.
bool DecodeSettingsReply(const BYTE reply[kSettingsReplyLength], PrinterSettings& s);

// One numbered item of the dialog, in the order the controls are read and
// checked.
struct SettingsItem {
    enum class Kind { Combo, LabelV, LabelH, BaseV, BaseH };
    Kind kind;
    int control;           // combo or edit id
    uint8_t PrinterSettings::*field;  // combo fields
    int itemCount;         // combo items
    int valueBase;         // value of item 0 ('A' for Density, 1 for DensityLevel, else 0)
    unsigned message;      // the message naming the item when its control is invalid; 0: see ItemMessage
    const char16_t* listName;  // its name in the out-of-range list, with the comma
    unsigned help;         // help text on focus (combos)
    bool helpNote;         // the help text is followed by the note
    bool helpDefault;      // the help text names the default item's text
};
// The 25 items in reading order.
const std::vector<SettingsItem>& SettingsItems();

// The combo of a control id, or null.
const SettingsItem* ComboItem(int control);

// Forces every field into its range, in reading order; answers the items
// whose fields took their default.
std::vector<const SettingsItem*> ForceIntoRange(PrinterSettings& s);

// The combo items' texts of a settings control.
std::vector<std::u16string> ComboTexts(int control);

// Label sizes: dots <-> tenths of a millimetre at 12 dots per millimetre.
inline int DotsFromTenths(int t) { return (t * 12 + 5) / 10; }
inline int TenthsFromDots(int d) { return (d * 5 + 3) / 6; }
