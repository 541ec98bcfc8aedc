// The size limits of a label, as the paper registration dialog offers them:
// a minimum and a maximum for each size of a paper record, in 0.1 mm.
#pragma once

#include "driver/common/devmode.h"

inline constexpr int PAPER_LIMIT_COUNT = 16;

// Indexes into the 16 limits: each size's minimum, then its maximum.
enum PaperLimit {
    WIDTH_MIN, WIDTH_MAX, LENGTH_MIN, LENGTH_MAX, GAP_MIN, GAP_MAX, MARK_MIN, MARK_MAX,
    LEFT_MIN, LEFT_MAX, TOP_MIN, TOP_MAX, PWIDTH_MIN, PWIDTH_MAX, PHEIGHT_MIN, PHEIGHT_MAX,
};

// The 16 size limits in 0.1 mm for the image's head density (305 when it has
// none).
void ComputePaperLimits(WORD* limits, const DEVMODEIMAGE* image);
