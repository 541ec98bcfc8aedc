// The band surface of a device and the memory that lives with it: the band
// bitmap the engine draws into, the work block (dither cells, packet
// scratch, output buffer) and the extra buffers.
#include "driver/render/draw/surface.h"

#include <algorithm>
#include <cstring>

#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

namespace {

// A null bits pointer lets the engine allocate the top-down 1 bpp band itself, and rowBytes is
// passed as the bitmap's scan width.
HSURF CreateBandBitmap(SIZEL bandSize, ULONG rowBytes) {
    HBITMAP bitmap = EngCreateBitmap(bandSize, LONG(rowBytes), BMF_1BPP, BMF_TOPDOWN, nullptr);
    return reinterpret_cast<HSURF>(bitmap);
}

// Associating with BAND_SURFACE_HOOKS makes the engine call this driver's hooked Drv functions for
// drawing on the band.
BOOL AssociateSurface(HSURF hsurf, HDEV hdev) {
    return EngAssociateSurface(hsurf, hdev, BAND_SURFACE_HOOKS);
}

}  // namespace

// An existing surface is kept as it is. Otherwise band counts from first to last are tried, with
// ComputeBandSize sizing each one, and the first bitmap the engine can allocate is kept. MinBands
// 0 with MaxBands 0 gives first = last = 1, and MinBands 7 with MaxBands 5 tries 5 only.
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
        hsurf = CreateBandBitmap(bandSize, rowBytes);
        if (hsurf != nullptr) break;
    }
    if (hsurf == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    bool ok = AssociateSurface(hsurf, pdev->hdev) != FALSE;
    if (ok) {
        // One band without BANDOPT_MARK_BANDING makes a plain surface. Otherwise the surface is
        // marked for banding, and a failed mark deletes it just as a failed association does.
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
    // Bits stay null because the engine owns the bitmap's memory.
    BANDBITMAP& bb = pdev->BandBitmap;
    bb.Format = 0;
    bb.Bits = nullptr;
    bb.BitmapWidth = ULONG(bandSize.cx);
    bb.BitmapHeight = ULONG(bandSize.cy);
    bb.RowBytes = rowBytes;
    bb.Rows = ULONG(bandSize.cy);
    pdev->hSurface = hsurf;
    pdev->ErasedBandUniq = 0;   // a new surface was never erased
    return TRUE;
}

namespace {

// Builds both cell tables (DitherCells and FillCells) from the halftone
// pattern in use.
void BuildDitherCells(PDEV* pdev);

// Clearing the handle lets a later CreateBandSurface build a new surface, since it returns early
// on a non-null handle.
void DeleteBandSurface(PDEV* pdev) {
    if (pdev->hSurface != nullptr) EngDeleteSurface(pdev->hSurface);
    pdev->hSurface = nullptr;
    pdev->ErasedBandUniq = 0;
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
    // One zeroed block holds all four slots, so the single GlobalFree in FreeWorkMemory releases
    // them together.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, total));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    wb.Block = block;
    BYTE* at = block;
    // The four slots lie in the block in the order of `sizes`.
    static_assert(WB_FILLCELLS == WB_DITHERCELLS + 1 && WB_PACKETSCRATCH == WB_DITHERCELLS + 2 &&
                  WB_OUTPUT == WB_DITHERCELLS + 3 && WB_OUTPUT == WORK_BUFFER_SLOTS - 1);
    for (int i = 0; i < 4; ++i) {
        wb.Slots[WB_DITHERCELLS + i].Buffer = at;
        wb.Slots[WB_DITHERCELLS + i].Size = sizes[i];
        at += sizes[i];
    }
    // The output buffer is slot 10 behind its headroom.
    pdev->Output.Data = static_cast<BYTE*>(wb.Slots[WB_OUTPUT].Buffer) + OUTPUT_HEADROOM;
    pdev->Output.Capacity = pdev->OutputBufferSize;
    pdev->Output.Length = 0;
    // The cells are built only after the slot pointers are set, because BuildDitherCells reads its
    // tables through the slots.
    BuildDitherCells(pdev);
    return TRUE;
}

void FreeWorkMemory(PDEV* pdev) {
    WORKBUFFERS& wb = pdev->WorkBuffers;
    if (wb.Block != nullptr) GlobalFree(wb.Block);
    // All slots are reset along with the block. GetDitherCell then returns null, and the next
    // AllocWorkMemory allocates again.
    wb = WORKBUFFERS{};
    pdev->Output.Data = nullptr;
    pdev->Output.Capacity = 0;
    pdev->Output.Length = 0;
}

BOOL AllocExtraBuffers(PDEV* pdev) {
    // madeHere marks only the buffers allocated in this call, so a failure frees just those and
    // leaves buffers from an earlier call in place. A slot with size 0 stays null.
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

// Each grey from 0 to DITHER_CELL_COUNT - 1 gets its cell in both tables, and a slot with no
// buffer is skipped.
void BuildDitherCells(PDEV* pdev) {
    const HTPATTERN& pattern = pdev->Halftone.Pattern;
    for (int slot : {WB_DITHERCELLS, WB_FILLCELLS}) {
        auto* cells = static_cast<DITHERCELL*>(pdev->WorkBuffers.Slots[slot].Buffer);
        if (cells == nullptr) continue;
        for (ULONG g = 0; g < DITHER_CELL_COUNT; ++g)
            BuildDitherCell(&cells[g], g, pattern.PatternData, pattern.PatternType);
    }
}

}  // namespace

const DITHERCELL* GetDitherCell(PDEV* pdev, int slot, ULONG grey) {
    if (slot != WB_DITHERCELLS && slot != WB_FILLCELLS) return nullptr;
    const auto* cells = static_cast<const DITHERCELL*>(pdev->WorkBuffers.Slots[slot].Buffer);
    if (cells == nullptr) return nullptr;
    // A grey beyond the table is capped at the last cell.
    return &cells[std::min<ULONG>(grey, DITHER_CELL_COUNT - 1)];
}

// ---------------------------------------------------------------------------

BOOL CreateSurfaceObjects(PDEV* pdev) {
    // The steps run in order and stop at the first failure. The error code is saved so that the
    // cleanup cannot replace it.
    if (CreateBandSurface(pdev) && AllocWorkMemory(pdev) && AllocExtraBuffers(pdev)) return TRUE;
    const DWORD error = GetLastError();
    DeleteSurfaceObjects(pdev);
    SetLastError(error);
    return FALSE;
}

// Each step checks for null on its own, so this undoes a partial CreateSurfaceObjects as well as a
// full one.
BOOL DeleteSurfaceObjects(PDEV* pdev) {
    DeleteBandSurface(pdev);
    FreeWorkMemory(pdev);
    FreeExtraBuffers(pdev);
    return TRUE;
}
