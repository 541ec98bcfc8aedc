// The size limits of a label, as the paper registration dialog offers them:
// a minimum and a maximum for each size of a paper record, in 0.1 mm; and
// the rule that keeps the printable area inside the label.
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

// One side of the printable area: its edge and extent, and the label size
// they lie within.
struct PRINTABLESIDE {
    const char* Edge;
    const char* Extent;
    const char* Size;
    SHORT PAPERINFO::*EdgeField;
    SHORT PAPERINFO::*ExtentField;
    SHORT PAPERINFO::*SizeField;
};
inline constexpr PRINTABLESIDE PrintableSides[] = {
    {"PrintableLeft", "PrintableWidth", "LabelWidth", &PAPERINFO::PrintableLeft, &PAPERINFO::PrintableWidth,
     &PAPERINFO::LabelWidth},
    {"PrintableTop", "PrintableHeight", "LabelHeight", &PAPERINFO::PrintableTop, &PAPERINFO::PrintableHeight,
     &PAPERINFO::LabelHeight},
};

// The end of the printable area on a side: edge plus extent, in the record's
// own unit (32 bits: two sizes never overflow it).
inline LONG PrintableEnd(const PAPERINFO& paper, const PRINTABLESIDE& side) {
    return LONG{paper.*side.EdgeField} + paper.*side.ExtentField;
}

// Whether the printable area ends within the label on a side. The sizes are
// compared whole, in the record's own unit: a paper whose printable area
// fills its label exactly is taken in every unit, which rounding each size
// to another unit first would not give.
inline bool PrintableSideFits(const PAPERINFO& paper, const PRINTABLESIDE& side) {
    return PrintableEnd(paper, side) <= paper.*side.SizeField;
}
