// The command formatters as plain tables: arguments in, the command's bytes
// out, each row named after the rule it shows. Expected bytes come from the
// command tables (speed, density, issue mode, sensor) and the commands'
// layouts; no device is needed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver/render/stream/kvml.h"
#include "tests/driver/support/kvml_bytes.h"

namespace qxtest {
namespace {

// One formatter call with its expected output. The callable gets a buffer and its size and returns
// the number of bytes it wrote.
struct Row {
    const char* name;
    std::function<int(char*, size_t)> format;
    std::string bytes;  // "" when the command is not sent
};

void CheckRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The buffer is filled with 'x' so that finding '\0' at text[n] proves the formatter wrote
        // its own terminator. For a command that is not sent, n is 0 and text[0] must still become
        // '\0'.
        char text[128];
        std::memset(text, 'x', sizeof text);
        const int n = row.format(text, sizeof text);
        EXPECT_EQ(std::string(text, n), row.bytes);
        EXPECT_EQ(text[n], '\0');
    }
}

// Builds a DRVEXTRA with only the four offsets set and every other field zero.
DRVEXTRA Offsets(SHORT cut, SHORT peel, SHORT tear, SHORT pitch) {
    DRVEXTRA ext{};
    ext.CutOffset = cut;
    ext.PeelOffset = peel;
    ext.TearOffset = tear;
    ext.PitchOffset = pitch;
    return ext;
}

TEST(CommandFormat, JobHeaderCommands) {
    using namespace std::placeholders;
    // The four offsets are distinct so that each output shows which one a mechanism reads. The
    // pitch offset -3 always follows as PO3-03, the cutter and non-separate mechanisms read -5,
    // peel reads 7 and tear-off reads 12, each with a sign and two digits.
    const DRVEXTRA ext = Offsets(-5, 7, 12, -3);
    // std::bind fixes each formatter's trailing arguments and leaves _1 and _2 for the buffer and
    // its size. In these rows a value of 255 produces no command, and negative values fall back to
    // a fixed character.
    CheckRows({
        {"speed row 2 of the 305-dpi table is 4 inch/s", std::bind(FormatSpeedCommand, _1, _2, 2, 305), Esc("CS4")},
        {"speed row 8 has the two-character command 10", std::bind(FormatSpeedCommand, _1, _2, 8, 305), Esc("CS10")},
        {"a 203-dpi head reads its own speed table", std::bind(FormatSpeedCommand, _1, _2, 4, 203), Esc("CS6")},
        {"a speed the table lacks takes its first row", std::bind(FormatSpeedCommand, _1, _2, 8, 203), Esc("CS2")},
        {"speed 255 follows the printer", std::bind(FormatSpeedCommand, _1, _2, 255, 305), ""},
        {"a negative speed sends '0'", std::bind(FormatSpeedCommand, _1, _2, -1, 305), Esc("CS0")},
        {"density level 3, letter A", std::bind(FormatDensityCommand, _1, _2, 0, 3), Esc("#E3A")},
        {"density level 5, letter F", std::bind(FormatDensityCommand, _1, _2, 5, 5), Esc("#E5F")},
        {"media kind 255 follows the printer", std::bind(FormatDensityCommand, _1, _2, 255, 3), ""},
        {"a negative level sends '0'", std::bind(FormatDensityCommand, _1, _2, 0, -1), Esc("#E0A")},
        {"a negative media kind sends 'A'", std::bind(FormatDensityCommand, _1, _2, -1, 2), Esc("#E2A")},
        {"base point zero", std::bind(FormatBasePointCommand, _1, _2, 0, 0), Esc("A3V+000H+000")},
        {"base point signed, three digits", std::bind(FormatBasePointCommand, _1, _2, -12, 345), Esc("A3V-012H+345")},
        {"issue mode of the continuous mechanism", std::bind(FormatMoveModeCommand, _1, _2, 0, MECHA_CONTINUOUS), Esc("PM0")},
        {"issue mode 3 of the cutter", std::bind(FormatMoveModeCommand, _1, _2, 3, MECHA_CUTTER), Esc("PM3")},
        {"issue mode 8 of the peel mechanism", std::bind(FormatMoveModeCommand, _1, _2, 8, MECHA_PEEL), Esc("PM8")},
        {"a mode the mechanism lacks takes its first row", std::bind(FormatMoveModeCommand, _1, _2, 2, MECHA_NONSEPARATE), Esc("PM5")},
        {"a mechanism outside the table sends '0'", std::bind(FormatMoveModeCommand, _1, _2, 2, 9), Esc("PM0")},
        {"issue mode 255 follows the printer", std::bind(FormatMoveModeCommand, _1, _2, 255, MECHA_CUTTER), ""},
        {"continuous: pitch offset only", std::bind(FormatOffsetCommands, _1, _2, MECHA_CONTINUOUS, ext), Esc("PO3-03")},
        {"tear-off: PO2 with the tear offset", std::bind(FormatOffsetCommands, _1, _2, MECHA_TEAROFF, ext), Esc("PO2+12") + Esc("PO3-03")},
        {"cutter: PO0 with the cut offset", std::bind(FormatOffsetCommands, _1, _2, MECHA_CUTTER, ext), Esc("PO0-05") + Esc("PO3-03")},
        {"non-separate: PO0 with the cut offset", std::bind(FormatOffsetCommands, _1, _2, MECHA_NONSEPARATE, ext), Esc("PO0-05") + Esc("PO3-03")},
        {"peel: PO1 with the peel offset", std::bind(FormatOffsetCommands, _1, _2, MECHA_PEEL, ext), Esc("PO1+07") + Esc("PO3-03")},
        {"an unknown mechanism: pitch offset only", std::bind(FormatOffsetCommands, _1, _2, 7, ext), Esc("PO3-03")},
        {"reflective sensor", std::bind(FormatSensorCommand, _1, _2, SENSOR_REFLECTIVE), Esc("IG0")},
        {"transmissive sensor", std::bind(FormatSensorCommand, _1, _2, SENSOR_TRANSMISSIVE), Esc("IG1")},
        {"sensor 255 follows the printer", std::bind(FormatSensorCommand, _1, _2, 255), ""},
        {"a negative sensor sends '2'", std::bind(FormatSensorCommand, _1, _2, -1), Esc("IG2")},
        {"label size: length then width, four digits", std::bind(FormatLabelSizeCommand, _1, _2, LABELSIZE{696, 756}), Esc("A106960756")},
        {"gap in dots, two digits", std::bind(FormatGapCommand, _1, _2, 5), Esc("TG05")},
    });
}

