// Stretching, halftoning and blending: EngStretchBlt, EngStretchBltROP,
// EngPlgBlt, EngAlphaBlend, EngGradientFill, EngTransparentBlt.
//
// The engine's halftone: a source colour's grey level (5R + 9G + 2B) / 16,
// adjusted by the COLORADJUSTMENT (negative, contrast, brightness), is
// compared with an 8 x 8 ordered-dither (Bayer) matrix anchored at the
// halftone origin; at or above the threshold the pixel takes the destination
// palette's white, below it its black. When a destination pixel covers
// several source pixels (shrinking), their colours are averaged first. A
// destination of more than 1 bit per pixel takes the nearest colour of its
// palette instead of a dither.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"
#include "platform/engine/rows.h"
#include "platform/engine/stretch.h"

namespace qx::engine::detail {
namespace {

// Stretched, parallelogram, alpha-blended, gradient and colour-keyed copies onto a destination
// surface, with call logging when CallLog is active. EngStretchBlt and EngStretchBltROP go through
// StretchCore: PlanStretch validates the surfaces, maps both axes, clips the destination and
// copies a source that is the destination. Each destination row is then built in a packed buffer
// from source rows that SourceReader reads and converts, and is written with RopSpan under an
// optional mask. EngStretchBltROP with any ROP but a source copy stretches into a temporary bitmap
// over the visible area and lets BltCore apply the ROP. The other entry points go pixel by pixel
// through GetPixel and PutPixel over the clip rectangles; every entry point marks its destination
// changed before checking its arguments.
std::string ModeName(ULONG mode) {
    switch (mode) {
    case BLACKONWHITE: return "BLACKONWHITE";
    case WHITEONBLACK: return "WHITEONBLACK";
    case COLORONCOLOR: return "COLORONCOLOR";
    case HALFTONE: return "HALFTONE";
    default: return std::to_string(mode);
    }
}

// Only contrast and brightness are logged; a null adjustment logs none.
std::string FormatCa(const COLORADJUSTMENT* pca) {
    if (!pca) return "none";
    return "(" + std::to_string(pca->caContrast) + "," + std::to_string(pca->caBrightness) + ")";
}

}  // namespace

// The pixel value a colour becomes on the destination under the halftone.
ULONG HalftonePixel(ULONG rgb, const SURFOBJ* dst, const Palette& dstPal,
                    const COLORADJUSTMENT* pca, LONG x, LONG y, const POINTL* origin) {
    // HalftoneWhite sees the destination position, so one colour can come out white at one pixel
    // and black at its neighbour.
    if (dst->iBitmapFormat == BMF_1BPP) {
        ULONG grey = AdjustGrey(GreyOf(rgb), pca);
        return HalftoneWhite(grey, x, y, origin) ? dstPal.FromRgb(RGB(255, 255, 255))
                                                 : dstPal.FromRgb(RGB(0, 0, 0));
    }
    return dstPal.FromRgb(rgb);
}

namespace {

// The values a stretch reads from one source row: each pixel as the colour
// (halftone) or the translated value (other modes), for the columns
// [from, from + count) of the source; columns outside it read as pixel 0.
class SourceReader {
public:
    // For sources of 8 bpp or fewer every possible pixel is converted once into a lookup table,
    // e.g. 16 entries for 4 bpp; deeper sources convert as rows are read.
    SourceReader(const SURFOBJ* src, bool asRgb, const Palette& srcPal, const Translator& xlate)
        : src_(src), asRgb_(asRgb), palette_(srcPal), xlate_(xlate) {
        ULONG bpp = BitsPerPixel(src->iBitmapFormat);
        if (bpp <= 8) {
            table_.resize(size_t(1) << bpp);
            for (ULONG i = 0; i < table_.size(); ++i) table_[i] = Convert(i);
        }
        // zero_ stands for every column or row outside the source, which reads as pixel 0.
        zero_ = Convert(0);
        count_ = src->sizlBitmap.cx;
    }

    ULONG Zero() const { return zero_; }
    bool Inside(LONG x) const { return x >= 0 && x < count_; }
    bool RowInside(LONG y) const { return y >= 0 && y < src_->sizlBitmap.cy; }

