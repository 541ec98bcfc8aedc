/*
 * Tests the option lookup tables. FindOptionIndex maps a value to its row and falls back to row 0
 * when the value is absent. GetOptionCommand copies that row's command characters into a fixed
 * buffer, and GetMoveModeTable picks the table for a mechanism number. The fixed model row and
 * device constants are checked as well.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/options.h"

namespace {

TEST(OptionTables, FindOptionIndexFallsBackToFirstRow) {
    EXPECT_EQ(FindOptionIndex(SpeedTable203, 7), 0);  // no 7 in the slow table
    EXPECT_EQ(FindOptionIndex(SpeedTable, 7), 7);
    // Value 255 sits in row 3 of the sensor table.
    EXPECT_EQ(FindOptionIndex(SensorTable, 255), 3);
    // In mechanism 3's table value 8 is row 1, while 0 is absent and falls back to row 0.
    EXPECT_EQ(FindOptionIndex(GetMoveModeTable(3), 8), 1);
    EXPECT_EQ(FindOptionIndex(GetMoveModeTable(3), 0), 0);  // continuous is not a peel mode
}

TEST(OptionTables, GetOptionCommandCopiesTheRowsCharacters) {
    struct Case {
        const OPTIONENTRY* table;
        int value;
        const char* expected;
    } cases[] = {
        {SpeedTable203, 7, "2"},  // fallback row
        {SpeedTable, 8, "10"},
        {SpeedTable, 255, " "},
        {DensityLetterTable, 5, "F"},
        {DensityLevelTable, 3, "3"},
        {GetMoveModeTable(4), 6, "6"},
        {GetMoveModeTable(2), 4, "4"},
    };
    for (const Case& c : cases) {
        char dest[OPTION_COMMAND_BYTES];
        // Filling with 'x' makes EXPECT_STREQ fail if GetOptionCommand leaves out the terminator.
        std::memset(dest, 'x', sizeof(dest));
        GetOptionCommand(c.table, c.value, dest);
        EXPECT_STREQ(dest, c.expected) << "value " << c.value;
    }
}

// A negative value leaves the destination untouched instead of falling back to row 0.
TEST(OptionTables, NegativeValueWritesNothing) {
    char dest[OPTION_COMMAND_BYTES] = "keep";
    GetOptionCommand(SpeedTable, -1, dest);
    EXPECT_STREQ(dest, "keep");
}

TEST(OptionTables, MechanismOutsideTheTableGetsContinuous) {
    // Mechanisms above and below the table's range both get table 0.
    EXPECT_EQ(GetMoveModeTable(9), MoveModeTables[0]);
    EXPECT_EQ(GetMoveModeTable(-1), MoveModeTables[0]);
}

TEST(OptionTables, ModelTableAndDeviceConstants) {
    EXPECT_EQ(std::u16string(ModelTable[0].ModelName), u"ZEPA PLAXEN");
    EXPECT_EQ(ModelTable[0].HeadDensity, 305);
    EXPECT_EQ(ModelTable[0].OverlayMax, 1);
    // The second model row starts with a zero character, which marks the end of the table.
    EXPECT_EQ(ModelTable[1].ModelName[0], 0);
    EXPECT_EQ(GetResolutionX(), 305);
    EXPECT_EQ(GetResolutionY(), 305);
    EXPECT_EQ(GetModelConstant(), 432);
    EXPECT_EQ(GetDriverVersion(), 0x0B00);
}

}  // namespace
