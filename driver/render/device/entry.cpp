// The driver's face to the graphics engine: the module entry with the
// driver lock, the exported driver functions, the hook table, the escape
// hook and the empty hooks, and the validation of per-device blocks.
#include <cstring>
#include <exception>

#include "driver/render/device/hooks.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"

namespace {

HMODULE g_hModule = nullptr;
CRITICAL_SECTION g_DriverLock{};
bool g_DriverLockMade = false;

void SaveModuleHandle(HMODULE hModule) { g_hModule = hModule; }

void InitDriverLock() {
    InitializeCriticalSection(&g_DriverLock);
    g_DriverLockMade = true;
}

void DeleteDriverLock() {
    if (!g_DriverLockMade) return;
    DeleteCriticalSection(&g_DriverLock);
    g_DriverLockMade = false;
}

// Escapes the driver knows.
constexpr ULONG ESC_QUERYESCSUPPORT = 8;
constexpr ULONG ESC_SETCOPYCOUNT = 17;
constexpr ULONG ESC_PASSTHROUGH = 19;
constexpr ULONG ESC_GETTECHNOLOGY = 20;

constexpr LONG COPY_COUNT_MIN = 1;
constexpr LONG COPY_COUNT_MAX = 32767;

struct EscapeArgs {
    PDEV* pdev;
    ULONG cjIn;
    PVOID pvIn;
    ULONG cjOut;
    PVOID pvOut;
};

// SETCOPYCOUNT: a 32-bit count in, the stored count out (both optional).
// Buffers too small for the count are refused before anything changes.
ULONG DoSetCopyCount(const EscapeArgs& a) {
    if ((a.pvIn && a.cjIn < sizeof(LONG)) || (a.pvOut && a.cjOut < sizeof(DWORD))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (a.pvIn) {
        LONG count;
        std::memcpy(&count, a.pvIn, sizeof count);
        if (count < COPY_COUNT_MIN) count = COPY_COUNT_MIN;
        if (count > COPY_COUNT_MAX) count = COPY_COUNT_MAX;
        a.pdev->CopyCount = static_cast<DWORD>(count);
    }
    if (a.pvOut) std::memcpy(a.pvOut, &a.pdev->CopyCount, sizeof(DWORD));
    return 1;
}

// PASSTHROUGH: a 16-bit count word (not read), then the data, which goes to
// the output as it is. The result of the output is not reported.
ULONG DoPassThrough(const EscapeArgs& a) {
    if (!a.pvIn || a.cjIn < sizeof(WORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD length = a.cjIn - sizeof(WORD);
    if (length > 0) WritePassThroughData(a.pdev, static_cast<const BYTE*>(a.pvIn) + sizeof(WORD), length);
    return 1;
}

// One row per escape: whether a support query answers 1 for it, and what the
// escape itself does (none: it answers 0).
struct EscapeRow {
    ULONG escape;
    ULONG supported;
    ULONG (*run)(const EscapeArgs&);
};

constexpr EscapeRow kEscapes[] = {
    {ESC_QUERYESCSUPPORT, 1, nullptr},
    {ESC_SETCOPYCOUNT, 1, DoSetCopyCount},
    {ESC_PASSTHROUGH, 1, DoPassThrough},
    {ESC_GETTECHNOLOGY, 0, nullptr},
};

// Called with the escape the engine passed: a support query answers the
// row's support; the escape itself runs only when supported.
ULONG RunEscape(const EscapeRow& row, ULONG iEsc, const EscapeArgs& args) {
    if (iEsc == ESC_QUERYESCSUPPORT) return row.supported;
    if (row.supported != 1 || !row.run) return 0;
    return row.run(args);
}

}  // namespace

// The module handle kept at process attach (null before).
HMODULE GetDriverModule() { return g_hModule; }

// ---------------------------------------------------------------------------
// Exports.

extern "C" QX_DRIVER_EXPORT BOOL DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        SaveModuleHandle(hModule);
        try {
            InitDriverLock();
        } catch (const std::exception&) {
            // The lock is never entered; the driver works without it.
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteDriverLock();
    }
    return TRUE;
}

extern "C" QX_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < DRIVER_DDI_VERSION || cj < sizeof(DRVENABLEDATA)) {
        SetLastError(ERROR_INVALID_LEVEL_VERSION);
        return FALSE;
    }
    if (!pded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pded->iDriverVersion = DRIVER_DDI_VERSION;
    pded->c = DRIVER_HOOK_COUNT;
    pded->pdrvfn = const_cast<DRVFN*>(g_DriverHooks);
    return TRUE;
}

extern "C" QX_DRIVER_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                                    PDWORD pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE || !pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const DWORD userMode = 1;
    std::memcpy(pBuffer, &userMode, sizeof userMode);
    return TRUE;
}

