// The print host: loading a driver and driving a device through its life.
#include "platform/engine/host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::engine {
namespace {

// Loads a user-mode printer driver into the simulated machine and drives one device of it through
// enable, surface, document, reset and disable calls. PrintHost owns the module and its own copy
// of the driver's hook table, and every PrintDevice looks its hooks up there, so the host must
// stay loaded while its devices live. A device pairs the driver's block (dhpdev_) with an engine
// handle, registers that pair with the engine, and caches brush and font realisations that are
// dropped whenever its surface or block goes away. Handles come from one atomic counter starting
// at 0x9000 and stepping by 0x10, so no two devices share one.
HDEV NewDeviceHandle() {
    static std::atomic<uintptr_t> next{0x9000};
    return reinterpret_cast<HDEV>(next.fetch_add(0x10));
}

}  // namespace

// ---------------------------------------------------------------------------
// PrintHost.

PrintHost::~PrintHost() { Unload(); }

bool PrintHost::Load(const std::u16string& windowsPath) {
    // Any earlier driver is disabled and freed first, so a failed load leaves the host with no
    // driver rather than the old one.
    Unload();
    HMODULE module = LoadLibraryW(windowsPath.c_str());
    if (!module) return false;
    // Frees the module and, for a nonzero error, replaces the last error; with 0 the error the
    // driver set in DrvEnableDriver is kept. It always yields false.
    auto fail = [&](DWORD error) {
        FreeLibrary(module);
        if (error) SetLastError(error);
        return false;
    };
    auto query = core::ProcAs<BOOL(DWORD, PVOID, DWORD, PDWORD)>(GetProcAddress(module, "DrvQueryDriverInfo"));
    auto enable = core::ProcAs<BOOL(ULONG, ULONG, DRVENABLEDATA*)>(GetProcAddress(module, "DrvEnableDriver"));
    if (!query || !enable) return fail(ERROR_PROC_NOT_FOUND);
    DWORD userMode = 0, needed = 0;
    // The query must succeed and report exactly 1; any other answer rejects the module.
    if (!query(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed) || userMode != 1)
        return fail(193 /* not a user-mode driver */);
    DRVENABLEDATA data{};
    if (!enable(ENGINE_VERSION, sizeof(DRVENABLEDATA), &data)) return fail(0);
    // The table pointer may be null only when the count is zero; an empty table is accepted and
    // leaves every hook lookup empty.
    if (!data.pdrvfn && data.c) return fail(ERROR_INVALID_PARAMETER);
    module_ = module;
    enableData_ = data;
    // The hooks are copied into the host's own vector, which every HookOf lookup reads.
    hooks_.assign(data.pdrvfn, data.pdrvfn + data.c);
    return true;
}

void PrintHost::Unload() {
    if (!module_) return;
    // DrvDisableDriver is optional: a module that does not export it is still freed.
    if (auto disable = core::ProcAs<void()>(GetProcAddress(module_, "DrvDisableDriver"))) disable();
    FreeLibrary(module_);
    module_ = nullptr;
    // Clearing the enable data and hooks makes every later HookOf answer null until the next Load.
    enableData_ = DRVENABLEDATA{};
    hooks_.clear();
}

bool PrintHost::InstallModule(const std::filesystem::path& hostFile, const std::u16string& windowsPath) {
    auto* sys = sim::SimSystem::Current();
    if (!sys) return false;
    // The Windows path is mapped into the simulated machine's root; an empty result means it has
    // no host location.
    std::filesystem::path target = sys->HostPath(std::u16string_view(windowsPath));
    if (target.empty()) return false;
    std::error_code ec;
    // Errors land in ec instead of throwing and are not checked here.
    std::filesystem::create_directories(target.parent_path(), ec);
    // A new file renamed over the old one: a module still loaded from the old
    // file keeps its pages, where writing into it would change running code.
    int source = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Only a regular file is copied; a directory or device node, or a file that cannot be opened
    // or stat'ed, fails with the descriptor closed.
    if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (source >= 0) ::close(source);
        return false;
    }
    int err = sim::ReplaceFile(
        target, [source](int fd) { return sim::CopyContent(source, fd); },
        sim::MachineFileOptions(*sys, static_cast<mode_t>(st.st_mode & 07777)));
    ::close(source);
    return err == 0;
}

// ---------------------------------------------------------------------------
// PrintDevice.

