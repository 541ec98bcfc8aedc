// A minimal printer driver for the print-host tests: it answers the engine's
// calls the way the real driver's entry points and hooks are meant to, draws
// nothing, and records what it was given.
#include <cstdlib>
#include <cstring>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "tests/platform/engine/fake_driver/fake_driver.h"

namespace {

// A function-local static, so every entry point and FakeDriverStateGet share one record. DllMain
// resets it on attach.
FakeDriverState& State() {
    static FakeDriverState state;
    return state;
}

// A DHPDEV counts as this driver's own only if it is non-null and carries the FakePdev magic tag.
// Otherwise callers get null and skip their work.
FakePdev* Pdev(DHPDEV dhpdev) {
    auto* p = reinterpret_cast<FakePdev*>(dhpdev);
    return (p && p->magic == 0x46414B45) ? p : nullptr;
}

// The call records its arguments in State, allocates a FakePdev that DisablePDEV frees, and fills
// the caller's caps and DEVINFO buffers. The FakePdev gets a two-entry palette, a handle to the
// driver's own module and two font faces.
DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                  ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
    State().calls.push_back("DrvEnablePDEV");
    State().printer = hDriver;
    State().deviceName = pwszDeviceName ? pwszDeviceName : u"";
    State().devmodeGiven = pdm != nullptr;
    // Without a DEVMODE, State records 0 but the pdev's orientation defaults to 1, so tests can
    // tell the two cases apart.
    State().devmodeOrientation = pdm ? pdm->dmOrientation : 0;
    State().patternCount = cPat;
    State().enableHdev = hdev;
    auto* pdev = new FakePdev;
    pdev->orientation = pdm ? pdm->dmOrientation : 1;
    ULONG colors[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    pdev->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    WCHAR path[MAX_PATH] = {};
    // State().module is set by DllMain on attach, so attach must have run before this call.
    GetModuleFileNameW(reinterpret_cast<HMODULE>(State().module), path, MAX_PATH);
    State().ownPath = path;
    // The module handle is kept so that QueryFontTree can read this driver's own resources.
    pdev->ownModule = EngLoadModule(path);
    for (int i = 0; i < 2; ++i) {
        pdev->faces[i].cjThis = sizeof(IFIMETRICS);
        // Face 1 gets weight 400 and face 2 gets weight 700.
        pdev->faces[i].usWinWeight = USHORT(400 + 300 * i);
        pdev->faces[i].fwdUnitsPerEm = 8782;
    }
    // Every pattern slot the engine offers is left empty.
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
    GDIINFO gdi{};
    gdi.ulVersion = 0x400;
    gdi.ulTechnology = DT_RASPRINTER;
    gdi.ulHorzRes = 64;
    gdi.ulVertRes = 32;
    gdi.cBitsPixel = 1;
    gdi.ulLogPixelsX = gdi.ulLogPixelsY = 305;
    std::memset(pdevcaps, 0, cjCaps);
    // The buffer is zeroed first, so a buffer larger than GDIINFO gets a zero tail. A smaller one
    // receives a truncated copy.
    std::memcpy(pdevcaps, &gdi, std::min<size_t>(cjCaps, sizeof gdi));
    DEVINFO di{};
    di.cFonts = 2;
    di.hpalDefault = pdev->palette;
    di.iDitherFormat = BMF_1BPP;
    di.cxDither = 32;
    di.cyDither = 16;
    std::memset(pdi, 0, cjDevInfo);
    std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof di));
    return reinterpret_cast<DHPDEV>(pdev);
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    State().calls.push_back("DrvCompletePDEV");
    State().completeHdev = hdev;
    // EnableSurface associates the surface with p->hdev, which only this call sets. CompletePDEV
    // must therefore come first.
    if (FakePdev* p = Pdev(dhpdev)) p->hdev = hdev;
}

void DisablePDEV(DHPDEV dhpdev) {
    State().calls.push_back("DrvDisablePDEV");
    FakePdev* p = Pdev(dhpdev);
    if (!p) return;
    EngDeletePalette(p->palette);
    EngFreeModule(p->ownModule);
    // The tag is cleared before the delete.
    p->magic = 0;
    delete p;
}

BOOL ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    State().calls.push_back("DrvResetPDEV");
    State().resetOld = oldPdev;
    State().resetNew = newPdev;
    return TRUE;
}

HSURF EnableSurface(DHPDEV dhpdev) {
    State().calls.push_back("DrvEnableSurface");
    FakePdev* p = Pdev(dhpdev);
    if (!p) return nullptr;
    // The surface size matches the 64 x 32 resolution reported in GDIINFO.
    HBITMAP hbm = EngCreateBitmap(SIZEL{64, 32}, 8, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (!hbm) return nullptr;
    HSURF hsurf = reinterpret_cast<HSURF>(hbm);
    // On failure the new bitmap is deleted, so nothing is left behind.
    if (!EngAssociateSurface(hsurf, p->hdev, 0x3A5FF)) {
        EngDeleteSurface(hsurf);
        return nullptr;
    }
    p->surface = hsurf;
    return hsurf;
}

void DisableSurface(DHPDEV dhpdev) {
    State().calls.push_back("DrvDisableSurface");
    // The handle is cleared so that a second call deletes nothing.
    if (FakePdev* p = Pdev(dhpdev); p && p->surface) {
        EngDeleteSurface(p->surface);
        p->surface = nullptr;
    }
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR name, DWORD jobId) {
    // A surface whose dhpdev is not one of this driver's pdevs is logged with a "(foreign)"
    // suffix.
    State().calls.push_back(Pdev(pso ? pso->dhpdev : nullptr) ? "DrvStartDoc" : "DrvStartDoc(foreign)");
    State().documentName = name ? name : u"";
    State().jobId = jobId;
    return TRUE;
}

BOOL StartPage(SURFOBJ*) {
    State().calls.push_back("DrvStartPage");
    return TRUE;
}

BOOL SendPage(SURFOBJ*) {
    State().calls.push_back("DrvSendPage");
    return TRUE;
}

BOOL EndDoc(SURFOBJ*, FLONG) {
    State().calls.push_back("DrvEndDoc");
    return TRUE;
}

BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
    State().calls.push_back("DrvRealizeBrush");
    State().realizeHatch = iHatch;
    // The first ULONG of the 8-byte realisation holds the hatch value the engine passed.
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
    if (!rb) return FALSE;
    rb[0] = iHatch;
    return TRUE;
}

