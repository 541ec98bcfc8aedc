// Running a job through the driver on a simulated machine.
#include "tools/qxprint/print/printjob.h"

#include "tools/qxprint/print/drawops_run.h"
#include "tools/qxprint/print/job_devmode.h"
#include "tools/qxprint/print/printer_devmode.h"
#include "tools/qxprint/print/printer_setup.h"
#include "tools/qxprint/print/settings_check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "driver/common/options.h"
#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/engine/engine.h"
#include "platform/engine/host.h"
#include "platform/host/newmachine.h"
#include "platform/sim/osversion.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/driver_module.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"

namespace qxprint {
namespace {

using namespace qx::engine;

// Escapes the job's operations use.
constexpr ULONG kSetCopyCount = 17;
constexpr ULONG kPassThrough = 19;

// The stretching hook with a raster operation as the engine calls it.
using PFN_StretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += (c < 0x80) ? char(c) : '?';
    return out;
}

// Holds the machine for the run: one chosen by root, or a temporary one. A
// root folder that did not exist or held other files gets its note once the
// machine is made there.
class Machine {
public:
    Machine(const std::optional<std::filesystem::path>& root, qx::host::RootHolds holds,
            const std::function<void(const std::string&)>& note) {
        if (root) {
            const std::string line = qx::host::NewMachineNote(*root, holds);
            fixed_ = std::make_unique<qx::sim::SimSystem>(*root);
            fixed_->MakeCurrent();
            if (!line.empty() && note) note(line);
        } else {
            temp_ = std::make_unique<qx::sim::TempSimSystem>();
            // No other program opens the run's own machine, removed at its end:
            // its registry need not be written to the disk at every change.
            qx::sim::KeepRegistryInMemory();
        }
    }
    qx::sim::SimSystem& System() { return fixed_ ? *fixed_ : **temp_; }

private:
    std::unique_ptr<qx::sim::SimSystem> fixed_;
    std::unique_ptr<qx::sim::TempSimSystem> temp_;
};

struct PrinterHandle {
    HANDLE h = nullptr;
    ~PrinterHandle() {
        if (h) ClosePrinter(h);
    }
};


// The decoded images of a job: each read when the first page that draws it
// prints, shared by every operation that names it, and freed after the last
// page that needs it.
class ImageStore {
public:
    explicit ImageStore(const std::vector<ImageFile>& files) : files_(files), bitmaps_(files.size()) {}

    // The image's bitmap, or null with the reason.
    Bitmap* Get(size_t index, std::string* error) {
        if (!bitmaps_[index]) {
            PnmImage image;
            if (!ReadPnmFile(files_[index].path, kMaxFileBytes, &image, error)) return nullptr;
            bitmaps_[index] = std::move(image.bitmap);
        }
        return bitmaps_[index].get();
    }

    const std::filesystem::path& Path(size_t index) const { return files_[index].path; }

    void EndPage(size_t page) {
        for (size_t i = 0; i < files_.size(); ++i)
            if (files_[i].lastPage <= page) bitmaps_[i].reset();
    }

private:
    const std::vector<ImageFile>& files_;
    std::vector<std::unique_ptr<Bitmap>> bitmaps_;
};

class JobRunner {
public:
    JobRunner(PrintHost& host, PrintDevice& device, const Job& job, RunResult& result)
        : host_(host), device_(device), result_(result), images_(job.images) {
        const GDIINFO& gdi = device.GdiInfo();
        SURFOBJ* so = device.Surface();
        LONG cx = gdi.ulHorzRes ? LONG(gdi.ulHorzRes) : so->sizlBitmap.cx;
        LONG cy = gdi.ulVertRes ? LONG(gdi.ulVertRes) : so->sizlBitmap.cy;
        page_ = RECTL{0, 0, cx, cy};
        target_.page = page_;
    }

    DrawTarget& Target() { return target_; }

    void Check(BOOL ok, const std::string& what) { qxprint::Check(target_, ok, what); }

    void EndPage(size_t page) { images_.EndPage(page); }