PrintDevice::PrintDevice(PrintHost& host, HANDLE hPrinter, std::u16string printerName)
    : host_(host), hPrinter_(hPrinter), printerName_(std::move(printerName)), hdev_(NewDeviceHandle()) {}

std::unique_ptr<PrintDevice> PrintDevice::Enable(PrintHost& host, HANDLE hPrinter,
                                                 const std::u16string& printerName,
                                                 const DEVMODEW* devmode) {
    // The constructor is private, so the device is built with new instead of make_unique.
    std::unique_ptr<PrintDevice> device(new PrintDevice(host, hPrinter, printerName));
    device->dhpdev_ = device->EnablePdev(devmode, &device->gdi_, &device->devinfo_);
    // On failure the half-built device is destroyed; its Disable only drops the empty caches
    // because dhpdev_ is null, so nothing is unregistered.
    if (!device->dhpdev_) return nullptr;
    // Registration comes before DrvCompletePDEV, so the engine already resolves hdev_ to this
    // block, its hooks and palette when the driver first sees the handle.
    device->Register();
    if (auto complete = host.HookOf<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV))
        complete(device->dhpdev_, device->hdev_);
    return device;
}

DHPDEV PrintDevice::EnablePdev(const DEVMODEW* devmode, GDIINFO* gdi, DEVINFO* devinfo) {
    auto enable = host_.HookOf<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    if (!enable) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The driver may keep what it reads, never what it is handed to write;
    // give it copies of the devmode and the names.
    std::vector<uint8_t> dm;
    // For a devmode with dmSize 220 and dmDriverExtra 0, 220 bytes are copied into a buffer at
    // least sizeof(DEVMODEW) long; resize zero-fills the rest, so a short devmode leaves the
    // trailing fields zero.
    if (devmode) {
        size_t size = size_t(devmode->dmSize) + devmode->dmDriverExtra;
        dm.resize(std::max(size, sizeof(DEVMODEW)));
        std::memcpy(dm.data(), devmode, size);
    }
    std::u16string deviceName = printerName_;
    *gdi = GDIINFO{};
    *devinfo = DEVINFO{};
    // The outputs are cleared so GdiInfo, DevInfo and PatternHandles show only what the driver
    // writes on this call.
    std::fill(std::begin(patterns_), std::end(patterns_), nullptr);
    return enable(devmode ? reinterpret_cast<DEVMODEW*>(dm.data()) : nullptr, nullptr, HS_DDI_MAX, patterns_,
                  sizeof(GDIINFO), reinterpret_cast<ULONG*>(gdi), sizeof(DEVINFO), devinfo, hdev_,
                  deviceName.data(), hPrinter_);
}

void PrintDevice::Register() {
    DeviceInfo info;
    info.dhpdev = dhpdev_;
    info.hooks = host_.Hooks();
    info.palette = devinfo_.hpalDefault;
    RegisterDevice(hdev_, info);
}

PrintDevice::~PrintDevice() { Disable(); }

HSURF PrintDevice::EnableSurface() {
    // An existing surface is returned as is, and with no driver block the null hsurf_ is returned
    // without calling the driver.
    if (hsurf_ || !dhpdev_) return hsurf_;
    auto enable = host_.HookOf<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!enable) return nullptr;
    hsurf_ = enable(dhpdev_);
    // Brushes made before target no surface.
    brushes_.clear();
    // A null surface from the driver leaves surface_ null too, and the document hooks then receive
    // null.
    surface_ = hsurf_ ? EngLockSurface(hsurf_) : nullptr;
    return hsurf_;
}