// White answers solid; grey answers a 32 x 16 one-bit pattern whose rows
// have only their first pixel white; anything else is left to the engine.
ULONG DitherColor(DHPDEV, ULONG, ULONG rgb, ULONG* pul) {
    State().calls.push_back("DrvDitherColor");
    if (rgb == RGB(255, 255, 255)) return DCR_SOLID;
    if (rgb != RGB(128, 128, 128)) return DCR_HALFTONE;
    // Each row is one ULONG, 32 one-bit pixels. Its first byte, 0x80, sets only the leftmost
    // pixel.
    for (int row = 0; row < 16; ++row) {
        uint8_t bytes[4] = {0x80, 0, 0, 0};
        std::memcpy(pul + row, bytes, 4);
    }
    return DCR_DRIVER;
}

IFIMETRICS* QueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    FakePdev* p = Pdev(dhpdev);
    // Faces are numbered from 1, so iFace 1 and 2 map to faces[0] and faces[1].
    if (!p || iFace < 1 || iFace > 2) return nullptr;
    return &p->faces[iFace - 1];
}

PVOID QueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG iMode, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    FakePdev* p = Pdev(dhpdev);
    if (!p || iMode != QFT_GLYPHSET) return nullptr;
    ULONG size = 0;
    // The ids 6 and 260 match the entry in QxResourceTable below.
    return EngFindResource(p->ownModule, 6, 260, &size);
}

// DrvEnableDriver hands this table to the engine. The entry count comes from the array's size.
DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, ToPfn(&EnablePDEV)},       {INDEX_DrvCompletePDEV, ToPfn(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, ToPfn(&DisablePDEV)},     {INDEX_DrvEnableSurface, ToPfn(&EnableSurface)},
    {INDEX_DrvDisableSurface, ToPfn(&DisableSurface)}, {INDEX_DrvResetPDEV, ToPfn(&ResetPDEV)},
    {INDEX_DrvRealizeBrush, ToPfn(&RealizeBrush)},   {INDEX_DrvQueryFont, ToPfn(&QueryFont)},
    {INDEX_DrvQueryFontTree, ToPfn(&QueryFontTree)}, {INDEX_DrvSendPage, ToPfn(&SendPage)},
    {INDEX_DrvStartPage, ToPfn(&StartPage)},         {INDEX_DrvEndDoc, ToPfn(&EndDoc)},
    {INDEX_DrvStartDoc, ToPfn(&StartDoc)},           {INDEX_DrvDitherColor, ToPfn(&DitherColor)},
};

}  // namespace

// Declared extern first: a const object defined at namespace scope would
// otherwise stay inside this file.
extern "C" __attribute__((visibility("default"))) const QXRESOURCE QxResourceTable[];

extern "C" {

// The entry with all fields zero ends the table.
const QXRESOURCE QxResourceTable[] = {
    {260, 6, kFakeGlyphSetText, sizeof kFakeGlyphSetText},
    {0, 0, nullptr, 0},
};

// Exported so tests can read the record that the driver's calls fill in.
__attribute__((visibility("default"))) FakeDriverState* FakeDriverStateGet() { return &State(); }

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Each attach starts from an empty record, so a reload clears earlier calls.
        State() = FakeDriverState{};
        State().module = hModule;
        State().calls.push_back("DllMain(attach)");
    } else if (reason == DLL_PROCESS_DETACH) {
        State().calls.push_back("DllMain(detach)");
    }
    return TRUE;
}

__attribute__((visibility("default"))) BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    State().calls.push_back("DrvQueryDriverInfo");
    if (mode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The required size is reported before the buffer is checked, so a first call with no buffer
    // can learn it.
    if (needed) *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

__attribute__((visibility("default"))) BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    State().calls.push_back("DrvEnableDriver");
    // Both values are recorded before the checks, so tests see them even when the driver refuses.
    State().engineVersion = iEngineVersion;
    State().enableDataSize = cj;
    // Setting QX_FAKE_DRIVER_REFUSE forces a refusal, whatever version and size are passed.
    if (std::getenv("QX_FAKE_DRIVER_REFUSE") || iEngineVersion < ENGINE_VERSION || cj < sizeof(DRVENABLEDATA)) {
        SetLastError(119);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
    pded->c = sizeof kHooks / sizeof kHooks[0];
    pded->pdrvfn = kHooks;
    return TRUE;
}

// Only records the call.
__attribute__((visibility("default"))) void DrvDisableDriver() { State().calls.push_back("DrvDisableDriver"); }

}  // extern "C"
