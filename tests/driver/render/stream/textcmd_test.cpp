// The text command formatters: numbering, outline sizes and font selection.
#include <gtest/gtest.h>

#include <string>

#include "driver/render/fonts/devfont_tables.h"
#include "driver/render/stream/textcmd.h"

namespace {

// ESC as a one-character string, so each expected command can be built by concatenation.
const std::string E = "\x1B";

// Every case either expects the whole numbering command or an empty string, so any one value out
// of its range refuses the command instead of clipping it. The first case shows Incriment WORD(-1)
// read as a signed step of -1 ("-0001"), while NegativeData WORD(-1) is refused as below 0.
TEST(TextCommands, NumberingOnlyWithEveryValueInItsField) {
    struct Case {
        NUMBERINGPARAM p;   // Mode, PrintNum, Incriment, ActivateData, NegativeData
        std::string command;
    };
    const Case cases[] = {
        {{0, 1, WORD(-1), 3, 0}, E + "F0001-0001,03,00,0"},
        {{1, 9999, 9999, 99, 99}, E + "F9999+9999,99,99,1"},
        {{0, 1, 0, 3, 0}, ""},           // no step
        {{0, 1, 10000, 3, 0}, ""},       // step of five digits
        {{0, 1, 1, 0, 0}, ""},           // ActivateData 0
        {{0, 1, 1, 100, 0}, ""},
        {{0, 1, 1, 3, 100}, ""},         // NegativeData above 99
        {{0, 1, 1, 3, WORD(-1)}, ""},    // and below 0
        {{0, 10000, 1, 3, 0}, ""},       // PrintNum of five digits
    };
    for (const Case& c : cases) {
        char text[48];
        // The formatter returns the number of characters it wrote, and a refused set returns 0, so
        // the string built from text comes out empty; the expected command is streamed so a
        // failing case can be told apart.
        EXPECT_EQ(std::string(text, FormatSequenceCommand(text, sizeof text, c.p)), c.command) << c.command;
    }
}

// The pitch picks the letter, A for proportional and B for fixed. In the second call 27 x 999 /
// 550 = 49 is raised to 50 in both fields, and the third call is refused, returning 0 instead of a
// length.
TEST(TextCommands, OutlineResidentSize) {
    char text[48];
    EXPECT_EQ(std::string(text, FormatOutlineFontCommand(text, sizeof text, PITCH_PROPORTIONAL, 550, 999, 9)),
              E + "$A,999,999,9");
    EXPECT_EQ(std::string(text, FormatOutlineFontCommand(text, sizeof text, PITCH_FIXED, 27, 50, 0)),
              E + "$B,50,50,0");   // 27 x 999 / 550 = 49, held to 50
    EXPECT_EQ(FormatOutlineFontCommand(text, sizeof text, PITCH_FIXED, 100, 100, 10), 0);
}

// Each case gives the expected start of the select command: X23 with digit 1 ends in "1" when ex
// is 3 but "0" when ex is 2, and the K9 family ends in a letter that moves from B to E with the
// digit, bold and the enlargements.
TEST(TextCommands, FontSelectionSuffixes) {
    struct Case {
        FONTSELECT select;   // code, digit, bold, simulation, height, ex, ey
        DWORD length;
        std::string head;
    };
    const Case cases[] = {
        {{"X21", 0, 0, 0, 0, 1, 1}, 3, E + "X21,"},
        {{"X23", 1, 0, 0, 0, 3, 3}, 3, E + "X23,1"},
        {{"X23", 1, 0, 0, 0, 2, 3}, 3, E + "X23,0"},
        {{"WB", 1, 0, 0, 0, 3, 4}, 3, E + "WB1"},
        {{"K9", 0, 0, 0, 0, 1, 1}, 2, E + "K9B"},
        {{"K9", 0, 1, 0, 0, 5, 5}, 2, E + "K9D"},
        {{"K9", 1, 1, 0, 0, 3, 5}, 2, E + "K9E"},
        {{"k9", 1, 1, 0, 0, 6, 3}, 2, E + "k9C"},   // too wide for bold
        {{"K9", 1, 0, 0, 0, 2, 2}, 2, E + "K9B"},
        {{"RDA", 0, 0, 2, 40, 0, 0}, 2, E + "RDA02,040,040,"},
        {{"RF01", 0, 0, 0, 0, 1, 1}, 2, E + "RF010002,"},
        {{"OB", 0, 0, 0, 0, 1, 1}, 2, E + "OB"},
    };
    for (const Case& c : cases) {
        char text[64];
        // 64 characters hold the longest head here; only the returned length of text is compared,
        // so bytes past it never matter.
        EXPECT_EQ(std::string(text, FormatFontSelectHead(text, sizeof text, c.select, c.length)), c.head) << c.head;
    }
}

}  // namespace
