// The numeric edit helpers: one-decimal text both ways and the edit's text
// limit.
#include <gtest/gtest.h>

#include <climits>

#include "settool/spnedit.h"

namespace {

// INT_MIN is formatted without overflow, as "-214748364.8".
TEST(SpnEditText, FormatWithOneDecimal) {
    const std::pair<int, const char*> cases[] = {{0, "0.0"}, {5, "0.5"}, {100, "10.0"}, {2000, "200.0"},
                                                 {-12, "-1.2"}, {-5, "-0.5"}, {INT_MIN, "-214748364.8"}};
    for (auto [value, text] : cases) {
        char buffer[32];
        EXPECT_STREQ(CSpnEdit::FormatValue(value, buffer, 1), text) << value;
    }
}

// Digits beyond the requested decimals are dropped, not rounded: 12.34 gives 123. Parsing stops at
// the first other character, so "1a" gives 10. The negative limit is -INT_MAX, not INT_MIN.
TEST(SpnEditText, ParseWithOneDecimal) {
    const std::pair<const char*, int> cases[] = {
        {"12.34", 123}, {"5", 50},       {".5", 5},     {"-1.2", -12},   {"", 0},        {"  \t83.3", 833},
        {"200.0", 2000}, {"12.3.4", 123}, {"1a", 10},   {"-", 0},        {"--2", -20},
        // Longer than an int holds: saturated, never wrapped.
        {"99999999999999999999", INT_MAX}, {"-99999999999.9", -INT_MAX}, {"214748364.7", INT_MAX},
        {"214748364.8", INT_MAX}};
    for (auto [text, value] : cases) EXPECT_EQ(CSpnEdit::ParseValue(text, 1), value) << '"' << text << '"';
    // With five decimals, 1.23456789 keeps 1.23456, which is 123456.
    EXPECT_EQ(CSpnEdit::ParseValue("1.23456789", 5), 123456);
    EXPECT_EQ(CSpnEdit::ParseValue("7", 0), 7);
}

TEST(SpnEditText, TextLimitFollowsTheRange) {
    struct Case {
        int minimum, maximum, limit;
    };
    // Each limit is the length of the longer bound written with one decimal. For example, -792
    // becomes "-79.2", 5 characters, and 9 becomes "0.9", 3 characters.
    const Case cases[] = {{1, 2000, 5}, {1, 1040, 5}, {0, 9, 3}, {0, 10, 3}, {-792, 792, 5}, {-100, 50, 5}, {-5, 5, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(CSpnEdit::GetTextLimit(c.minimum, c.maximum), c.limit) << c.minimum << ".." << c.maximum;
}

}  // namespace
