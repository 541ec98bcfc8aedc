// Halftone table, dither cells and grey levels.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "driver/render/device/halftone.h"
#include "driver/render/device/halftone_tables.h"

namespace {

using Tile = std::array<BYTE, 8>;

DITHERCELL CellFor(LONG dither, ULONG grey) {
    HALFTONESTATE staged{}, active{};
    StageHalftone(&staged, dither, DefaultHTInfo, DefaultHTColorAdjust);
    ActivateHalftone(&active, staged);
    DITHERCELL cell;
    std::memset(&cell, 0x5A, sizeof cell);
    BuildDitherCell(&cell, grey, active.Pattern.PatternData, active.Pattern.PatternType);
    return cell;
}

// The 8-row tile repeats twice across and twice down the 16 x 16 cell.
void ExpectTiled(const DITHERCELL& cell, const Tile& tile) {
    for (int r = 0; r < 16; ++r)
        for (int half = 0; half < 2; ++half)
            EXPECT_EQ(cell.Rows[r][half], tile[r % 8]) << "row " << r << " half " << half;
}

struct CellCase {
    LONG dither;
    ULONG grey;
    Tile tile;
};

class DitherCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(DitherCells, MatchTheTable) {
    const CellCase& c = GetParam();
    ExpectTiled(CellFor(c.dither, c.grey), c.tile);
}

constexpr Tile kBlack{0, 0, 0, 0, 0, 0, 0, 0};
constexpr Tile kWhite{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

INSTANTIATE_TEST_SUITE_P(
    Cases, DitherCells,
    ::testing::Values(
        // threshold at 128
        CellCase{0, 127, kBlack}, CellCase{0, 128, kWhite},
        // line art: group 31 for 248..254, white at 255, group 1 for 8..15
        CellCase{3, 255, kWhite}, CellCase{3, 254, {0xff, 0xff, 0xdf, 0xff, 0xff, 0xff, 0xfd, 0xff}},
        CellCase{3, 13, {0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}}, CellCase{3, 0, kBlack},
        // fine matrix: every value exceeds 0; only 252 exceeds 251
        CellCase{2, 0, kBlack}, CellCase{2, 251, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}},
        CellCase{2, 252, kWhite}, CellCase{2, 255, kWhite},
        // coarse matrix: only the pixel under the lowest value, 1, turns white at grey 1
        CellCase{1, 0, kBlack}, CellCase{1, 1, {0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00}}));

// A pixel of a matrix cell is black exactly where the grey is below the
// matrix value over it.
TEST(DitherCellsMatrix, BlackWhereGreyBelowThreshold) {
    struct { LONG dither; const BYTE* matrix; } rows[] = {{1, CoarsePattern}, {2, FinePattern}};
    for (const auto& row : rows)
        for (ULONG g = 0; g < 256; ++g) {
            const DITHERCELL cell = CellFor(row.dither, g);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int bit = (cell.Rows[y][x / 8] >> (7 - x % 8)) & 1;
                    const int black = g < row.matrix[8 * (y % 8) + (x % 8)];
                    ASSERT_EQ(bit, black ? 0 : 1) << "dither " << row.dither << " grey " << g;
                }
        }
}

TEST(HalftoneSelection, PatternSizes) {
    EXPECT_EQ(GetPatternSize(PATTERN_THRESHOLD), 1u);
    EXPECT_EQ(GetPatternSize(PATTERN_TABLE), 256u);
    EXPECT_EQ(GetPatternSize(PATTERN_MATRIX8), 64u);
    EXPECT_EQ(GetPatternSize(PATTERN_NONE), 0u);
    EXPECT_EQ(GetPatternSize(7), 0u);
}

TEST(HalftoneSelection, TableRowTakesThePrinterDescriptionAndTheDevmodeAdjustment) {
    DEVHTINFO printer = DefaultHTInfo;
    printer.DevPelsDPI = 305;
    COLORADJUSTMENT adjust = DefaultHTColorAdjust;
    adjust.caContrast = 40;
    HALFTONESTATE staged{}, active{};
    StageHalftone(&staged, 3, printer, adjust);
    ActivateHalftone(&active, staged);
    EXPECT_EQ(active.Pattern.PatternType, PATTERN_TABLE);
    EXPECT_EQ(std::memcmp(active.Pattern.PatternData, LineArtTable, 256), 0);
    EXPECT_EQ(active.Pattern.PatternData[256], 0);  // the rest of the 1024 bytes is zero
    EXPECT_EQ(active.HTInfo.DevPelsDPI, 305u);
    EXPECT_EQ(active.HTColorAdjust.caContrast, 40);
}

// A Dither value outside the table falls back to the end row: the default
// matrix, device description and colour adjustment.
TEST(HalftoneSelection, OutOfRangeDitherUsesTheDefaults) {
    DEVHTINFO printer = DefaultHTInfo;
    printer.DevPelsDPI = 305;
    COLORADJUSTMENT adjust = DefaultHTColorAdjust;
    adjust.caBrightness = -20;
    for (LONG dither : {4, 5, -1, 32767}) {
        HALFTONESTATE staged{}, active{};
        StageHalftone(&staged, dither, printer, adjust);
        ActivateHalftone(&active, staged);
        EXPECT_EQ(active.Pattern.PatternType, PATTERN_MATRIX8) << dither;
        EXPECT_EQ(std::memcmp(active.Pattern.PatternData, DefaultPattern, 64), 0) << dither;
        EXPECT_EQ(active.HTInfo.DevPelsDPI, 0u) << dither;
        EXPECT_EQ(active.HTColorAdjust.caBrightness, 0) << dither;
    }
}

TEST(HalftoneSelection, DefaultDescription) {
    EXPECT_EQ(DefaultHTInfo.HTFlags, 2u);
    EXPECT_EQ(DefaultHTInfo.HTPatternSize, 7u);
    EXPECT_EQ(DefaultHTInfo.ColorInfo.Cyan.x, 2000);
    EXPECT_EQ(DefaultHTInfo.ColorInfo.Cyan.Y, 0);
    EXPECT_EQ(DefaultHTInfo.ColorInfo.AlignmentWhite.Y, 10000);
    EXPECT_EQ(DefaultHTInfo.ColorInfo.MagentaInYellowDye, 248);
    EXPECT_EQ(DefaultHTColorAdjust.caSize, 24);
    EXPECT_EQ(DefaultHTColorAdjust.caReferenceWhite, 10000);
}

TEST(GreyLevel, OfPrimaries) {
    EXPECT_EQ(GreyLevel(0x0000FF), 79u);   // red
    EXPECT_EQ(GreyLevel(0x00FF00), 143u);  // green
    EXPECT_EQ(GreyLevel(0xFF0000), 31u);   // blue
    EXPECT_EQ(GreyLevel(0xFFFFFF), 255u);
    EXPECT_EQ(GreyLevel(0x000000), 0u);
}

}  // namespace
