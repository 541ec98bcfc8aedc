// The band surface of a device and the memory that lives with it: the band
// table, the band bitmap the engine draws into, the work block (dither
// cells, packet scratch, output buffer) and the extra buffers.
#include "driver/render/draw/surface.h"

#include <algorithm>
#include <cstring>

#include "driver/render/stream/kvml.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

namespace {

// Band sizes for one band count, before they are written into the PDEV.
struct BandSizes {
    LONG bandWidth;
    LONG bandHeight;
    LONG rowBytes;
};

LONG AtLeastOne(LONG v) { return v < 1 ? 1 : v; }

BandSizes SizesFor(const BANDPARAMS& bp, LONG w, LONG h, LONG count) {
    const LONG unitX = AtLeastOne(bp.BandUnitX) * 8;
    const LONG unitY = AtLeastOne(bp.BandUnitY);
    BandSizes s{};
    if (bp.BandDirection & 1) {
        const LONG rounded = CeilToMultipleOf(w, 1, unitX);
        s.bandWidth = (bp.BandOptions & BANDOPT_ROUND_WIDTH) ? rounded : w;
        s.bandHeight = CeilToMultipleOf(h, count, unitY);
        s.rowBytes = rounded / 8;
    } else {
        s.bandWidth = CeilToMultipleOf(w, count, unitX);
        s.bandHeight = CeilToMultipleOf(h, 1, unitY);
        s.rowBytes = s.bandWidth / 8;
    }
    return s;
}

}  // namespace

void ComputeBandSize(PDEV* pdev, LONG count, SIZEL* bandSize, ULONG* rowBytes) {
    const BANDPARAMS& bp = pdev->BandParams;
    // The printable area; an empty or negative one still gets a band of one
    // dot, so the divisions below never see zero.
    const LONG w = AtLeastOne(pdev->PageGeometry.PrintAreaWidthDots);
    const LONG h = AtLeastOne(pdev->PageGeometry.PrintAreaHeightDots);
    count = std::clamp<LONG>(count, 1, MAX_BANDS);
    const BandSizes s = SizesFor(bp, w, h, count);
    const bool horizontal = (bp.BandDirection & 1) != 0;
    const LONG roundedW = CeilToMultipleOf(w, 1, AtLeastOne(bp.BandUnitX) * 8);
    const LONG roundedH = CeilToMultipleOf(h, 1, AtLeastOne(bp.BandUnitY));

    BANDLAYOUT& lay = pdev->BandLayout;
    lay = BANDLAYOUT{};
    lay.BandWidth = ULONG(s.bandWidth);
    lay.BandHeight = ULONG(s.bandHeight);
    lay.BandRowBytes = ULONG(s.rowBytes);
    lay.EraseRight = ULONG(s.rowBytes) * 8;
    lay.EraseBottom = ULONG(s.bandHeight);
    lay.RoundedPageWidth = ULONG(roundedW);
    lay.RoundedPageHeight = ULONG(roundedH);
    lay.PageWidth = ULONG(w);
    lay.PageHeight = ULONG(h);
    lay.PageRowBytes = ULONG(s.rowBytes);

    // Strips across the page: H in band heights, or W in band widths.
    const LONG across = horizontal ? h : w;
    const LONG step = AtLeastOne(horizontal ? s.bandHeight : s.bandWidth);
    LONG bands = std::clamp<LONG>((across + step - 1) / step, 1, MAX_BANDS);

    std::memset(pdev->BandTable, 0, sizeof(pdev->BandTable));
    const bool forward = horizontal ? bp.BandDirection == 17 : bp.BandDirection == 18;
    ULONG flags = BAND_RASTER;
    if (bp.BandPassFlags & BANDPASS_REPEAT1) flags |= BAND_REPEAT1;
    for (LONG i = 0; i < bands; ++i) {
        const bool lastFilled = i == bands - 1;
        BANDENTRY& e = pdev->BandTable[forward ? i : bands - 1 - i];
        const LONG offset = i * step;
        if (horizontal) {
            e.X = 0;
            e.Y = ULONG(offset);
            e.SurfaceWidth = ULONG(roundedW);
            e.SurfaceHeight = ULONG(s.bandHeight);
            e.AreaWidth = ULONG(w);
            e.AreaHeight = ULONG(lastFilled ? h - offset : s.bandHeight);
        } else {
            e.X = ULONG(offset);
            e.Y = 0;
            e.SurfaceWidth = ULONG(s.bandWidth);
            e.SurfaceHeight = ULONG(roundedH);
            e.AreaWidth = ULONG(lastFilled ? w - offset : s.bandWidth);
            e.AreaHeight = ULONG(h);
        }
        e.RowBytes = ULONG(s.rowBytes);
        e.Flags = flags;
        if (lastFilled && (flags & BAND_REPEAT1) && bands < 2 && !(bp.BandOptions & BANDOPT_MARK_BANDING))
            e.Flags = BAND_RASTER;
    }
    if (bands == 1) {
        pdev->BandTable[0].Flags |= BAND_FINAL;
    } else {
        BANDENTRY& whole = pdev->BandTable[bands];
        whole.X = 0;
        whole.Y = 0;
        whole.SurfaceWidth = ULONG(roundedW);
        whole.SurfaceHeight = ULONG(roundedH);
        whole.AreaWidth = ULONG(w);
        whole.AreaHeight = ULONG(h);
        whole.RowBytes = ULONG(s.rowBytes);
        whole.Flags = BAND_FINAL;
        ++bands;
    }
    pdev->BandCount = bands;
    if (bandSize) *bandSize = SIZEL{s.bandWidth, s.bandHeight};
    if (rowBytes) *rowBytes = ULONG(s.rowBytes);
}