    void Run(const Op& op, size_t page, size_t index) {
        const std::string where = "pages[" + std::to_string(page) + "][" + std::to_string(index) + "] (" +
                                  std::string(kOpNames[op.index()]) + ")";
        if (auto* f = std::get_if<FillOp>(&op)) Fill(*f, where);
        else if (auto* im = std::get_if<ImageOp>(&op)) Image(*im, where);
        else if (auto* c = std::get_if<CopiesOp>(&op)) Copies(*c, where);
        else if (auto* p = std::get_if<PassthroughOp>(&op)) Passthrough(*p, where);
        else if (auto* l = std::get_if<LineOp>(&op)) RunLine(Target(), *l, where);
        else if (auto* pa = std::get_if<PathOp>(&op)) RunPath(Target(), *pa, where);
        else if (auto* t = std::get_if<TextOp>(&op)) RunText(Target(), *t, where);
        else if (auto* b = std::get_if<BarcodeOp>(&op)) RunBarcode(Target(), *b, where);
    }

private:
    void Fill(const FillOp& f, const std::string& where) {
        auto blt = host_.HookOf<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
        std::unique_ptr<ClipObject> clip;
        if (!blt || !MakeClip(f.rect, f.clip, page_, &clip)) return;
        auto brush = device_.MakeBrush(f.rgb);
        RECTL rect = f.rect;
        POINTL origin{0, 0};
        Check(blt(device_.Surface(), nullptr, nullptr, clip.get(), nullptr, &rect, nullptr, nullptr, brush.get(),
                  &origin, ROP4_PATCOPY),
              where + ": DrvBitBlt");
    }

    void Image(const ImageOp& im, const std::string& where) {
        std::unique_ptr<ClipObject> clip;
        if (!MakeClip(im.rect, im.clip, page_, &clip)) return;
        std::string error;
        Bitmap* bitmap = images_.Get(im.image, &error);
        if (!bitmap) {
            if (result_.error.empty()) result_.error = where + ": " + ImageFault(images_.Path(im.image), error);
            return;
        }
        SURFOBJ* dst = device_.Surface();
        XlateObject xlate(SurfacePalette(bitmap->Obj()), SurfacePalette(dst));
        RECTL rect = im.rect;
        LONG w = bitmap->Obj()->sizlBitmap.cx, h = bitmap->Obj()->sizlBitmap.cy;
        if (rect.right - rect.left == w && rect.bottom - rect.top == h) {
            auto blt = host_.HookOf<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
            POINTL src{0, 0};
            if (blt)
                Check(blt(dst, bitmap->Obj(), nullptr, clip.get(), &xlate, &rect, &src, nullptr, nullptr, nullptr, im.rop),
                      where + ": DrvBitBlt");
            return;
        }
        COLORADJUSTMENT ca = DefaultDcColorAdjustment();
        POINTL htOrigin{0, 0};
        RECTL srcRect{0, 0, w, h};
        if (im.rop == ROP4_SRCCOPY) {
            auto stretch = host_.HookOf<PFN_StretchBlt>(INDEX_DrvStretchBlt);
            if (stretch)
                Check(stretch(dst, bitmap->Obj(), nullptr, clip.get(), &xlate, &ca, &htOrigin, &rect, &srcRect, nullptr,
                              im.mode),
                      where + ": DrvStretchBlt");
        } else {
            auto stretch = host_.HookOf<PFN_StretchBltROP>(INDEX_DrvStretchBltROP);
            if (stretch)
                Check(stretch(dst, bitmap->Obj(), nullptr, clip.get(), &xlate, &ca, &htOrigin, &rect, &srcRect, nullptr,
                              im.mode, nullptr, im.rop),
                      where + ": DrvStretchBltROP");
        }
    }

    void Copies(const CopiesOp& c, const std::string& where) {
        DWORD in = c.n, out = 0;
        if (device_.Escape(kSetCopyCount, sizeof in, &in, sizeof out, &out) == 0 && result_.error.empty())
            result_.error = where + ": DrvEscape SETCOPYCOUNT answered 0";
    }

    void Passthrough(const PassthroughOp& p, const std::string& where) {
        std::vector<BYTE> in(2 + p.bytes.size());
        in[0] = BYTE(p.bytes.size());
        in[1] = BYTE(p.bytes.size() >> 8);
        std::copy(p.bytes.begin(), p.bytes.end(), in.begin() + 2);
        if (device_.Escape(kPassThrough, ULONG(in.size()), in.data(), 0, nullptr) == 0 && result_.error.empty())
            result_.error = where + ": DrvEscape PASSTHROUGH answered 0";
    }