void PrintDevice::DisableSurface() {
    // Realisations are dropped even when no surface is enabled, since cached brushes hold the
    // surface as their target.
    ForgetRealizations();
    if (!hsurf_) return;
    if (surface_) EngUnlockSurface(surface_);
    surface_ = nullptr;
    hsurf_ = nullptr;
    // DrvDisableSurface receives the current block, so Reset must call this before dhpdev_
    // changes.
    if (auto disable = host_.HookOf<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(dhpdev_);
}

BOOL PrintDevice::StartDoc(const std::u16string& documentName, DWORD jobId) {
    auto hook = host_.HookOf<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string name = documentName;
    // The hook takes a writable string, so it gets a copy; each document hook returns FALSE
    // (Escape 0) when the driver lacks it.
    return hook ? hook(surface_, name.data(), jobId) : FALSE;
}

BOOL PrintDevice::StartPage() {
    auto hook = host_.HookOf<PFN_DrvStartPage>(INDEX_DrvStartPage);
    return hook ? hook(surface_) : FALSE;
}

BOOL PrintDevice::SendPage() {
    auto hook = host_.HookOf<PFN_DrvSendPage>(INDEX_DrvSendPage);
    return hook ? hook(surface_) : FALSE;
}

BOOL PrintDevice::EndDoc(FLONG fl) {
    auto hook = host_.HookOf<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    return hook ? hook(surface_, fl) : FALSE;
}

ULONG PrintDevice::Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    auto hook = host_.HookOf<PFN_DrvEscape>(INDEX_DrvEscape);
    return hook ? hook(surface_, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

bool PrintDevice::Reset(const DEVMODEW* devmode) {
    if (!dhpdev_) return false;
    auto reset = host_.HookOf<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    auto disablePdev = host_.HookOf<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV);
    GDIINFO gdi{};
    DEVINFO devinfo{};
    // The new block is enabled into locals, so the device's GDIINFO and DEVINFO stay those of the
    // old block until the reset is accepted.
    DHPDEV fresh = EnablePdev(devmode, &gdi, &devinfo);
    if (!fresh) return false;
    // With no DrvResetPDEV hook the reset goes ahead without it; a refusal disables the new block
    // while keeping the driver's error across that call.
    if (reset && !reset(dhpdev_, fresh)) {
        DWORD error = GetLastError();
        if (disablePdev) disablePdev(fresh);
        SetLastError(error);
        return false;
    }
    // Read before DisableSurface clears hsurf_, to decide whether the new block gets a surface.
    bool hadSurface = hsurf_ != nullptr;
    DHPDEV old = dhpdev_;
    // The old block gives up its surface before the device handle moves on.
    DisableSurface();
    dhpdev_ = fresh;
    gdi_ = gdi;
    devinfo_ = devinfo;
    Register();
    if (auto complete = host_.HookOf<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)) complete(fresh, hdev_);
    // The old block is disabled only after the new one is complete, so the driver holds both while
    // DrvCompletePDEV runs.
    if (disablePdev) disablePdev(old);
    if (hadSurface) EnableSurface();
    return true;
}