HSURF CreateBandBitmap(PDEV*, SIZEL bandSize, ULONG rowBytes) {
    HBITMAP bitmap = EngCreateBitmap(bandSize, LONG(rowBytes), BMF_1BPP, BMF_TOPDOWN, nullptr);
    return reinterpret_cast<HSURF>(bitmap);
}

BOOL AssociateSurface(PDEV*, HSURF hsurf, HDEV hdev) {
    return EngAssociateSurface(hsurf, hdev, BAND_SURFACE_HOOKS);
}

BOOL CreateBandSurface(PDEV* pdev) {
    if (pdev->hSurface != nullptr) return TRUE;
    const BANDPARAMS& bp = pdev->BandParams;
    // A maximum below one band still tries one band.
    const LONG last = std::clamp<LONG>(bp.MaxBands, 1, MAX_BANDS);
    const LONG first = std::min(std::max<LONG>(bp.MinBands, 1), last);
    HSURF hsurf = nullptr;
    LONG count = first;
    SIZEL bandSize{};
    ULONG rowBytes = 0;
    for (; count <= last; ++count) {
        ComputeBandSize(pdev, count, &bandSize, &rowBytes);
        hsurf = CreateBandBitmap(pdev, bandSize, rowBytes);
        if (hsurf != nullptr) break;
    }
    if (hsurf == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    bool ok = AssociateSurface(pdev, hsurf, pdev->hdev) != FALSE;
    if (ok) {
        if (count == 1 && !(bp.BandOptions & BANDOPT_MARK_BANDING)) {
            pdev->IsBanding = 0;
        } else {
            ok = EngMarkBandingSurface(hsurf) != FALSE;
            pdev->IsBanding = ok ? 1 : 0;
        }
    }
    if (!ok) {
        EngDeleteSurface(hsurf);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BANDBITMAP& bb = pdev->BandBitmap;
    bb.Format = 0;
    bb.Bits = nullptr;
    bb.BitmapWidth = ULONG(bandSize.cx);
    bb.BitmapHeight = ULONG(bandSize.cy);
    bb.RowBytes = rowBytes;
    bb.Rows = ULONG(bandSize.cy);
    pdev->hSurface = hsurf;
    return TRUE;
}

void DeleteBandSurface(PDEV* pdev) {
    if (pdev->hSurface != nullptr) EngDeleteSurface(pdev->hSurface);
    pdev->hSurface = nullptr;
}

BOOL EraseBand(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) return FALSE;
    const BANDLAYOUT& lay = pdev->BandLayout;
    RECTL rect{LONG(lay.EraseLeft), LONG(lay.EraseTop), LONG(lay.EraseRight), LONG(lay.EraseBottom)};
    return EngEraseSurface(pso, &rect, 1);
}

// ---------------------------------------------------------------------------
// Work memory and extra buffers.

BOOL AllocWorkMemory(PDEV* pdev) {
    WORKBUFFERS& wb = pdev->WorkBuffers;
    if (wb.Block != nullptr) return TRUE;
    // The output buffer with its headroom, rounded up to 64 KiB.
    const ULONG outputSize = (pdev->OutputBufferSize + 0x103FF) & ~0xFFFFu;
    const ULONG sizes[4] = {WB_DITHERCELLS_SIZE, WB_FILLCELLS_SIZE, WB_PACKETSCRATCH_SIZE, outputSize};
    SIZE_T total = 0;
    for (ULONG s : sizes) total += s;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, total));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    wb.Block = block;
    BYTE* at = block;
    for (int i = 0; i < 4; ++i) {
        wb.Slots[WB_DITHERCELLS + i].Buffer = at;
        wb.Slots[WB_DITHERCELLS + i].Size = sizes[i];
        at += sizes[i];
    }
    pdev->OutputCapacity = pdev->OutputBufferSize;
    pdev->OutputLength = 0;
    BuildDitherCells(pdev);
    return TRUE;
}

