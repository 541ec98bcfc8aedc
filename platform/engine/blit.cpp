// Block transfers with raster operations: EngBitBlt, EngCopyBits, EngPaint.
//
// A transfer works a destination row at a time. The source row is first
// brought into the destination's packing (a shifted bit copy when the
// formats match and the translation changes nothing, else through a table
// of the source's pixel values), the brush row is built once for each row
// of its pattern, the mask row is widened to the destination's pixels, and
// the raster operation then runs over 64-bit words of each clip span.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"
#include "platform/engine/rows.h"

namespace qx::engine::detail {

std::string DescribeXlate(XLATEOBJ* pxlo) {
    if (!pxlo) return "none";
    if (pxlo->flXlate & XO_TO_MONO) return "mono";
    if (pxlo->flXlate & XO_TABLE) return "table";
    if (pxlo->flXlate & XO_TRIVIAL) return "trivial";
    return "palette";
}

std::string DescribeBrush(BRUSHOBJ* pbo) {
    if (!pbo) return "none";
    if (pbo->iSolidColor != 0xFFFFFFFF) return "solid:" + std::to_string(pbo->iSolidColor);
    return "pattern";
}

BrushSampler::BrushSampler(BRUSHOBJ* pbo, const POINTL* origin, const SURFOBJ* dst) : pbo_(pbo), dst_(dst) {
    if (origin) origin_ = *origin;
    if (!pbo || pbo->iSolidColor != 0xFFFFFFFF) return;
    brush_ = BrushObject::From(pbo);
    if (brush_ && brush_->pattern.empty() && brush_->rgb != 0xFFFFFFFF) {
        dither_ = true;
        palette_ = SurfacePalette(dst);
    }
}

ULONG BrushSampler::At(LONG x, LONG y) const {
    if (!pbo_) return 0;
    if (pbo_->iSolidColor != 0xFFFFFFFF) return pbo_->iSolidColor;
    if (dither_) return HalftonePixel(brush_->rgb, dst_, palette_, nullptr, x, y, &origin_);
    return brush_ ? brush_->At(x, y, &origin_) : 0;
}

bool BrushSampler::Uniform() const {
    return !pbo_ || pbo_->iSolidColor != 0xFFFFFFFF || (!dither_ && (!brush_ || brush_->pattern.empty()));
}

LONG BrushSampler::RowPeriod() const {
    if (!pbo_ || pbo_->iSolidColor != 0xFFFFFFFF || !brush_) return 1;
    if (dither_) return 8;
    return brush_->pattern.empty() ? 1 : std::max<LONG>(brush_->patternHeight, 1);
}

Translator::Translator(XLATEOBJ* pxlo, ULONG dstMask)
    : pxlo_(pxlo), object_(XlateObject::From(pxlo)), mask_(dstMask) {}

ULONG Translator::operator()(ULONG pixel) const {
    if (object_) return object_->Translate(pixel) & mask_;
    if (pxlo_ && (pxlo_->flXlate & XO_TABLE) && pxlo_->pulXlate)
        return (pixel < pxlo_->cEntries ? pxlo_->pulXlate[pixel] : 0) & mask_;
    return pixel & mask_;
}

namespace {

// The source of a transfer in the destination's packing.
class SourceRows {
public:
    SourceRows(SURFOBJ* src, XLATEOBJ* pxlo, SURFOBJ* dst, const RowFrame& frame)
        : src_(src), frame_(frame), xlate_(pxlo, PixelMask(dst)) {
        ULONG sbpp = BitsPerPixel(src->iBitmapFormat);
        zero_ = xlate_(0);
        if (sbpp <= 8) {
            table_.resize(size_t(1) << sbpp);
            identity_ = sbpp == frame.bpp;
            for (ULONG i = 0; i < table_.size(); ++i) {
                table_[i] = xlate_(i);
                identity_ = identity_ && table_[i] == i;
            }
        } else {
            identity_ = sbpp == frame.bpp && IsIdentity(pxlo);
        }
    }

