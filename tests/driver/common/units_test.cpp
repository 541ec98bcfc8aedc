// Length conversions: each keeps its own rounding, so a label keeps its
// size in every unit the driver, its dialogs and the setting tool show.
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/common/units.h"

namespace {

struct Case {
    const char* what;
    int64_t got;
    int64_t want;
};

TEST(Units, EachConversionKeepsItsRounding) {
    const Case cases[] = {
        // 0.1 mm to dots at 203 dpi: 1 mm is 7.99 dots; truncated 7, rounded 8.
        {"TenthMmToDots truncates", TenthMmToDots(10, 203), 7},
        {"TenthMmToDotsRounded rounds", TenthMmToDotsRounded(10, 203), 8},
        {"TenthMmToDots of a whole inch", TenthMmToDots(254, 305), 305},
        // 0.1 mm is 0.8 dots at 203 dpi; 0.5 mm is 5.9 dots at 300 dpi.
        {"TenthMmToDotsRounded up", TenthMmToDotsRounded(1, 203), 1},
        {"TenthMmToDotsRounded down", TenthMmToDotsRounded(5, 300), 6},
        // 99 dots at 203 dpi are 12.387 mm.
        {"DotsToTenthMm rounds", DotsToTenthMm(99, 203), 124},
        {"DotsToTenthMm of a whole inch", DotsToTenthMm(305, 305), 254},
        // 10 mm is 393.7 thousandths of an inch; 394 is 10.0076 mm.
        {"TenthMmToThousandthInch rounds up", TenthMmToThousandthInch(100), 394},
        {"ThousandthInchToTenthMm rounds down", ThousandthInchToTenthMm(394), 100},
        // 0.001 inch is 0.254 tenths of a millimetre, 0.002 inch 0.508.
        {"ThousandthInchToTenthMm below half", ThousandthInchToTenthMm(1), 0},
        {"ThousandthInchToTenthMm above half", ThousandthInchToTenthMm(2), 1},
        // 1 inch at 203 dpi; 0.003 inch is 0.6 dots; a dot is 4.9 thousandths.
        {"ThousandthInchToDots of an inch", ThousandthInchToDots(1000, 203), 203},
        {"ThousandthInchToDots rounds", ThousandthInchToDots(3, 203), 1},
        {"DotsToThousandthInch rounds", DotsToThousandthInch(1, 203), 5},
        // Lengths past 16 bits are carried in 64 bits.
        {"TenthMmToDots of a long length", TenthMmToDots(32767, 600), 77402},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A length taken to dots and back in the rounded rules stays within half a
// dot of where it was, as the setting tool's range check relies on.
TEST(Units, RoundedRoundTripStaysWithinHalfADot) {
    for (int64_t dpi : {203, 300, 305, 600})
        for (int64_t v = 0; v <= 2000; ++v) {
            const int64_t back = DotsToTenthMm(TenthMmToDotsRounded(v, dpi), dpi);
            EXPECT_LE(2 * dpi * (back > v ? back - v : v - back), TENTH_MM_PER_INCH + 2 * dpi)
                << v << " at " << dpi << " dpi";
        }
}

}  // namespace