void FreeWorkMemory(PDEV* pdev) {
    WORKBUFFERS& wb = pdev->WorkBuffers;
    if (wb.Block != nullptr) GlobalFree(wb.Block);
    wb = WORKBUFFERS{};
    pdev->OutputCapacity = 0;
    pdev->OutputLength = 0;
}

BOOL AllocExtraBuffers(PDEV* pdev) {
    bool madeHere[EXTRA_BUFFER_SLOTS] = {};
    for (int i = 0; i < EXTRA_BUFFER_SLOTS; ++i) {
        BUFFERSLOT& slot = pdev->ExtraBuffers.Slots[i];
        const ULONG size = pdev->ExtraBufferSizes[i];
        if (slot.Buffer != nullptr || size == 0) continue;
        slot.Buffer = GlobalAlloc(GMEM_ZEROINIT, size);
        if (slot.Buffer == nullptr) {
            for (int j = 0; j < i; ++j) {
                if (!madeHere[j]) continue;
                GlobalFree(pdev->ExtraBuffers.Slots[j].Buffer);
                pdev->ExtraBuffers.Slots[j] = BUFFERSLOT{};
            }
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        slot.Size = size;
        madeHere[i] = true;
    }
    return TRUE;
}

void FreeExtraBuffers(PDEV* pdev) {
    for (BUFFERSLOT& slot : pdev->ExtraBuffers.Slots) {
        if (slot.Buffer != nullptr) GlobalFree(slot.Buffer);
        slot = BUFFERSLOT{};
    }
}

void BuildDitherCells(PDEV* pdev) {
    const HTPATTERN& pattern = pdev->Halftone.Pattern;
    for (int slot : {WB_DITHERCELLS, WB_FILLCELLS}) {
        auto* cells = static_cast<DITHERCELL*>(pdev->WorkBuffers.Slots[slot].Buffer);
        if (cells == nullptr) continue;
        for (ULONG g = 0; g < DITHER_CELL_COUNT; ++g)
            BuildDitherCell(&cells[g], g, pattern.PatternData, pattern.PatternType);
    }
}

const DITHERCELL* GetDitherCell(PDEV* pdev, int slot, ULONG grey) {
    if (slot != WB_DITHERCELLS && slot != WB_FILLCELLS) return nullptr;
    const auto* cells = static_cast<const DITHERCELL*>(pdev->WorkBuffers.Slots[slot].Buffer);
    if (cells == nullptr) return nullptr;
    return &cells[std::min<ULONG>(grey, DITHER_CELL_COUNT - 1)];
}

PVOID GetScratchBuffer(PDEV* pdev) {
    if (!IsValidPdev(pdev)) return nullptr;
    return pdev->ExtraBuffers.Slots[EB_RASTERSCRATCH].Buffer;
}

ULONG GetScratchBufferSize(PDEV* pdev) {
    if (!IsValidPdev(pdev)) return 0;
    return pdev->ExtraBuffers.Slots[EB_RASTERSCRATCH].Size;
}

// ---------------------------------------------------------------------------

BOOL CreateSurfaceObjects(PDEV* pdev) {
    if (CreateBandSurface(pdev) && AllocWorkMemory(pdev) && AllocExtraBuffers(pdev)) return TRUE;
    const DWORD error = GetLastError();
    DeleteSurfaceObjects(pdev);
    SetLastError(error);
    return FALSE;
}

BOOL DeleteSurfaceObjects(PDEV* pdev) {
    DeleteBandSurface(pdev);
    FreeWorkMemory(pdev);
    FreeExtraBuffers(pdev);
    return TRUE;
}

void ToBandCoordinates(const PDEV* pdev, POINTL* out, const POINTL* point) {
    if (point->x >= 0 && point->y >= 0) {
        out->x = point->x - pdev->BandOrigin.x;
        out->y = point->y - pdev->BandOrigin.y;
    } else {
        *out = *point;
    }
}

bool IsPlainRasterBand(const PDEV* pdev) {
    if (pdev->CurrentBand < 0 || pdev->CurrentBand >= BAND_TABLE_ENTRIES) return false;
    const ULONG flags = pdev->BandTable[pdev->CurrentBand].Flags;
    return (flags & BAND_RASTER) && !(flags & (BAND_REPEAT1 | BAND_REPEAT2));
}

bool IsBandSuppressed(const PDEV* pdev) {
    if (pdev->CurrentBand < 0 || pdev->CurrentBand >= BAND_TABLE_ENTRIES) return true;
    return !(pdev->BandTable[pdev->CurrentBand].Flags & BAND_RASTER) || IsDrawingSuppressed(pdev);
}