void PrintDevice::Disable() {
    // Runs before the dhpdev_ check, so a device whose enable failed still frees its caches; a
    // second Disable does nothing further.
    ForgetRealizations();
    if (!dhpdev_) return;
    DisableSurface();
    if (auto disable = host_.HookOf<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(dhpdev_);
    dhpdev_ = nullptr;
    UnregisterDevice(hdev_);
}

std::unique_ptr<BrushObject> PrintDevice::MakeBrush(ULONG rgb) {
    // Only the low 24 bits count, so 0xFF123456 and 0x123456 make the same brush.
    rgb &= 0xFFFFFF;
    std::unique_ptr<BrushObject> brush;
    auto dither = host_.HookOf<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    LONG cx = devinfo_.cxDither, cy = devinfo_.cyDither;
    ULONG bpp = BitsPerPixel(devinfo_.iDitherFormat);
    ULONG answer = DCR_SOLID;
    std::vector<ULONG> buffer;
    size_t stride = 0;
    // DrvDitherColor is asked only with a hook, a block, a positive dither size and a known
    // format; otherwise the answer stays DCR_SOLID.
    if (dither && dhpdev_ && cx > 0 && cy > 0 && bpp) {
        // Rows are padded to 4 bytes: cx 5 at 1 bpp gives (5 + 31) / 32 * 4 = 4 bytes, cx 8 at 8
        // bpp gives 8. The buffer holds stride × cy bytes rounded up to whole ULONGs plus one
        // ULONG more, all zero.
        stride = ((size_t(cx) * bpp + 31) / 32) * 4;
        buffer.assign((stride * size_t(cy) + 3) / 4 + 1, 0);
        answer = dither(dhpdev_, DM_DEFAULT, rgb, buffer.data());
    }
    if (answer == DCR_DRIVER) {
        // Read the pattern as a bitmap of the dither format.
        SURFOBJ view{};
        view.sizlBitmap = SIZEL{cx, cy};
        view.pvScan0 = buffer.data();
        view.lDelta = LONG(stride);
        view.iBitmapFormat = devinfo_.iDitherFormat;
        std::vector<ULONG> pattern;
        for (LONG y = 0; y < cy; ++y)
            for (LONG x = 0; x < cx; ++x) pattern.push_back(GetPixel(&view, x, y));
        brush = std::make_unique<BrushObject>(cx, cy, std::move(pattern));
        brush->rgb = rgb;
    } else if (answer == DCR_HALFTONE) {
        // A solid index of 0xFFFFFFFF marks the brush as not solid, and it has no pattern either;
        // the colour stays in rgb.
        brush = std::make_unique<BrushObject>(0xFFFFFFFF, rgb);
    } else {
        const Palette* pal = LookupPalette(devinfo_.hpalDefault);
        // Without the device's default palette the nearest colour comes from the 1 bpp default
        // palette.
        Palette fallback = Palette::DefaultFor(BMF_1BPP);
        brush = std::make_unique<BrushObject>((pal ? *pal : fallback).FromRgb(rgb), rgb);
    }
    // A brush made before EnableSurface targets null, and BRUSHOBJ_pvGetRbrush realises only
    // brushes with a target.
    brush->target = surface_;
    // Every branch, the pattern one included, ends with this hatch value, which
    // BRUSHOBJ_pvGetRbrush hands to DrvRealizeBrush.
    brush->iHatch = RB_DITHERCOLOR | rgb;
    return brush;
}

namespace {

// Realisations kept at most; past it the oldest set is dropped whole.
constexpr size_t kKeptRealizations = 256;

}  // namespace

void PrintDevice::ForgetRealizations() {
    brushes_.clear();
    fonts_.clear();
}

BrushObject* PrintDevice::Brush(ULONG rgb) {
    rgb &= 0xFFFFFF;
    auto it = brushes_.find(rgb);
    if (it == brushes_.end()) {
        // At 256 entries the whole cache is cleared before the new brush goes in; a returned
        // pointer stays valid only until such a clear or ForgetRealizations.
        if (brushes_.size() >= kKeptRealizations) brushes_.clear();
        it = brushes_.emplace(rgb, MakeBrush(rgb)).first;
    }
    return it->second.get();
}

RealizedFont* PrintDevice::Font(const FontRequest& request, std::string* why) {
    // Only face, height, escapement, weight and italic form the key; requests differing in other
    // fields share one realisation.
    auto key = std::make_tuple(request.face, request.height, request.escapement, request.weight, request.italic);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    auto font = RealizeFontByName(*this, request, why);
    // A failed realisation is not cached, so the same request calls RealizeFontByName again next
    // time.
    if (!font) return nullptr;
    if (fonts_.size() >= kKeptRealizations) fonts_.clear();
    return fonts_.emplace(std::move(key), std::move(font)).first->second.get();
}

std::vector<IFIMETRICS*> PrintDevice::QueryFonts() {
    std::vector<IFIMETRICS*> faces;
    auto query = host_.HookOf<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    if (!query || !dhpdev_) return faces;
    // Faces are numbered from 1: entry i of the result is face i + 1, null when the driver has
    // none, and cFonts 0 gives an empty vector.
    for (ULONG face = 1; face <= devinfo_.cFonts; ++face) {
        ULONG_PTR id = 0;
        faces.push_back(query(dhpdev_, 0, face, &id));
    }
    return faces;
}

FD_GLYPHSET* PrintDevice::QueryGlyphSet(ULONG face) {
    auto query = host_.HookOf<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    if (!query || !dhpdev_) return nullptr;
    ULONG_PTR id = 0;
    return static_cast<FD_GLYPHSET*>(query(dhpdev_, 0, face, QFT_GLYPHSET, &id));
}

std::unique_ptr<FontObject> PrintDevice::RealizeFont(ULONG face, const XFORML& xform) {
    IFIMETRICS* ifi = nullptr;
    // Without the hook or a block the FONTOBJ is still made, with null metrics.
    if (auto query = host_.HookOf<PFN_DrvQueryFont>(INDEX_DrvQueryFont); query && dhpdev_) {
        ULONG_PTR id = 0;
        ifi = query(dhpdev_, 0, face, &id);
    }
    auto font = std::make_unique<FontObject>(face, ifi, xform);
    // Resolution comes from the current block's GDIINFO, replacing the zero the FontObject
    // constructor sets.
    font->sizLogResPpi = SIZE{LONG(gdi_.ulLogPixelsX), LONG(gdi_.ulLogPixelsY)};
    return font;
}

}  // namespace qx::engine
