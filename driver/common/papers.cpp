/*
 * Resolves a paper selection in a settings image to a paper record, and converts paper sizes
 * between 0.1 mm, 0.001 inch and dots. An index inside the registered count selects Papers[index].
 * Every other index, -1 included, selects the image's free-size paper, so the accessors never read
 * past the registered entries. Unit conversion rewrites a record's seven size fields in place and
 * then its Unit.
 */
#include "driver/common/papers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "driver/common/options.h"
#include "driver/common/units.h"

const WCHAR FreePaperName[] = u"フリーサイズ";

const PAPERINFO DefaultPaperTable[DEFAULT_PAPER_COUNT] = {
    {u"標準ラベル１ 63 x 58 mm", 0, 3, 630, 580, 30, UNIT_MM, 0, 0, 600, 550, 0, {0, 0, 0}, 0},
    {u"標準ラベル２ 107 x 200 mm", 0, 3, 1070, 2000, 30, UNIT_MM, 0, 0, 1040, 2000, 0, {0, 0, 0}, 0},
};

static int RegisteredCount(const DEVMODEIMAGE* image) {
    // Clamping PaperNum to 0..MAX_PAPERS keeps a negative or oversized stored count from indexing
    // beyond Papers.
    return std::clamp<int>(image->prn.PaperNum, 0, MAX_PAPERS);
}

// Uses PaperNum as stored, without RegisteredCount's clamp, plus one for the free-size paper.
int GetPaperCount(const DEVMODEIMAGE* image) { return image->prn.PaperNum + 1; }

int GetPaperIndex(const DEVMODEIMAGE* image, int paperId) {
    int paperNum = image->prn.PaperNum;
    if (paperId == PAPERID_FREE) return paperNum;
    int n = paperId - PAPERID_BASE;
    // For example, with PaperNum 3, id 258 gives 0 and id 262 gives 4. Indexes 3 and 4 are not
    // registered, so PaperAt treats them as the free-size paper.
    if (n >= 0 && n <= paperNum + 1) return n;
    return -1;
}

bool IsRegisteredPaperIndex(const DEVMODEIMAGE* image, int index) {
    return index >= 0 && index < RegisteredCount(image);
}

SHORT PaperIndexToId(const DEVMODEIMAGE* image, int index) {
    return static_cast<SHORT>(IsRegisteredPaperIndex(image, index) ? PAPERID_BASE + index : PAPERID_FREE);
}

const PAPERINFO* PaperAt(const DEVMODEIMAGE* image, int index) {
    return IsRegisteredPaperIndex(image, index) ? &image->prn.Papers[index] : &image->dev.ext.FreePaper;
}

void GetPaperName(const DEVMODEIMAGE* image, int index, WCHAR* dest) {
    // Zeroing all 32 characters first means the copied name is always terminated.
    std::memset(dest, 0, (PAPERNAME_READ_CHARS + 1) * sizeof(WCHAR));
    const WCHAR* src = IsRegisteredPaperIndex(image, index) ? image->prn.Papers[index].PaperName : FreePaperName;
    for (int i = 0; i < PAPERNAME_READ_CHARS && src[i] != 0; ++i) dest[i] = src[i];
}

int LengthToMM(int value, int unit, int dpi) {
    switch (unit) {
    case UNIT_INCH:
        return static_cast<int>(ThousandthInchToTenthMm(value));
    case UNIT_DOT:
        if (dpi <= 0) return value;
        return static_cast<int>(DotsToTenthMm(value, dpi));
    default:
        return value;
    }
}

void GetPaperSize(const DEVMODEIMAGE* image, int index, int* width, int* length) {
    const PAPERINFO* p = PaperAt(image, index);
    // HeadDensity is used as stored, so a paper in dots on an image with no head density comes
    // back unconverted through LengthToMM.
    int dpi = image->prn.HeadDensity;
    *width = LengthToMM(p->LabelWidth, p->Unit, dpi);
    *length = LengthToMM(p->LabelHeight, p->Unit, dpi);
}

void GetCurrentPaper(PAPERINFO* dest, const DEVMODEIMAGE* image) {
    const PAPERINFO* p = PaperAt(image, GetPaperIndex(image, image->dev.ext.PaperID));
    std::memcpy(dest, p, sizeof(PAPERINFO));
}

int PaperDotDensity(const DEVMODEIMAGE* image) {
    return image->prn.HeadDensity > 0 ? image->prn.HeadDensity : GetResolutionX();
}

namespace {

SHORT* SizeFields(PAPERINFO* p, int i) {
    SHORT* fields[7] = {&p->LabelWidth, &p->LabelHeight, &p->GapSize, &p->PrintableLeft,
                        &p->PrintableTop, &p->PrintableWidth, &p->PrintableHeight};
    // i must be 0 to 6; this array fixes which fields ConvertFields rewrites.
    return fields[i];
}

// Converts the seven size fields; a result beyond what a field holds is
// kept at the nearest limit instead of wrapping.
template <class F>
void ConvertFields(PAPERINFO* p, F f) {
    for (int i = 0; i < 7; ++i) {
        SHORT* v = SizeFields(p, i);
        *v = static_cast<SHORT>(std::clamp<int64_t>(f(static_cast<int64_t>(*v)), SHRT_MIN, SHRT_MAX));
    }
}

}  // namespace

void ConvertPaperUnit(PAPERINFO* paper, const DEVMODEIMAGE* image, int target) {
    int dpi = image->prn.HeadDensity;
    // When the paper is already in the target unit, its fields are left untouched.
    if (paper->Unit == target) return;
    if (paper->Unit == UNIT_MM) {
        if (target == UNIT_INCH) {
            ConvertFields(paper, TenthMmToThousandthInch);
        } else if (target == UNIT_DOT) {
            ConvertFields(paper, [dpi](int64_t v) { return TenthMmToDots(v, dpi); });
        } else {
            // An unknown target returns before Unit changes, so the fields and the unit stay
            // consistent. A paper in dots passes through both branches unchanged.
            return;
        }
        paper->Unit = static_cast<SHORT>(target);
    } else if (paper->Unit == UNIT_INCH) {
        if (target == UNIT_MM) {
            ConvertFields(paper, ThousandthInchToTenthMm);
        } else if (target == UNIT_DOT) {
            ConvertFields(paper, [dpi](int64_t v) { return ThousandthInchToDots(v, dpi); });
        } else {
            return;
        }
        paper->Unit = static_cast<SHORT>(target);
    }
}

void ConvertPaperToMM(PAPERINFO* paper, const DEVMODEIMAGE* image) {
    int dpi = image->prn.HeadDensity;
    if (paper->Unit == UNIT_DOT) {
        // Without a positive head density, the paper stays in dots with its unit unchanged.
        if (dpi <= 0) return;
        ConvertFields(paper, [dpi](int64_t v) { return DotsToTenthMm(v, dpi); });
        paper->Unit = UNIT_MM;
        return;
    }
    ConvertPaperUnit(paper, image, UNIT_MM);
}