    // Reads source row y, columns [x0, x1) clamped to the source.
    const std::vector<ULONG>& Row(LONG y, LONG x0, LONG x1) {
        // Clamping keeps first_ <= last within [0, width]; e.g. width 100 and columns [-5, 10)
        // read 10 values from column 0, and a range wholly outside reads none.
        first_ = std::clamp<LONG>(x0, 0, count_);
        LONG last = std::clamp<LONG>(x1, first_, count_);
        values_.resize(size_t(last - first_));
        ReadPixels(src_, first_, y, last - first_, values_.data());
        if (!table_.empty()) {
            for (ULONG& v : values_) v = table_[v];
        } else {
            // Caches the previous conversion so runs of equal pixels convert once; it starts at
            // pixel 0 because zero_ is already its conversion.
            ULONG lastIn = 0, lastOut = zero_;
            for (ULONG& v : values_) {
                if (v != lastIn) lastIn = v, lastOut = Convert(v);
                v = lastOut;
            }
        }
        return values_;
    }
    // The converted value of column x of the row last read.
    ULONG At(LONG x) const { return Inside(x) ? values_[size_t(x - first_)] : zero_; }
    LONG First() const { return first_; }

private:
    // HALFTONE reads colours so they can be averaged; other modes read destination pixel values
    // through the translator.
    ULONG Convert(ULONG pixel) const { return asRgb_ ? palette_.ToRgb(pixel) : xlate_(pixel); }

