// The listing of a command stream, on hand-made bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qxprint/list/lister.h"

using qxprint::ListCommands;
using qxprint::ListStream;

namespace {

std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(Lister, ListsCallsPacketsAndCommands) {
    // A job-header-like '0' packet in one call, then a '3' packet whose
    // header and payload arrive in two calls.
    std::string p1 = "\x1bNP0010" "9" "\x1b" "A\x1bQ2\x1bZ\x1b~";
    std::string p2 = "\x1bNP0013" "9" "\x1b" "A\x1bWKT\xe9st";
    std::string stream = p1 + p2;
    std::vector<DWORD> calls{DWORD(p1.size()), 9, DWORD(p2.size() - 9)};
    EXPECT_EQ(ListStream(B(stream), calls),
              "WritePrinter #1: 17 bytes\n"
              "  NP '0' data, 9 bytes\n"
              "    ESC A\n"
              "    ESC Q2\n"
              "    ESC Z\n"
              "    ESC ~\n"
              "WritePrinter #2: 9 bytes (stream offset 17)\n"
              "  NP '3' page header, 9 bytes\n"
              "    ESC A\n"
              "    ESC WKT\\xe9st\n"
              "WritePrinter #3: 8 bytes (stream offset 26)\n");
}

TEST(Lister, AbbreviatesRasterRowsEvenWhenTheyHoldEsc) {
    // ESC GB002001: 2 bytes x 8 rows of binary data, with 0x1B among them.
    std::string rows = std::string("\x1b\xff", 2) + std::string(14, '\0');
    std::string payload = "\x1bH9\x1bV17\x1bGB002001" + rows + "\x1bZ";
    EXPECT_EQ(ListCommands(B(payload), "  "),
              "  ESC H9\n"
              "  ESC V17\n"
              "  ESC GB002001 + 16 raster bytes: 1b ff 00 00 00 00 00 00 ...\n"
              "  ESC Z\n");
}

TEST(Lister, CopesWithDamagedAndForeignBytes) {
    struct Case {
        std::string stream;
        std::vector<std::string> lines;
    };
    std::string longText(100, 'x');
    const Case cases[] = {
        // A packet that claims more than is there.
        {"\x1bNP0020" "50" "\x1bZ", {"  NP '0' data, 50 bytes (only 2 present)", "    ESC Z"}},
        // A length with a digit count of 0 or beyond what is there.
        {"\x1bNP0000\x1bZ", {"  NP '0' with a malformed length"}},
        {"\x1bNP0990" "12", {"  NP '0' with a malformed length"}},
        // Bytes before any packet, with text that is cut in the listing.
        {"AB\x1b" "C" + longText, {"  outside packets, 104 bytes", "    data \"AB\"",
                                   "    ESC C" + std::string(63, 'x') + "... (101 bytes)"}},
        // A message packet ('A': the digits are the byte count).
        {std::string("\x1bNP006A" "h\0i\0\0\0", 13), {"  NP 'A' message, 6 bytes", "    message \"hi\""}},
        // A raster block cut short.
        {"\x1bNP0020" "13" "\x1bGB001001\xff", {"  NP '0' data, 13 bytes (only 10 present)", "    ESC GB001001 + 8 raster bytes: ff (only 1 present)"}},
        // An unknown mode.
        {"\x1bNP003Qxyz", {"  NP mode 'Q' (unknown), 10 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        std::string listing = ListStream(B(c.stream), std::vector<DWORD>{DWORD(c.stream.size())});
        for (const std::string& line : c.lines) EXPECT_NE(listing.find(line + "\n"), std::string::npos) << listing;
    }
}

TEST(Lister, ShowsTheFieldsOfAFilePacket) {
    // NPFILEHEADER: prefix length 3 "ABC", count format -4, whole file, a
    // 6-byte path "a:" with its terminator.
    std::string h(74, '\0');
    h[0] = 3;
    h.replace(2, 3, "ABC");
    h[66] = char(0xFC);
    h[67] = char(0xFF);
    h[68] = h[69] = h[70] = h[71] = char(0xFF);
    h[72] = 6;
    std::string path("a\0:\0\0\0", 6);
    std::string stream = "\x1bNP080B" + h + path;
    std::string listing = ListStream(B(stream), std::vector<DWORD>{DWORD(stream.size())});
    EXPECT_NE(listing.find("  NP 'B' file, 80 bytes\n"
                           "    prefix 3 bytes \"ABC\", count format -4, max bytes all\n"
                           "    path \"a:\"\n"),
              std::string::npos)
        << listing;
}

}  // namespace