    // Source pixels from (sx, sy) onward for the destination pixels
    // [x0, x1) into `row`.
    void Fill(uint8_t* row, LONG x0, LONG x1, int64_t sx, int64_t sy) {
        LONG a = frame_.Local(x0), n = x1 - x0;
        if (sy < 0 || sy >= src_->sizlBitmap.cy) return FillPixels(row, frame_.bpp, a, a + n, zero_);
        // The part of the span that lies inside the source.
        LONG in0 = LONG(std::clamp<int64_t>(-sx, 0, n));
        LONG in1 = LONG(std::clamp<int64_t>(src_->sizlBitmap.cx - sx, in0, n));
        if (in0 > 0) FillPixels(row, frame_.bpp, a, a + in0, zero_);
        if (in1 < n) FillPixels(row, frame_.bpp, a + in1, a + n, zero_);
        if (in0 == in1) return;
        LONG from = LONG(sx + in0), count = in1 - in0;
        if (identity_) {
            const uint8_t* srow = RowOf(src_, LONG(sy));
            CopyBits(srow, size_t(from) * frame_.bpp, row, size_t(a + in0) * frame_.bpp, size_t(count) * frame_.bpp);
            return;
        }
        values_.resize(size_t(count));
        ReadPixels(src_, from, LONG(sy), count, values_.data());
        if (!table_.empty()) {
            for (ULONG& v : values_) v = table_[v];
        } else {
            // Wide sources: neighbouring pixels often repeat a colour.
            ULONG last = 0, lastOut = xlate_(0);
            for (ULONG& v : values_) {
                if (v != last) last = v, lastOut = xlate_(v);
                v = lastOut;
            }
        }
        PackPixels(row, frame_.bpp, a + in0, count, values_.data());
    }

    // For a 1-bit source on a 1-bit destination: 0 when its pixels arrive as
    // they are, 1 when inverted; -1 for anything else.
    int Polarity() const {
        if (frame_.bpp != 1 || src_->iBitmapFormat != BMF_1BPP || table_.size() != 2) return -1;
        if (table_[0] == 0 && table_[1] == 1) return 0;
        if (table_[0] == 1 && table_[1] == 0) return 1;
        return -1;
    }

private:
    static bool IsIdentity(XLATEOBJ* pxlo) {
        if (!pxlo) return true;
        if (XlateObject* x = XlateObject::From(pxlo))
            return !(x->flXlate & (XO_TABLE | XO_TO_MONO)) && (!x->hasPalettes || (x->flXlate & XO_TRIVIAL));
        return !((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate);
    }

    SURFOBJ* src_;
    const RowFrame& frame_;
    Translator xlate_;
    ULONG zero_ = 0;
    bool identity_ = false;
    std::vector<ULONG> table_;
    std::vector<ULONG> values_;
};

// The mask widened to the destination's pixels: every bit of a pixel set
// where the mask pixel is not 0.
class MaskRows {
public:
    MaskRows(SURFOBJ* mask, const RowFrame& frame) : mask_(mask), frame_(frame) {}

    void Fill(uint8_t* row, LONG x0, LONG x1, int64_t mx, int64_t my) {
        LONG a = frame_.Local(x0), n = x1 - x0;
        FillPixels(row, frame_.bpp, a, a + n, 0);
        if (my < 0 || my >= mask_->sizlBitmap.cy) return;
        LONG in0 = LONG(std::clamp<int64_t>(-mx, 0, n));
        LONG in1 = LONG(std::clamp<int64_t>(mask_->sizlBitmap.cx - mx, in0, n));
        if (in0 == in1) return;
        LONG from = LONG(mx + in0), count = in1 - in0;
        if (frame_.bpp == 1 && mask_->iBitmapFormat == BMF_1BPP) {
            CopyBits(RowOf(mask_, LONG(my)), size_t(from), row, size_t(a + in0), size_t(count));
            return;
        }
        values_.resize(size_t(count));
        ReadPixels(mask_, from, LONG(my), count, values_.data());
        for (ULONG& v : values_) v = v ? 0xFFFFFFFFu : 0u;
        PackPixels(row, frame_.bpp, a + in0, count, values_.data());
    }

private:
    SURFOBJ* mask_;
    const RowFrame& frame_;
    std::vector<ULONG> values_;
};

// The brush's rows over the whole area, each built once per row of its
// pattern (a solid brush has one row, the engine's dither eight).
class BrushRows {
public:
    BrushRows(BRUSHOBJ* pbo, const POINTL* origin, SURFOBJ* dst, const RowFrame& frame, const RECTL& area)
        : sampler_(pbo, origin, dst), frame_(frame), area_(area), mask_(PixelMask(dst)),
          originY_(origin ? origin->y : 0), period_(sampler_.RowPeriod()) {
        // Patterns too tall to keep are rebuilt for each row.
        constexpr size_t kMaxCache = 8u << 20;
        if (size_t(period_) * frame.bytes <= kMaxCache) rows_.resize(size_t(period_));
        else scratch_.resize(frame.bytes);
    }

    const uint8_t* Row(LONG y) {
        if (rows_.empty()) {
            Build(scratch_.data(), y);
            return scratch_.data();
        }
        int64_t k = ((int64_t(y) - originY_) % period_ + period_) % period_;
        std::vector<uint8_t>& row = rows_[size_t(k)];
        if (row.empty()) {
            row.resize(frame_.bytes);
            Build(row.data(), y);
        }
        return row.data();
    }

private:
    void Build(uint8_t* row, LONG y) {
        LONG a = frame_.Local(area_.left);
        if (sampler_.Uniform()) {
            FillPixels(row, frame_.bpp, a, frame_.Local(area_.right), sampler_.At(area_.left, y) & mask_);
            return;
        }
        values_.resize(size_t(area_.right - area_.left));
        for (LONG x = area_.left; x < area_.right; ++x) values_[size_t(x - area_.left)] = sampler_.At(x, y) & mask_;
        PackPixels(row, frame_.bpp, a, LONG(values_.size()), values_.data());
    }