    const SURFOBJ* src_;
    bool asRgb_;
    const Palette& palette_;
    const Translator& xlate_;
    std::vector<ULONG> table_;
    std::vector<ULONG> values_;
    ULONG zero_ = 0;
    LONG count_ = 0, first_ = 0;
};

}  // namespace

// Returns false only for a non-bitmap surface or a mode outside BLACKONWHITE..HALFTONE, setting
// ERROR_INVALID_PARAMETER; an empty axis, a destination off the surface or an empty clip return
// true early.
bool PlanStretch(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& D,
                 const RECTL& S, ULONG mode, StretchPlan* plan) {
    if (!IsBitmap(dst) || !IsBitmap(src) || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    StretchPlan& p = *plan;
    p.ax = Axis::Make(D.left, D.right, S.left, S.right);
    p.ay = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!p.ax.dstLen || !p.ay.dstLen || !p.ax.srcLen || !p.ay.srcLen) return true;
    RECTL bounds{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    // area is the ordered destination rectangle clipped to the surface; the clip rectangles are
    // then taken within it.
    if (!Intersect(Ordered(D), bounds, &p.area)) return true;
    p.rects = ClipRects(pco, p.area);
    if (p.rects.empty()) return true;
    p.srcPal = SourcePalette(pxlo, src);
    p.dstPal = DestPalette(pxlo, dst);
    p.useMask = mask && IsBitmap(mask);
    p.dmask = PixelMask(dst);
    // A source that overlaps the destination would be read after writing;
    // take a copy of it first.
    p.from = src;
    if (src == dst) {
        // The copy is owned by the plan, so it lives as long as StretchCore reads through from.
        p.copy = std::make_unique<Bitmap>(src->sizlBitmap.cx, src->sizlBitmap.cy, src->iBitmapFormat);
        RECTL all{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        BltCore(p.copy->Obj(), src, nullptr, nullptr, nullptr, all, POINTL{0, 0}, POINTL{0, 0}, nullptr, nullptr,
                ROP4_SRCCOPY);
        p.from = p.copy->Obj();
    }
    return true;
}

bool StretchCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 const COLORADJUSTMENT* pca, POINTL htOrg, const RECTL& D, const RECTL& S,
                 POINTL maskOrg, ULONG mode) {
    StretchPlan plan;
    if (!PlanStretch(dst, src, mask, pco, pxlo, D, S, mode, &plan)) return false;
    if (plan.rects.empty()) return true;
    const auto& [ax, ay, area, rects, srcPal, dstPal, useMask, dmask, copy, from] = plan;

    // The source columns of every destination column, once.
    LONG w = area.right - area.left;
    const size_t width = static_cast<size_t>(w);
    std::vector<LONG> sampleX(width), spanX0(width), spanX1(width);
    for (LONG x = area.left; x < area.right; ++x) {
        size_t i = size_t(x - area.left);
        sampleX[i] = ax.Sample(x);
        ax.Span(x, &spanX0[i], &spanX1[i]);
    }
    Translator xlate(pxlo, dmask);
    SourceReader reader(from, mode == HALFTONE, srcPal, xlate);
    // frame lines byte 0 of outRow and maskRow up with byte frame.base of every destination row,
    // so pixel x sits at frame.Local(x) in both.
    RowFrame frame(BitsPerPixel(dst->iBitmapFormat), area.left, area.right);
    std::vector<uint8_t> outRow(frame.bytes), maskRow(frame.bytes);
    std::vector<ULONG> values(width), maskValues(useMask ? width : 0);
    std::vector<uint64_t> sums;                 // halftone: red, green, blue per column
    // white and black feed the 1 bpp dither; lastRgb and lastNearest cache the latest
    // nearest-colour lookup.
    ULONG white = dstPal.FromRgb(RGB(255, 255, 255)) & dmask, black = dstPal.FromRgb(RGB(0, 0, 0)) & dmask;
    ULONG lastRgb = 0, lastNearest = dstPal.FromRgb(0) & dmask;

    for (const RECTL& r : rects) {
        // The bytes of this clip rectangle within the row buffers, used as they are against the
        // destination row from frame.base.
        ByteSpan span = SpanBytes(frame.Local(r.left), frame.Local(r.right), frame.bpp);
        size_t i0 = size_t(r.left - area.left), i1 = size_t(r.right - area.left);
        // What the previous row of this rectangle read: its source rows.
        LONG keyY0 = 0, keyY1 = -1, maskKey = 0;
        // keyY1 = -1 below keyY0 matches no real source span, so the first row of each rectangle
        // always reads.
        bool maskValid = false;
        for (LONG y = r.top; y < r.bottom; ++y) {
            // COLORONCOLOR reads the one sampled row; the other modes read every source row that
            // destination row y covers.
            LONG sy = ay.Sample(y), y0 = sy, y1 = sy + 1;
            if (mode != COLORONCOLOR) ay.Span(y, &y0, &y1);
            // When consecutive destination rows cover the same source rows, as when enlarging
            // vertically, values and outRow are reused and only the dither, the mask check and the
            // write repeat.
            bool same = y0 == keyY0 && y1 == keyY1;
            if (!same) {
                keyY0 = y0, keyY1 = y1;
                // The source columns this row's span reads.
                LONG cLo = INT32_MAX, cHi = INT32_MIN;
                // cLo and cHi bound the union of all columns in [i0, i1), so each Row call
                // converts only those.
                for (size_t i = i0; i < i1; ++i) {
                    LONG a = mode == COLORONCOLOR ? sampleX[i] : spanX0[i];
                    LONG b = mode == COLORONCOLOR ? sampleX[i] + 1 : spanX1[i];
                    cLo = std::min(cLo, a), cHi = std::max(cHi, b);
                }
                if (mode == COLORONCOLOR) {
                    // A sampled row off the source leaves every value at Zero.
                    if (reader.RowInside(sy)) reader.Row(sy, cLo, cHi);
                    for (size_t i = i0; i < i1; ++i)
                        values[i] = reader.RowInside(sy) ? reader.At(sampleX[i]) : reader.Zero();
                } else if (mode == HALFTONE) {
                    // Sums of the colours each destination pixel covers, then
                    // their rounded mean.
                    sums.assign(3 * width, 0);
                    std::vector<uint64_t> prefix;
                    LONG in0 = std::clamp<LONG>(y0, 0, from->sizlBitmap.cy);
                    LONG in1 = std::clamp<LONG>(y1, in0, from->sizlBitmap.cy);
                    // outRows counts the span's source rows above or below the source, each adding
                    // pixel 0's colour for every column.
                    uint64_t outRows = uint64_t(y1 - y0) - uint64_t(in1 - in0);
                    for (LONG yy = in0; yy < in1; ++yy) {
                        const std::vector<ULONG>& row = reader.Row(yy, cLo, cHi);
                        // Running sums of the row, so any span adds in one step.
                        prefix.assign(3 * (row.size() + 1), 0);
                        for (size_t k = 0; k < row.size(); ++k) {
                            prefix[3 * (k + 1)] = prefix[3 * k] + RedOf(row[k]);
                            prefix[3 * (k + 1) + 1] = prefix[3 * k + 1] + GreenOf(row[k]);
                            prefix[3 * (k + 1) + 2] = prefix[3 * k + 2] + BlueOf(row[k]);
                        }
                        LONG first = reader.First(), end = first + LONG(row.size());
                        ULONG zero = reader.Zero();
                        for (size_t i = i0; i < i1; ++i) {
                            // Columns outside the read range add pixel 0's colour; e.g. span [-1,
                            // 2) with the row read from column 0 sums columns 0 and 1 from prefix
                            // plus one zero colour.
                            LONG a = std::clamp(spanX0[i], first, end), b = std::clamp(spanX1[i], a, end);
                            uint64_t outside = uint64_t(spanX1[i] - spanX0[i]) - uint64_t(b - a);
                            size_t pa = 3 * size_t(a - first), pb = 3 * size_t(b - first);
                            sums[3 * i] += prefix[pb] - prefix[pa] + outside * RedOf(zero);
                            sums[3 * i + 1] += prefix[pb + 1] - prefix[pa + 1] + outside * GreenOf(zero);
                            sums[3 * i + 2] += prefix[pb + 2] - prefix[pa + 2] + outside * BlueOf(zero);
                        }
                    }
                    ULONG zero = reader.Zero();
                    for (size_t i = i0; i < i1; ++i) {
                        uint64_t cols = uint64_t(spanX1[i] - spanX0[i]);
                        uint64_t n = cols * uint64_t(y1 - y0);
                        uint64_t red = sums[3 * i] + outRows * cols * RedOf(zero);
                        uint64_t green = sums[3 * i + 1] + outRows * cols * GreenOf(zero);
                        uint64_t blue = sums[3 * i + 2] + outRows * cols * BlueOf(zero);
                        // Rounded mean per channel over the n covered pixels: red 5 over n = 2
                        // gives (5 + 1) / 2 = 3.
                        ULONG rgb = RGB((red + n / 2) / n, (green + n / 2) / n, (blue + n / 2) / n);
                        if (frame.bpp == 1) {
                            // For 1 bpp the adjusted grey level is stored, not a pixel; the dither
                            // below turns it into a bit for each destination row.
                            values[i] = AdjustGrey(GreyOf(rgb), pca);
                        } else {
                            if (rgb != lastRgb) lastRgb = rgb, lastNearest = dstPal.FromRgb(rgb) & dmask;
                            values[i] = lastNearest;
                        }
                    }
                } else {
                    // Every covered value and-ed (black on white) or or-ed.
                    bool andMode = mode == BLACKONWHITE;
                    // All ones is the identity for AND and zero for OR, so the first covered value
                    // passes unchanged.
                    for (size_t i = i0; i < i1; ++i) values[i] = andMode ? 0xFFFFFFFFu : 0u;
                    LONG in0 = std::clamp<LONG>(y0, 0, from->sizlBitmap.cy);
                    LONG in1 = std::clamp<LONG>(y1, in0, from->sizlBitmap.cy);
                    // Rows of the span off the source count as pixel 0; columns off it already
                    // read zero_ through At.
                    bool anyOutside = in1 - in0 < y1 - y0;
                    for (LONG yy = in0; yy < in1; ++yy) {
                        reader.Row(yy, cLo, cHi);
                        for (size_t i = i0; i < i1; ++i) {
                            ULONG v = values[i];
                            for (LONG xx = spanX0[i]; xx < spanX1[i]; ++xx) {
                                ULONG s = reader.At(xx);
                                v = andMode ? (v & s) : (v | s);
                            }
                            values[i] = v;
                        }
                    }
                    // AND and OR are idempotent, so pixel 0 is combined once however many rows lie
                    // outside.
                    if (anyOutside)
                        for (size_t i = i0; i < i1; ++i)
                            values[i] = andMode ? (values[i] & reader.Zero()) : (values[i] | reader.Zero());
                    for (size_t i = i0; i < i1; ++i) values[i] &= dmask;
                }
                // The dithered 1 bpp case packs its bits below instead, since the threshold
                // changes with y.
                if (!(mode == HALFTONE && frame.bpp == 1))
                    PackPixels(outRow.data(), frame.bpp, frame.Local(r.left), r.right - r.left, values.data() + i0);
            }
            // Runs for every destination row, reused values included, because the matrix row
            // depends on y.
            if (mode == HALFTONE && frame.bpp == 1) {
                // The dither matrix's row for this destination row.
                LONG a = frame.Local(r.left);
                for (size_t i = i0; i < i1; ++i) {
                    LONG x = area.left + LONG(i);
                    size_t at = size_t(a) + (i - i0);
                    uint8_t bit = uint8_t(0x80 >> (at & 7));
                    // The lowest bit of the palette's white or black pixel becomes the 1 bpp bit.
                    bool on = (HalftoneWhite(values[i], x, y, &htOrg) ? white : black) & 1;
                    outRow[at >> 3] = on ? uint8_t(outRow[at >> 3] | bit) : uint8_t(outRow[at >> 3] & ~bit);
                }
            }
            // The mask follows the sampled source row even in averaging modes, and is rebuilt only
            // when that row changes.
            if (useMask && (!maskValid || sy != maskKey)) {
                // Drawn where the mask pixel of the sampled source point is set.
                maskValid = true;
                maskKey = sy;
                // Mask coordinates are maskOrg plus the offset from the start of the source
                // rectangle on each axis.
                LONG my = maskOrg.y + (sy - ay.srcStart);
                for (size_t i = i0; i < i1; ++i)
                    maskValues[i] = GetPixel(mask, maskOrg.x + (sampleX[i] - ax.srcStart), my) ? 0xFFFFFFFFu : 0u;
                PackPixels(maskRow.data(), frame.bpp, frame.Local(r.left), r.right - r.left, maskValues.data() + i0);
            }
            // Where the mask bit is set, 0xCC copies outRow; where it is clear, 0xAA keeps the
            // destination. Without a mask both are 0xCC, a plain copy of the span.
            RopSpan(0xCC, useMask ? 0xAA : 0xCC, RowOf(dst, y) + frame.base, outRow.data(), nullptr,
                    useMask ? maskRow.data() : nullptr, span);
        }
    }
    return true;
}
}  // namespace qx::engine::detail

using namespace qx::engine;
using namespace qx::engine::detail;

namespace {

void LogStretch(const char* name, SURFOBJ* psoSrc, CLIPOBJ* pco, COLORADJUSTMENT* pca,
                RECTL* prclDest, RECTL* prclSrc, ULONG iMode, const std::string& extra) {
    // Strings are only built when logging is active.
    if (!CallLog::Active()) return;
    CallLog::Add(name, "mode=" + ModeName(iMode) + " dst=" + FormatRect(prclDest) +
                           " src=" + FormatRect(prclSrc) +
                           " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                           " clip=" + FormatClip(pco) + " ca=" + FormatCa(pca) + extra);
}

}  // namespace

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    qx::engine::detail::MarkChanged(psoDest);
    LogStretch("EngStretchBlt", psoSrc, pco, pca, prclDest, prclSrc, iMode, "");
    // Missing rectangles fail; missing halftone or mask origins default to (0, 0).
    if (!prclDest || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    POINTL maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
    return StretchCore(psoDest, psoSrc, psoMask, pco, pxlo, pca, org, *prclDest, *prclSrc, maskOrg,
                       iMode)
               ? TRUE
               : FALSE;
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    qx::engine::detail::MarkChanged(psoDest);
    char rop[24];
    // The low 16 bits of rop4 as four hex digits, which fits the buffer with room to spare.
    std::snprintf(rop, sizeof rop, " rop4=0x%04X", rop4 & 0xFFFF);
    LogStretch("EngStretchBltROP", psoSrc, pco, pca, prclDest, prclSrc, iMode, rop);
    if (!prclDest || !prclSrc || !IsBitmap(psoDest) || !IsBitmap(psoSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    POINTL maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
    // A plain source copy needs no temporary: StretchCore writes the destination directly.
    if ((rop4 & 0xFFFF) == ROP4_SRCCOPY)
        return StretchCore(psoDest, psoSrc, psoMask, pco, pxlo, pca, org, *prclDest, *prclSrc,
                           maskOrg, iMode)
                   ? TRUE
                   : FALSE;
    // Any other ROP: stretch the source (and the mask) onto the visible part
    // of the destination, in its format, then combine that with the
    // destination and the brush. Only the visible part is made, so cost and
    // memory follow it, not the destination rectangle.
    RECTL D = Ordered(*prclDest);
    if (D.right <= D.left || D.bottom <= D.top) return TRUE;
    RECTL visible{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    // With a non-trivial clip, the clip bounds narrow the area to draw; nothing is drawn when they
    // miss the surface.
    if (pco && pco->iDComplexity != DC_TRIVIAL && !Intersect(visible, pco->rclBounds, &visible)) return TRUE;
    if (!Intersect(D, visible, &visible)) return TRUE;
    LONG w = visible.right - visible.left, h = visible.bottom - visible.top;
    Bitmap temp(w, h, psoDest->iBitmapFormat);
    // A bitmap that could not be made fails the call.
    if (!temp.Obj()) return FALSE;
    // The temporary holds destination-format pixels under the destination palette, and is passed
    // to BltCore without a translation.
    SetSurfacePalette(temp.Handle(), DestPalette(pxlo, psoDest));
    // The destination rectangle as the temporary bitmap sees it.
    RECTL T{prclDest->left - visible.left, prclDest->top - visible.top, prclDest->right - visible.left,
            prclDest->bottom - visible.top};
    // The halftone origin shifts with the rectangle, so the dither lands on the same destination
    // pixels as a direct stretch; e.g. prclDest->left 50 and visible.left 60 give T.left = -10,
    // and PlanStretch clips the part left of the temporary.
    POINTL tempOrg{org.x - visible.left, org.y - visible.top};
    if (!StretchCore(temp.Obj(), psoSrc, nullptr, nullptr, pxlo, pca, tempOrg, T, *prclSrc, POINTL{0, 0}, iMode))
        return FALSE;
    std::unique_ptr<Bitmap> tempMask;
    if (psoMask && IsBitmap(psoMask)) {
        // The mask is stretched with COLORONCOLOR and no translation into a 1 bpp bitmap the size
        // of the temporary, from a rectangle of the source's size at maskOrg.
        tempMask = std::make_unique<Bitmap>(w, h, BMF_1BPP);
        RECTL M{maskOrg.x, maskOrg.y, maskOrg.x + std::abs(prclSrc->right - prclSrc->left),
                maskOrg.y + std::abs(prclSrc->bottom - prclSrc->top)};
        StretchCore(tempMask->Obj(), psoMask, nullptr, nullptr, nullptr, nullptr, POINTL{0, 0}, T, M, POINTL{0, 0},
                    COLORONCOLOR);
    }
    // BltCore then combines the temporary, its mask, the brush and the destination under rop4 and
    // pco over the visible area.
    return BltCore(psoDest, temp.Obj(), tempMask ? tempMask->Obj() : nullptr, pco, nullptr, visible, POINTL{0, 0},
                   POINTL{0, 0}, pbo, pptlHTOrg, rop4)
               ? TRUE
               : FALSE;
}

BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
               POINTL* pptl, ULONG iMode) {
    qx::engine::detail::MarkChanged(psoTrg);
    if (CallLog::Active()) {
        std::string pts = "null";
        if (pptfx) {
            pts.clear();
            for (int i = 0; i < 3; ++i)
                pts += (i ? ";" : "") + std::to_string(pptfx[i].x) + "," + std::to_string(pptfx[i].y);
        }
        CallLog::Add("EngPlgBlt", "mode=" + ModeName(iMode) + " pts=" + pts + " src=" + FormatRect(prcl) +
                                      " clip=" + FormatClip(pco) + " ca=" + FormatCa(pca));
    }
    if (!IsBitmap(psoTrg) || !IsBitmap(psoSrc) || !pptfx || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL S = Ordered(*prcl);
    double sw = S.right - S.left, sh = S.bottom - S.top;
    if (sw <= 0 || sh <= 0) return TRUE;
    // POINTFIX is 28.4 fixed point, so dividing by 16 gives pixels; U runs from point 0 to point 1
    // and V from point 0 to point 2.
    double ax = pptfx[0].x / 16.0, ay = pptfx[0].y / 16.0;
    double ux = pptfx[1].x / 16.0 - ax, uy = pptfx[1].y / 16.0 - ay;
    double vx = pptfx[2].x / 16.0 - ax, vy = pptfx[2].y / 16.0 - ay;
    double det = ux * vy - uy * vx;
    // Collinear points give a zero determinant and draw nothing.
    if (det == 0) return TRUE;
    double xs[4] = {ax, ax + ux, ax + vx, ax + ux + vx};
    double ys[4] = {ay, ay + uy, ay + vy, ay + uy + vy};
    // The bounding box of the four corners, rounded outward.
    RECTL box{LONG(std::floor(*std::min_element(xs, xs + 4))), LONG(std::floor(*std::min_element(ys, ys + 4))),
              LONG(std::ceil(*std::max_element(xs, xs + 4))), LONG(std::ceil(*std::max_element(ys, ys + 4)))};
    RECTL bounds{0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(box, bounds, &area)) return TRUE;
    Palette srcPal = SourcePalette(pxlo, psoSrc);
    Palette dstPal = DestPalette(pxlo, psoTrg);
    POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    POINTL maskOrg = pptl ? *pptl : POINTL{0, 0};
    bool useMask = psoMsk && IsBitmap(psoMsk);
    Translator xlate(pxlo, 0xFFFFFFFFu);
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                double px = x + 0.5 - ax, py = y + 0.5 - ay;
                // Solves pixel centre = u U + v V by Cramer's rule; e.g. U = (10, 0), V = (0, 10)
                // and point 0 at the origin put pixel (3, 4) at u = 0.35, v = 0.45.
                double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
                // Only points in [0, 1) on both axes lie in the parallelogram, so sx and sy stay
                // inside the source rectangle.
                if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
                LONG sx = S.left + LONG(u * sw), sy = S.top + LONG(v * sh);
                // A clear mask pixel leaves the destination pixel untouched.
                if (useMask && !GetPixel(psoMsk, maskOrg.x + sx - S.left, maskOrg.y + sy - S.top)) continue;
                ULONG pixel = GetPixel(psoSrc, sx, sy);
                // pptlBrushOrg serves as the halftone origin.
                ULONG out = iMode == HALFTONE
                                ? HalftonePixel(srcPal.ToRgb(pixel), psoTrg, dstPal, pca, x, y, &org)
                                : xlate(pixel);
                PutPixel(psoTrg, x, y, out);
            }
    return TRUE;
}

BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    qx::engine::detail::MarkChanged(psoDest);
    if (CallLog::Active())
        CallLog::Add("EngAlphaBlend",
                     "dst=" + FormatRect(prclDest) + " src=" + FormatRect(prclSrc) +
                         " alpha=" + std::to_string(pBlendObj ? pBlendObj->BlendFunction.SourceConstantAlpha : 0) +
                         " format=" + std::to_string(pBlendObj ? pBlendObj->BlendFunction.AlphaFormat : 0) +
                         " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDest) || !IsBitmap(psoSrc) || !prclDest || !prclSrc || !pBlendObj ||
        pBlendObj->BlendFunction.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL D = Ordered(*prclDest), S = Ordered(*prclSrc);
    Axis axx = Axis::Make(D.left, D.right, S.left, S.right);
    Axis axy = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!axx.dstLen || !axy.dstLen || !axx.srcLen || !axy.srcLen) return TRUE;
    RECTL bounds{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(D, bounds, &area)) return TRUE;
    Palette srcPal = SourcePalette(pxlo, psoSrc);
    Palette dstPal = DestPalette(pxlo, psoDest);
    ULONG constant = pBlendObj->BlendFunction.SourceConstantAlpha;
    // Per-pixel alpha applies only to a 32 bpp source with AC_SRC_ALPHA; otherwise each source
    // pixel counts as opaque.
    bool perPixel = (pBlendObj->BlendFunction.AlphaFormat & AC_SRC_ALPHA) &&
                    psoSrc->iBitmapFormat == BMF_32BPP;
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG pixel = GetPixel(psoSrc, axx.Sample(x), axy.Sample(y));
                ULONG s = srcPal.ToRgb(pixel), d = dstPal.ToRgb(GetPixel(psoDest, x, y));
                // Source channels are premultiplied by their own alpha when
                // the source carries one.
                ULONG srcAlpha = perPixel ? (pixel >> 24) : 255;
                // keep is the destination's share, 255 minus the rounded combined alpha; e.g.
                // source alpha 255 and constant 128 give keep = 255 - 128 = 127.
                ULONG keep = 255 - (srcAlpha * constant + 127) / 255;
                auto mix = [&](BYTE sc, BYTE dc) {
                    // Each term rounds to the nearest level; white over black at constant 128
                    // gives 128, and the sum is capped at 255.
                    ULONG v = (sc * constant + 127) / 255 + (dc * keep + 127) / 255;
                    return std::min<ULONG>(v, 255);
                };
                ULONG rgb = RGB(mix(RedOf(s), RedOf(d)), mix(GreenOf(s), GreenOf(d)), mix(BlueOf(s), BlueOf(d)));
                PutPixel(psoDest, x, y, dstPal.FromRgb(rgb));
            }
    return TRUE;
}

BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                     ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                     POINTL* pptlDitherOrg, ULONG ulMode) {
    qx::engine::detail::MarkChanged(psoDest);
    if (CallLog::Active())
        CallLog::Add("EngGradientFill", "mode=" + std::to_string(ulMode) + " vertices=" + std::to_string(nVertex) +
                                            " meshes=" + std::to_string(nMesh) +
                                            " extents=" + FormatRect(prclExtents) + " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDest) || !pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Palette dstPal = DestPalette(pxlo, psoDest);
    POINTL org = pptlDitherOrg ? *pptlDitherOrg : POINTL{0, 0};
    RECTL bounds{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    // Extents narrow the drawable area; extents off the surface draw nothing.
    if (prclExtents) {
        RECTL e;
        if (!Intersect(Ordered(*prclExtents), bounds, &e)) return TRUE;
        bounds = e;
    }
    auto put = [&](LONG x, LONG y, double r, double g, double b) {
        // Vertex channels are 16-bit, so dividing by 256 and rounding gives 8 bits, e.g. 0xFF00
        // becomes 255.
        ULONG rgb = RGB(std::clamp<LONG>(LONG(r / 256.0 + 0.5), 0, 255), std::clamp<LONG>(LONG(g / 256.0 + 0.5), 0, 255),
                        std::clamp<LONG>(LONG(b / 256.0 + 0.5), 0, 255));
        // With no colour adjustment, 1 bpp destinations dither against the dither origin and
        // others take the nearest palette colour.
        PutPixel(psoDest, x, y, HalftonePixel(rgb, psoDest, dstPal, nullptr, x, y, &org));
    };
    for (ULONG m = 0; m < nMesh; ++m) {
        if (ulMode == GRADIENT_FILL_TRIANGLE) {
            const auto& t = static_cast<GRADIENT_TRIANGLE*>(pMesh)[m];
            // A bad vertex index fails the call, though earlier meshes are already drawn.
            if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const TRIVERTEX& a = pVertex[t.Vertex1];
            const TRIVERTEX& b = pVertex[t.Vertex2];
            const TRIVERTEX& c = pVertex[t.Vertex3];
            double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
            // det is twice the signed area; zero means collinear vertices and nothing to fill.
            if (det == 0) continue;
            // The box includes the maximum vertex coordinates, since pixels are tested at their
            // integer positions.
            RECTL box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}) + 1,
                      std::max({a.y, b.y, c.y}) + 1};
            RECTL area;
            if (!Intersect(box, bounds, &area)) continue;
            for (const RECTL& r : ClipRects(pco, area))
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x) {
                        double l1 = (double(b.y - c.y) * (x - c.x) + double(c.x - b.x) * (y - c.y)) / det;
                        double l2 = (double(c.y - a.y) * (x - c.x) + double(a.x - c.x) * (y - c.y)) / det;
                        double l3 = 1 - l1 - l2;
                        // Barycentric weights at the integer point, with a tiny negative margin
                        // that keeps pixels lying on an edge; the three weights blend the vertex
                        // colours.
                        if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
                        put(x, y, l1 * a.Red + l2 * b.Red + l3 * c.Red, l1 * a.Green + l2 * b.Green + l3 * c.Green,
                            l1 * a.Blue + l2 * b.Blue + l3 * c.Blue);
                    }
        } else {
            const auto& g = static_cast<GRADIENT_RECT*>(pMesh)[m];
            if (g.UpperLeft >= nVertex || g.LowerRight >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const TRIVERTEX& v1 = pVertex[g.UpperLeft];
            const TRIVERTEX& v2 = pVertex[g.LowerRight];
            RECTL rect = Ordered(RECTL{v1.x, v1.y, v2.x, v2.y});
            bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
            // Colours run from the vertex on the left (top) to the one on the right (bottom).
            const TRIVERTEX& from = (horizontal ? v1.x <= v2.x : v1.y <= v2.y) ? v1 : v2;
            const TRIVERTEX& to = (&from == &v1) ? v2 : v1;
            LONG len = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
            RECTL area;
            if (len <= 0 || !Intersect(rect, bounds, &area)) continue;
            for (const RECTL& r : ClipRects(pco, area))
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x) {
                        // f starts at 0 on the first column or row and reaches (len - 1) / len on
                        // the last; e.g. len 4 gives 0, 0.25, 0.5, 0.75, so the to colour itself
                        // is never drawn.
                        double f = double(horizontal ? x - rect.left : y - rect.top) / len;
                        put(x, y, from.Red + f * (to.Red - from.Red), from.Green + f * (to.Green - from.Green),
                            from.Blue + f * (to.Blue - from.Blue));
                    }
        }
    }
    return TRUE;
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG) {
    qx::engine::detail::MarkChanged(psoDst);
    if (CallLog::Active())
        CallLog::Add("EngTransparentBlt", "dst=" + FormatRect(prclDst) + " src=" + FormatRect(prclSrc) +
                                              " trans=" + std::to_string(iTransColor) + " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDst) || !IsBitmap(psoSrc) || !prclDst || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL D = Ordered(*prclDst), S = Ordered(*prclSrc);
    Axis axx = Axis::Make(D.left, D.right, S.left, S.right);
    Axis axy = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!axx.dstLen || !axy.dstLen || !axx.srcLen || !axy.srcLen) return TRUE;
    RECTL bounds{0, 0, psoDst->sizlBitmap.cx, psoDst->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(D, bounds, &area)) return TRUE;
    Translator xlate(pxlo, 0xFFFFFFFFu);
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                // Nearest source sample per destination pixel, through the two axes.
                ULONG pixel = GetPixel(psoSrc, axx.Sample(x), axy.Sample(y));
                // The raw source pixel, before translation, is compared with the transparent
                // colour; matches leave the destination as it was.
                if (pixel == iTransColor) continue;
                PutPixel(psoDst, x, y, xlate(pixel));
            }
    return TRUE;
}
