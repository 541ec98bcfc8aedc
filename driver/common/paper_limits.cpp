/*
 * Fills the label size limits in 0.1 mm. Every value is fixed except the largest mark size, which
 * is 99 dots converted at the paper's dot density.
 */
#include "driver/common/paper_limits.h"

#include <cstring>

#include "driver/common/devmode_values.h"
#include "driver/common/papers.h"
#include "driver/common/units.h"

void ComputePaperLimits(WORD* limits, const DEVMODEIMAGE* image) {
    const int d = PaperDotDensity(image);
    const WORD values[PAPER_LIMIT_COUNT] = {
        250, 1180, 150, 2060, 0, 80, 0, static_cast<WORD>(DotsToTenthMm(99, d)), 0, 1180, 0, 2060,
        220, HEAD_WIDTH_TENTH_MM, 120, PRINT_LENGTH_MAX_TENTH_MM,
    };
    std::memcpy(limits, values, sizeof values);
}
