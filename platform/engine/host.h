// The print host: the graphics engine's side of a printer driver's life.
//
// PrintHost loads a driver module of the simulated machine through
// LoadLibraryW (so the module's DllMain sees process attach with its own
// module handle, and GetModuleFileNameW answers its Windows path), asks
// DrvQueryDriverInfo whether it is a user-mode driver, and enables it with
// DrvEnableDriver(ENGINE_VERSION, sizeof(DRVENABLEDATA)). Unloading calls
// DrvDisableDriver and frees the module (DllMain process detach).
//
// PrintDevice is one enabled device (one device context on a printer):
//   Enable: DrvEnablePDEV(devmode or null, no logical address, HS_DDI_MAX
//           pattern handles, sizeof GDIINFO, GDIINFO, sizeof DEVINFO,
//           DEVINFO, the engine's device handle, the printer name as device
//           name, the printer handle); the device is then registered with the
//           engine (device handle -> driver block, hook table, default
//           palette), and DrvCompletePDEV(driver block, device handle).
//   EnableSurface / DisableSurface: DrvEnableSurface / DrvDisableSurface.
//   StartDoc, StartPage, SendPage, EndDoc, Escape: the document hooks on the
//           device's surface.
//   Reset(devmode): DrvEnablePDEV for the new devmode, DrvResetPDEV(old, new),
//           DrvDisableSurface(old) when it had a surface, DrvCompletePDEV(new),
//           DrvDisablePDEV(old) and, when the old block had a surface,
//           DrvEnableSurface(new). The device handle stays the same.
//   Disable (and the destructor): DrvDisableSurface when a surface is
//           enabled, then DrvDisablePDEV.
//   Fonts: DrvQueryFont for faces 1 to DEVINFO.cFonts, DrvQueryFontTree
//           (QFT_GLYPHSET) for the glyph set, and FONTOBJs for the faces.
//
// The printer handle comes from the caller (OpenPrinterW of the spooler); the
// host does not open or close it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/textfont.h"

namespace qx::engine {

class PrintHost {
public:
    PrintHost() = default;
    ~PrintHost();
    PrintHost(const PrintHost&) = delete;
    PrintHost& operator=(const PrintHost&) = delete;

    // Loads and enables the driver at a Windows path of the simulated
    // machine. False with the last error set (the module is freed again):
    // the module's load error, ERROR_PROC_NOT_FOUND for a missing
    // DrvEnableDriver or DrvQueryDriverInfo, ERROR_BAD_EXE_FORMAT for a
    // driver that is not a user-mode one, or the driver's own error from
    // DrvEnableDriver.
    bool Load(const std::u16string& windowsPath);
    void Unload();
    bool Loaded() const { return module_ != nullptr; }

    HMODULE Module() const { return module_; }
    const DRVENABLEDATA& EnableData() const { return enableData_; }
    const std::vector<DRVFN>& Hooks() const { return hooks_; }
    PFN Hook(ULONG index) const { return FindHook(hooks_, index); }
    template <class F>
    F HookOf(ULONG index) const { return HookAs<F>(Hook(index)); }

    // Copies a host file into the simulated machine at a Windows path
    // (creating its folders), so that Load can find it there.
    static bool InstallModule(const std::filesystem::path& hostFile, const std::u16string& windowsPath);

private:
    HMODULE module_ = nullptr;
    DRVENABLEDATA enableData_{};
    std::vector<DRVFN> hooks_;
};

class PrintDevice {
public:
    // Enables a device on a printer; null (with the driver's last error) when
    // DrvEnablePDEV fails or the driver lacks a needed hook.
    static std::unique_ptr<PrintDevice> Enable(PrintHost& host, HANDLE hPrinter,
                                               const std::u16string& printerName,
                                               const DEVMODEW* devmode);
    ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    DHPDEV Dhpdev() const { return dhpdev_; }
    PrintHost& Host() const { return host_; }
    HDEV Hdev() const { return hdev_; }
    const GDIINFO& GdiInfo() const { return gdi_; }
    const DEVINFO& DevInfo() const { return devinfo_; }
    // The pattern handles as the driver left them.
    const HSURF* PatternHandles() const { return patterns_; }

    // DrvEnableSurface; the surface is locked for the document hooks.
    HSURF EnableSurface();
    void DisableSurface();
    HSURF SurfaceHandle() const { return hsurf_; }
    SURFOBJ* Surface() const { return surface_; }

    BOOL StartDoc(const std::u16string& documentName, DWORD jobId);
    BOOL StartPage();
    BOOL SendPage();
    BOOL EndDoc(FLONG fl = 0);
    ULONG Escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

    // Resets the device to a new devmode (see the file comment). False when
    // the new block cannot be enabled or DrvResetPDEV refuses; then the old
    // block stays in use.
    bool Reset(const DEVMODEW* devmode);
    // Disables the device (also done by the destructor).
    void Disable();

    // A brush of one RGB colour for this device's surface, made the way the
    // engine makes one for a device that dithers colours: DrvDitherColor
    // (DM_DEFAULT) answers DCR_DRIVER with a cxDither x cyDither pattern in
    // the DEVINFO's iDitherFormat (rows padded to 4 bytes), which becomes a
    // pattern brush; DCR_HALFTONE leaves the colour to the engine's
    // halftone; DCR_SOLID (or no hook) gives the nearest colour of the
    // device palette as a solid brush. The brush targets the device surface
    // (when enabled) so the driver can realise it (RB_DITHERCOLOR | RGB).
    std::unique_ptr<BrushObject> MakeBrush(ULONG rgb);

    // Realisations kept while the device's block and surface last, as the
    // engine keeps them for a device context: the brush of a colour (made
    // by MakeBrush, with the driver's realisation once it asked for one) and
    // the font of a request (RealizeFontByName), each made on first use. A
    // reset, a disabled surface or a disabled device drops them. Null (with
    // the reason for a font) when there is none.
    BrushObject* Brush(ULONG rgb);
    RealizedFont* Font(const FontRequest& request, std::string* why);

    // DrvQueryFont for faces 1 to DEVINFO.cFonts (null entries kept).
    std::vector<IFIMETRICS*> QueryFonts();
    // DrvQueryFontTree(QFT_GLYPHSET) of a face.
    FD_GLYPHSET* QueryGlyphSet(ULONG face = 1);
    // A FONTOBJ of a device face with its metrics (DrvQueryFont) and a
    // transform from font units to device pixels.
    std::unique_ptr<FontObject> RealizeFont(ULONG face, const XFORML& xform);

private:
    PrintDevice(PrintHost& host, HANDLE hPrinter, std::u16string printerName);
    void ForgetRealizations();
    DHPDEV EnablePdev(const DEVMODEW* devmode, GDIINFO* gdi, DEVINFO* devinfo);
    void Register();

    PrintHost& host_;
    HANDLE hPrinter_;
    std::u16string printerName_;
    HDEV hdev_ = nullptr;
    DHPDEV dhpdev_ = nullptr;
    GDIINFO gdi_{};
    DEVINFO devinfo_{};
    HSURF patterns_[HS_DDI_MAX] = {};
    HSURF hsurf_ = nullptr;
    SURFOBJ* surface_ = nullptr;
    std::map<ULONG, std::unique_ptr<BrushObject>> brushes_;
    std::map<std::tuple<std::u16string, LONG, LONG, LONG, bool>, std::unique_ptr<RealizedFont>> fonts_;
};

}  // namespace qx::engine
