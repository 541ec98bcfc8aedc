// Expected KVML bytes for tests, built from the printer's command tables:
// an escape command, an NP packet around a payload, and the job header of
// the default settings. Shared by the stream, print and lister tests.
#pragma once

#include <cstdio>
#include <string>

namespace qxtest {

// ESC and the command's characters.
inline std::string Esc(const std::string& command) { return "\x1b" + command; }

// An NP packet of a length-counted mode ('0' data, '3' page header, '4' job
// end): ESC "NP", three digits counting the digits of the payload length,
// the mode, the length in decimal, then the payload.
inline std::string Packet(char mode, const std::string& payload) {
    const std::string length = std::to_string(payload.size());
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03zu", length.size());
    return Esc("NP") + digits + mode + length + payload;
}

// The job header block of the default settings: speed row 2 ("4"), density
// level 3 and letter A, base point 0/0, issue mode "0" of the continuous
// mechanism, no stop offset and pitch offset 0, reflective sensor "0", the
// default label 630 x 580 (0.1 mm) as 756 x 696 dots at 305 dpi, and its gap
// of 30 (0.1 mm) as 36 dots.
inline const std::string kDefaultJobHeader = Esc("A") + Esc("CS4") + Esc("#E3A") + Esc("A3V+000H+000") +
                                             Esc("PM0") + Esc("PO3+00") + Esc("IG0") + Esc("A106960756") +
                                             Esc("TG36") + Esc("Z");

}  // namespace qxtest