    PrintHost& host_;
    PrintDevice& device_;
    RunResult& result_;
    ImageStore images_;
    RECTL page_{};
    DrawTarget target_{host_, device_, RECTL{}, result_.error, {}};
};

// The printer's own default devmode (level 8) in place of the one level 2
// answers, which is a user's printing preferences where they are stored;
// taken only when it is a whole devmode of the driver, else (none stored, as
// after the driver installer) the driver's defaults.
void UsePrinterDefault(DEVMODEIMAGE* image, HANDLE printer, const std::u16string& name) {
    DWORD needed = 0;
    GetPrinterW(printer, 8, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    PRINTER_INFO_8W record{};
    if (needed >= sizeof(PRINTER_INFO_8W) && GetPrinterW(printer, 8, info.data(), needed, &needed))
        std::memcpy(&record, info.data(), sizeof record);
    if (record.pDevMode && size_t{record.pDevMode->dmSize} + record.pDevMode->dmDriverExtra == sizeof(DRVDEVMODE)) {
        DRVDEVMODE own;
        std::memcpy(&own, record.pDevMode, sizeof own);
        if (IsValidDevmode(&own.dm)) {
            image->dev = own;
            return;
        }
    }
    auto defaults = std::make_unique<DEVMODEIMAGE>();
    SetDefaultDevmode(defaults.get(), printer, name.c_str());
    image->dev = defaults->dev;
    image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
}

RunResult SetupFailure(std::string why) {
    RunResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

std::unique_ptr<DEVMODEIMAGE> BuildImage(const nlohmann::json& fields, FieldScope scope, const std::string& path,
                                         HANDLE printer, const std::u16string& name, SettingsBase base,
                                         StoredPublicFields* merged) {
    auto image = std::make_unique<DEVMODEIMAGE>();
    std::memset(image.get(), 0, sizeof(DEVMODEIMAGE));
    if (base != SettingsBase::Defaults) {
        // The stored settings, or the driver's defaults where they are not valid.
        ReadDevmode(image.get(), printer, name.c_str());
        if (base == SettingsBase::Printer) UsePrinterDefault(image.get(), printer, name);
    } else {
        SetDefaultDevmode(image.get(), printer, name.c_str());
        image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
    }
    ApplyFields(fields, image.get(), scope, path);
    FillPublicDevmode(image.get(), printer, name.c_str());
    StoredPublicFields stored = MergeNamedPublicFields(fields, image.get(), path, printer, name);
    if (merged) *merged = std::move(stored);
    return image;
}

std::unique_ptr<DEVMODEIMAGE> BuildImage(const std::shared_ptr<const nlohmann::json>& fields, FieldScope scope,
                                         const std::string& path, HANDLE printer, const std::u16string& name,
                                         SettingsBase base, StoredPublicFields* merged) {
    return BuildImage(fields ? *fields : nlohmann::json::object(), scope, path, printer, name, base, merged);
}

std::filesystem::path DefaultDriverFile() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : self.parent_path()) / "QXDRV.so";
}

std::filesystem::path InterfaceFileBeside(const std::filesystem::path& driverFile) {
    return driverFile.parent_path() / kConfigFileName;
}

RunResult RunJob(const Job& job, const RunOptions& options) {
    // A folder that holds no machine gets one only when the job adds its
    // printer: looked at before anything is made there.
    const qx::host::RootHolds holds = options.root ? qx::host::LookAtRoot(*options.root) : qx::host::RootHolds::Machine;
    if (options.root)
        if (std::string why = NoMachineRefusal(job, *options.root, holds); !why.empty()) return SetupFailure(why);
    std::optional<Machine> machine;
    try {
        machine.emplace(options.root, holds, options.note);
    } catch (const qx::sim::SetupError& e) {
        return SetupFailure(e.what());
    }
    qx::sim::SimSystem& sys = machine->System();
    // A printer of the job's name already on the machine prints as it
    // stands: its driver, port, stored settings and data, with only what the
    // job sets changed. One it lacks is refused before anything of the
    // machine changes, unless the job adds it; then it is made with the
    // built driver.
    PrinterPlan plan = PrinterPlan::Use;
    if (std::string why = PlanPrinter(job, &plan); !why.empty()) return SetupFailure(why);

    if (job.os) {
        qx::sim::OsVersion v;
        v.major = job.os->major;
        v.minor = job.os->minor;
        v.productType = job.os->server ? VER_NT_SERVER : VER_NT_WORKSTATION;
        v.suiteMask = job.os->server ? 0 : VER_SUITE_SINGLEUSERTS;
        qx::sim::SetOsVersion(sys, v);
    }

    bool made = false;
    if (plan == PrinterPlan::Make) {
        std::string why =
            MakePrinter(job.printerName, options.driverFile, InterfaceFileBeside(options.driverFile), &made);
        if (!why.empty()) return SetupFailure(why);
    }
    // The rest of the machine's set-up is one batch of registry changes,
    // saved once.
    qx::sim::RegistryBatch setup;

    PrinterHandle handle;
    std::u16string name = job.printerName;
    if (std::string why = OpenJobPrinter(job, PRINTER_ALL_ACCESS, &handle.h); !why.empty()) return SetupFailure(why);
    std::optional<qx::spooler::DriverModules> modules = qx::spooler::PrinterDriverModules(handle.h);
    if (!modules || modules->driverPath.empty())
        return SetupFailure("the printer " + Narrow(name) + " has no driver the machine can name (error " +
                            std::to_string(GetLastError()) + ")");
    const std::u16string driverPath = modules->driverPath;

    // The printer's default devmode, "Private DevMode" and data: a new
    // printer's from the driver's defaults, an installed one's as stored,
    // each with the job's fields. They are saved only once what the job will
    // print with is held to what the driver offers: a refused job keeps
    // none of them.
    JudgedDevmode judged;
    std::vector<std::string> memberNotes;  // said once the members are saved
    std::string preferencesNote;
    auto storeAndCheck = [&]() -> std::string {
        if (std::string why = StorePrinterMembers(job, handle.h, made, &memberNotes); !why.empty()) return why;
        // The job's devmode on the one the printer's driver hands an
        // application, and what the driver will print with, whatever its
        // source: the printer's stored settings with that devmode merged in.
        if (std::string why = JudgeJobDevmode(job, handle.h, modules->configFile, &judged); !why.empty()) return why;
        if (!made && options.note) preferencesNote = PreferencesSetInstead(job, handle.h, judged.named);
        return CheckPrinted(*judged.printed, judged.sources);
    };
    if (std::string why = SaveTogether(setup, storeAndCheck); !why.empty()) return SetupFailure(why);
    if (options.note)
        for (const std::string& line : memberNotes) options.note(line);
    if (!preferencesNote.empty()) options.note(preferencesNote);
    if (options.note)
        for (const std::string& line : judged.notes) options.note(line);
    std::vector<BYTE>& jobDevmode = judged.devmode;

    // The spooler's job, numbered up to the id the job file asks for.
    std::u16string document = job.document;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W doc{document.data(), nullptr, datatype.data()};
    DWORD spoolerId = StartDocPrinterW(handle.h, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!spoolerId) return SetupFailure("cannot start a spooler job (error " + std::to_string(GetLastError()) + ")");
    DWORD jobId = job.jobId.value_or(spoolerId);
    for (DWORD id = spoolerId; id < jobId;) {
        qx::spooler::JobSetup extra;
        extra.printerName = name;
        extra.document = document;
        id = qx::spooler::AddTestJob(extra);
        if (!id) break;
    }
    qx::spooler::ClearPrinterOutput(name);
    // The sink is the caller's: it is taken off again however the run ends.
    struct SinkGuard {
        std::u16string printer;
        ~SinkGuard() { qx::spooler::SetOutputSink(printer, nullptr); }
    } sinkGuard{name};
    qx::spooler::SetOutputSink(name, options.sink);
    if (options.beforePrinting) options.beforePrinting(name);

    RunResult result;
    {
        PrintHost host;
        if (!host.Load(driverPath)) {
            DWORD error = GetLastError();
            EndDocPrinter(handle.h);
            return SetupFailure(qx::spooler::DriverLoadFailure(name, driverPath, error));
        }
        auto device = PrintDevice::Enable(host, handle.h, name,
                                          jobDevmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(jobDevmode.data()));
        if (!device) {
            EndDocPrinter(handle.h);
            return SetupFailure("DrvEnablePDEV failed (error " + std::to_string(GetLastError()) + ")");
        }
        if (!device->EnableSurface()) {
            DWORD error = GetLastError();
            device->Disable();
            EndDocPrinter(handle.h);
            return SetupFailure("DrvEnableSurface failed (error " + std::to_string(error) + ")");
        }
        result.printed = true;
        JobRunner runner(host, *device, job, result);
        runner.Target().fileFonts = FileNameFonts(handle.h);
        runner.Check(device->StartDoc(document, jobId), "DrvStartDoc");
        for (size_t p = 0; p < job.pages.size(); ++p) {
            std::string page = "page " + std::to_string(p + 1) + ": ";
            runner.Check(device->StartPage(), page + "DrvStartPage");
            for (size_t i = 0; i < job.pages[p].size(); ++i) runner.Run(job.pages[p][i], p, i);
            runner.Check(device->SendPage(), page + "DrvSendPage");
            runner.EndPage(p);
        }
        runner.Check(device->EndDoc(0), "DrvEndDoc");
        device->Disable();
    }
    EndDocPrinter(handle.h);

    qx::spooler::Output out = qx::spooler::PrinterOutput(name);
    result.bytes = std::move(out.bytes);
    result.callSizes = std::move(out.callSizes);
    return result;
}

}  // namespace qxprint
