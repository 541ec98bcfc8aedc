// The simulated printer's reading of the tool's commands, its answers and
// its configuration.
#include <gtest/gtest.h>

#include "tools/simprinter/protocol.h"
#include "tools/simprinter/server.h"

using namespace simprinter;

namespace {

Bytes H(const char* hex) {
    Bytes b;
    EXPECT_TRUE(FromHex(hex, b)) << hex;
    return b;
}

const char* kExecute = "1B411B5047 010002000000004103000000000000 096004E0 FFF00010 01010101 00 05 01 1B5A";

TEST(SimprinterProtocol, CommandsAreCutFromTheFrontOfTheInput) {
    struct Case {
        std::string hex;
        Command command;
        size_t length;
    };
    const Case cases[] = {
        {"014D47", Command::SettingsQuery, 3},
        {"014D47014D47", Command::SettingsQuery, 3},
        {"015342", Command::VersionQuery, 3},
        {"1B411B5450311B5A", Command::TestPrint, 8},
        {kExecute, Command::SettingsExecute, 37},
        {"014D", Command::None, 0},           // the start of a query: wait
        {"1B411B50", Command::None, 0},       // the start of a settings block
        {"1B41", Command::None, 0},           // could be either block
        {"41424301", Command::Unknown, 3},    // up to the next possible command
        {"014D48", Command::Unknown, 3},
    };
    for (const Case& c : cases) {
        Parsed p = ParseCommand(H(c.hex.c_str()));
        EXPECT_EQ(p.command, c.command) << c.hex;
        EXPECT_EQ(p.length, c.length) << c.hex;
    }
    // A settings block that does not end with ESC 'Z' is not taken.
    Bytes bad = H(kExecute);
    bad[36] = 0x00;
    EXPECT_EQ(ParseCommand(bad).command, Command::Unknown);
}

TEST(SimprinterProtocol, TheQueryAnswersWhatTheLastBlockSet) {
    PrinterState state;
    EXPECT_EQ(Hex(Answer(state, Command::SettingsQuery, {})),
              "02" "010002000000004103000000000000" "096004E000000000" "00000000" "00" "03" "00" "03");
    EXPECT_TRUE(Answer(state, Command::SettingsExecute, H(kExecute)).empty());
    EXPECT_EQ(Hex(Answer(state, Command::SettingsQuery, {})),
              "02" "010002000000004103000000000000" "096004E0FFF00010" "01010101" "00" "05" "01" "03");
    Bytes version = Answer(state, Command::VersionQuery, {});
    ASSERT_EQ(version.size(), 52u);
    EXPECT_EQ(version.front(), 0x02);
    EXPECT_EQ(version.back(), 0x03);
    EXPECT_TRUE(Answer(state, Command::TestPrint, {}).empty());
    EXPECT_EQ(Hex(Status4Frame(H("020103"))), "53340003020103");
}

TEST(SimprinterProtocol, ConfigurationIsCheckedWhole) {
    Config c;
    std::string why;
    ASSERT_TRUE(ParseConfig(R"({"refuse": ["lan-recv"], "rules": [
        {"on": "settings-query", "nth": 2, "do": "silent"},
        {"on": "version-query", "do": {"reply": "02 03"}},
        {"on": "settings-query", "do": {"short": 4}},
        {"on": "test-print", "do": {"delay": 50}}]})", c, why)) << why;
    EXPECT_TRUE(c.refuseRecv);
    EXPECT_FALSE(c.refuseSend);
    ASSERT_EQ(c.rules.size(), 4u);
    EXPECT_EQ(c.rules[0].nth, 2);
    EXPECT_EQ(c.rules[1].action.reply, H("0203"));
    EXPECT_EQ(c.rules[2].action.kind, Action::Kind::Short);
    for (const char* bad : {R"([])", R"({"settings": "0102"})", R"({"refuse": ["com"]})",
                            R"({"rules": [{"on": "reboot", "do": "silent"}]})",
                            R"({"rules": [{"on": "test-print", "nth": 0, "do": "silent"}]})",
                            R"({"rules": [{"on": "test-print", "do": {"explode": 1}}]})"}) {
        Config other;
        EXPECT_FALSE(ParseConfig(bad, other, why)) << bad;
    }
}

}  // namespace