extern "C" QX_DRIVER_EXPORT void DrvDisableDriver() {}

// ---------------------------------------------------------------------------
// Hooks of the entry.

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

void DrvSynchronize(DHPDEV, RECTL*) {}

void DrvSynchronizeSurface(SURFOBJ*, RECTL*, FLONG) {}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ULONG asked = iEsc;
    if (iEsc == ESC_QUERYESCSUPPORT) {
        if (!pvIn || cjIn < sizeof(WORD)) return 0;
        WORD word;
        std::memcpy(&word, pvIn, sizeof word);
        asked = word;
    }
    const EscapeArgs args{pdev, cjIn, pvIn, cjOut, pvOut};
    for (const EscapeRow& row : kEscapes) {
        if (row.escape == asked) return RunEscape(row, iEsc, args);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Validation.

bool IsValidPdev(const void* block) {
    if (!block) return false;
    const auto* bytes = static_cast<const BYTE*>(block);
    WORD guard;
    std::memcpy(&guard, bytes + offsetof(PDEV, Guard), sizeof guard);
    if (guard != PDEV_GUARD) return false;
    DWORD size;
    std::memcpy(&size, bytes + offsetof(PDEV, Size), sizeof size);
    if (size != sizeof(PDEV)) return false;
    std::memcpy(&guard, bytes + offsetof(PDEV, GuardEnd), sizeof guard);
    return guard == PDEV_GUARD;
}

// ---------------------------------------------------------------------------
// The hook table, by the engine's hook index.

template <class F>
constexpr DRVFN Hook(ULONG index, F* routine) {
    return DRVFN{index, reinterpret_cast<PFN>(routine)};
}

const DRVFN g_DriverHooks[DRIVER_HOOK_COUNT] = {
    Hook(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    Hook(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    Hook(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    Hook(INDEX_DrvEnableSurface, DrvEnableSurface),
    Hook(INDEX_DrvDisableSurface, DrvDisableSurface),
    Hook(INDEX_DrvResetPDEV, DrvResetPDEV),
    Hook(INDEX_DrvDisableDriver, DrvDisableDriver),
    Hook(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    Hook(INDEX_DrvDitherColor, DrvDitherColor),
    Hook(INDEX_DrvStrokePath, DrvStrokePath),
    Hook(INDEX_DrvFillPath, DrvFillPath),
    Hook(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    Hook(INDEX_DrvPaint, DrvPaint),
    Hook(INDEX_DrvBitBlt, DrvBitBlt),
    Hook(INDEX_DrvCopyBits, DrvCopyBits),
    Hook(INDEX_DrvStretchBlt, DrvStretchBlt),
    Hook(INDEX_DrvTextOut, DrvTextOut),
    Hook(INDEX_DrvEscape, DrvEscape),
    Hook(INDEX_DrvQueryFont, DrvQueryFont),
    Hook(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    Hook(INDEX_DrvQueryFontData, DrvQueryFontData),
    Hook(INDEX_DrvLineTo, DrvLineTo),
    Hook(INDEX_DrvSendPage, DrvSendPage),
    Hook(INDEX_DrvStartPage, DrvStartPage),
    Hook(INDEX_DrvEndDoc, DrvEndDoc),
    Hook(INDEX_DrvStartDoc, DrvStartDoc),
    Hook(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    Hook(INDEX_DrvSynchronize, DrvSynchronize),
    Hook(INDEX_DrvStartBanding, DrvStartBanding),
    Hook(INDEX_DrvNextBand, DrvNextBand),
    Hook(INDEX_DrvGradientFill, DrvGradientFill),
    Hook(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    Hook(INDEX_DrvPlgBlt, DrvPlgBlt),
    Hook(INDEX_DrvAlphaBlend, DrvAlphaBlend),
    Hook(INDEX_DrvTransparentBlt, DrvTransparentBlt),
    Hook(INDEX_DrvSynchronizeSurface, DrvSynchronizeSurface),
};