    BrushSampler sampler_;
    const RowFrame& frame_;
    RECTL area_;
    ULONG mask_;
    LONG originY_;
    LONG period_;
    std::vector<std::vector<uint8_t>> rows_;
    std::vector<uint8_t> scratch_;
    std::vector<ULONG> values_;
};

// The ROP3 that gives on a source what `rop3` gives on its inverse.
ULONG WithInvertedSource(ULONG rop3) {
    ULONG r = 0;
    for (ULONG i = 0; i < 8; ++i)
        if (rop3 & (1u << i)) r |= 1u << (i ^ 2);  // minterm P*4 + S*2 + D
    return r;
}

// A 1-bit source whose bytes line up with the destination's (the same bit
// within a byte) is read in place: a row copy for SRCCOPY, the ROP over the
// source's own bytes otherwise. False when the row is not such a case (the
// span leaves the source, or the bits do not line up).
bool DirectRow(SURFOBJ* dst, SURFOBJ* src, ULONG rop3, LONG y, LONG x0, LONG x1, const ByteSpan& span, int64_t sx,
               int64_t sy) {
    if (sy < 0 || sy >= src->sizlBitmap.cy || sx < 0 || sx + (x1 - x0) > src->sizlBitmap.cx || ((sx ^ x0) & 7))
        return false;
    uint8_t* d = RowOf(dst, y) + span.first;
    const uint8_t* s = RowOf(src, LONG(sy)) + size_t(sx) / 8;
    if (rop3 != 0xCC) {
        RopSpan(rop3, rop3, d, s, nullptr, nullptr, ByteSpan{0, span.count, span.firstMask, span.lastMask});
        return true;
    }
    const size_t last = span.count - 1;
    d[0] = uint8_t((d[0] & ~span.firstMask) | (s[0] & span.firstMask));
    if (last == 0) return true;
    std::memcpy(d + 1, s + 1, last - 1);
    d[last] = uint8_t((d[last] & ~span.lastMask) | (s[last] & span.lastMask));
    return true;
}

}  // namespace

bool PlanBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, BRUSHOBJ* pbo, const RECTL& dstRect,
             ROP4 rop4, BltPlan* plan) {
    if (!IsBitmap(dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    BltPlan& p = *plan;
    p.fg = rop4 & 0xFF;
    p.bg = (rop4 >> 8) & 0xFF;
    p.useMask = p.fg != p.bg && mask && IsBitmap(mask);
    if (!p.useMask) p.bg = p.fg;
    p.needSource = Rop3UsesSource(p.fg) || Rop3UsesSource(p.bg);
    p.needPattern = Rop3UsesPattern(p.fg) || Rop3UsesPattern(p.bg);
    if ((p.needSource && !IsBitmap(src)) || (p.needPattern && !pbo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    RECTL bounds{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    if (Intersect(dstRect, bounds, &p.area)) p.rects = ClipRects(pco, p.area);
    return true;
}

bool BltCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
             const POINTL* brushOrg, ROP4 rop4) {
    BltPlan plan;
    if (!PlanBlt(dst, src, mask, pco, pbo, dstRect, rop4, &plan)) return false;
    if (plan.rects.empty()) return true;
    auto [fg, bg, useMask, needSource, needPattern, area, rects] = plan;

    RowFrame frame(BitsPerPixel(dst->iBitmapFormat), area.left, area.right);
    LONG h = area.bottom - area.top;
    // Source pixel for a destination point (64 bits: offsets may be far out).
    auto sourceX = [&](LONG x) { return int64_t(srcOrg.x) + (int64_t(x) - dstRect.left); };
    auto sourceY = [&](LONG y) { return int64_t(srcOrg.y) + (int64_t(y) - dstRect.top); };

    std::vector<uint8_t> sourceRow, maskRow;
    std::vector<uint8_t> snapshot;  // the whole area's source, when it overlaps the destination
    std::unique_ptr<SourceRows> source;
    if (needSource) {
        source = std::make_unique<SourceRows>(src, pxlo, dst, frame);
        if (SharesMemory(src, dst)) {
            // Read before anything is written, so the source keeps its old pixels.
            snapshot.assign(frame.bytes * size_t(h), 0);
            for (LONG y = area.top; y < area.bottom; ++y)
                source->Fill(snapshot.data() + size_t(y - area.top) * frame.bytes, area.left, area.right,
                             sourceX(area.left), sourceY(y));
        } else {
            sourceRow.assign(frame.bytes, 0);
        }
    }
    std::unique_ptr<MaskRows> masks;
    if (useMask) {
        masks = std::make_unique<MaskRows>(mask, frame);
        maskRow.assign(frame.bytes, 0);
    }
    std::unique_ptr<BrushRows> brush;
    if (needPattern) brush = std::make_unique<BrushRows>(pbo, brushOrg, dst, frame, area);
    // A 1-bit source drawn 1:1 without mask or brush: rows straight from it.
    const int polarity = needSource && !useMask && !needPattern && snapshot.empty() ? source->Polarity() : -1;
    const ULONG directRop = polarity == 1 ? WithInvertedSource(fg) : fg;

    for (const RECTL& r : rects) {
        ByteSpan span = SpanBytes(frame.Local(r.left), frame.Local(r.right), frame.bpp);
        const ByteSpan direct = polarity >= 0 ? SpanBytes(r.left, r.right, 1) : ByteSpan{};
        for (LONG y = r.top; y < r.bottom; ++y) {
            if (polarity >= 0 &&
                DirectRow(dst, src, directRop, y, r.left, r.right, direct, sourceX(r.left), sourceY(y)))
                continue;
            const uint8_t* s = nullptr;
            if (needSource) {
                if (!snapshot.empty()) {
                    s = snapshot.data() + size_t(y - area.top) * frame.bytes;
                } else {
                    source->Fill(sourceRow.data(), r.left, r.right, sourceX(r.left), sourceY(y));
                    s = sourceRow.data();
                }
            }
            const uint8_t* m = nullptr;
            if (useMask) {
                masks->Fill(maskRow.data(), r.left, r.right, int64_t(maskOrg.x) + (int64_t(r.left) - dstRect.left),
                            int64_t(maskOrg.y) + (int64_t(y) - dstRect.top));
                m = maskRow.data();
            }
            const uint8_t* p = brush ? brush->Row(y) : nullptr;
            RopSpan(fg, bg, RowOf(dst, y) + frame.base, s, p, m, span);
        }
    }
    return true;
}

}  // namespace qx::engine::detail

using namespace qx::engine;
using namespace qx::engine::detail;

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4) {
    qx::engine::detail::MarkChanged(psoTrg);
    if (CallLog::Active()) {
        char rop[16];
        std::snprintf(rop, sizeof rop, "0x%04X", rop4 & 0xFFFF);
        CallLog::Add("EngBitBlt", std::string("rop4=") + rop + " dst=" + FormatRect(prclTrg) +
                                      " src=" + FormatPoint(pptlSrc) +
                                      " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                                      " mask=" + (psoMask ? "yes" : "no") + " clip=" + FormatClip(pco) +
                                      " xlate=" + DescribeXlate(pxlo) + " brush=" + DescribeBrush(pbo));
    }
    if (!prclTrg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL src = pptlSrc ? *pptlSrc : POINTL{0, 0};
    POINTL mask = pptlMask ? *pptlMask : POINTL{0, 0};
    return BltCore(psoTrg, pptlSrc ? psoSrc : nullptr, psoMask, pco, pxlo, Ordered(*prclTrg), src,
                   mask, pbo, pptlBrush, rop4)
               ? TRUE
               : FALSE;
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc) {
    qx::engine::detail::MarkChanged(psoDest);
    if (CallLog::Active())
        CallLog::Add("EngCopyBits", "dst=" + FormatRect(prclDest) + " src=" + FormatPoint(pptlSrc) +
                                        " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                                        " clip=" + FormatClip(pco) + " xlate=" + DescribeXlate(pxlo));
    if (!prclDest || !pptlSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return BltCore(psoDest, psoSrc, nullptr, pco, pxlo, Ordered(*prclDest), *pptlSrc, POINTL{0, 0},
                   nullptr, nullptr, ROP4_SRCCOPY)
               ? TRUE
               : FALSE;
}

BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active()) {
        char m[16];
        std::snprintf(m, sizeof m, "0x%04X", mix & 0xFFFF);
        CallLog::Add("EngPaint", std::string("mix=") + m + " clip=" + FormatClip(pco) +
                                     " brush=" + DescribeBrush(pbo));
    }
    ULONG r2 = mix & 0xFF;
    if (!IsBitmap(pso) || r2 < R2_BLACK || r2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONG rop3 = Rop3FromR2(r2);
    RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    return BltCore(pso, nullptr, nullptr, pco, nullptr, all, POINTL{0, 0}, POINTL{0, 0}, pbo,
                   pptlBrushOrg, rop3 | (rop3 << 8))
               ? TRUE
               : FALSE;
}