TEST(CommandFormat, PageCommands) {
    using namespace std::placeholders;
    // The strings are passed as a pointer plus a length, so the job name and the overlay comment
    // are written from exactly that many characters.
    const std::u16string doc = u"Doc";
    const std::u16string comment = u"Front";
    // Positions count from 1: column 0 gives H1, row 99 gives V100, and a negative column is
    // clamped to H1. Rules and boxes print the width in two digits and lengths in four, and a box
    // repeats the width before its lengths.
    CheckRows({
        {"job name", std::bind(FormatJobNameCommand, _1, _2, doc.c_str(), doc.size()), Esc("WKDoc")},
        {"portrait", std::bind(FormatRotationCommand, _1, _2, ROTATION_PORTRAIT), Esc("%0")},
        {"landscape", std::bind(FormatRotationCommand, _1, _2, ROTATION_LANDSCAPE), Esc("%1")},
        {"portrait turned", std::bind(FormatRotationCommand, _1, _2, ROTATION_PORTRAIT_FLIPPED), Esc("%2")},
        {"landscape turned", std::bind(FormatRotationCommand, _1, _2, ROTATION_LANDSCAPE_FLIPPED), Esc("%3")},
        {"no rotation reset after a plain portrait page", std::bind(FormatRotationReset, _1, _2, DMORIENT_PORTRAIT, 0), ""},
        {"rotation reset after landscape", std::bind(FormatRotationReset, _1, _2, DMORIENT_LANDSCAPE, 0), Esc("%0")},
        {"rotation reset after a turned page", std::bind(FormatRotationReset, _1, _2, DMORIENT_PORTRAIT, 1), Esc("%0")},
        {"overlay call, two digits", std::bind(FormatOverlayCallCommand, _1, _2, 7), Esc("/07")},
        {"copies", std::bind(FormatCopiesCommand, _1, _2, 12u), Esc("Q12")},
        {"no label stop", std::bind(FormatLabelStopCommand, _1, _2, 0), ""},
        {"label stop", std::bind(FormatLabelStopCommand, _1, _2, 1), Esc("EP")},
        {"overlay register with its comment", std::bind(FormatOverlayRegisterCommand, _1, _2, 5, comment.c_str(), comment.size()), Esc("&05Front")},
        {"column counts from 1", std::bind(FormatHPosition, _1, _2, 0), Esc("H1")},
        {"a negative column is the first", std::bind(FormatHPosition, _1, _2, -5), Esc("H1")},
        {"row counts from 1", std::bind(FormatVPosition, _1, _2, 99), Esc("V100")},
        {"vertical rule", std::bind(FormatVLine, _1, _2, 3, 120), Esc("FW03V0120")},
        {"horizontal rule", std::bind(FormatHLine, _1, _2, 12, 7), Esc("FW12H0007")},
        {"box: the width twice, then the lengths", std::bind(FormatBox, _1, _2, 2, 10, 20), Esc("FW0202V0010H0020")},
    });
}

}  // namespace
}  // namespace qxtest
