// A job's devmode on the devmode the driver hands an application, judged by
// what it asks for.
#include "tools/qxprint/print/job_devmode.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/spooler/driver_module.h"
#include "platform/spooler/winspool.h"
#include "tools/qxprint/print/printer_setup.h"

namespace qxprint {
namespace {

// The devmode the driver hands an application for the printer: the
// printer's settings as the driver reads them, merged by its interface
// `configFile` (DrvDocumentProperties without a dialog) with the spooler's
// devmode (the user's printing preferences, else the printer's default
// devmode) only where that reading took it. So settings the driver does not
// recognise give the driver's defaults here as in a job without a devmode.
// Null with `why` (one line) when the interface gives none.
std::unique_ptr<DEVMODEIMAGE> ApplicationDevmode(HANDLE printer, const std::u16string& name,
                                                 const std::u16string& configFile, std::string* why) {
    auto image = std::make_unique<DEVMODEIMAGE>();
    const bool recognised = ReadPrinterSettings(image.get(), printer, name.c_str());
    DRVDEVMODE spooler = image->dev;
    HMODULE ui = qx::spooler::LoadPrinterDriverModule(name, configFile, why);
    if (!ui) return nullptr;
    using DocumentProperties = LONG(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
    auto* properties = qx::core::ProcAs<DocumentProperties>(GetProcAddress(ui, "DrvDocumentProperties"));
    if (!properties) {
        FreeLibrary(ui);
        *why = qx::spooler::DriverLoadFailure(name, configFile, ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    DRVDEVMODE merged;
    std::memset(&merged, 0, sizeof merged);
    std::u16string device = name;
    LONG answer = properties(nullptr, printer, device.data(), &merged.dm, recognised ? &spooler.dm : nullptr,
                             DM_COPY | (recognised ? DM_IN_BUFFER : 0));
    DWORD error = GetLastError();
    FreeLibrary(ui);
    if (answer < 1) {
        *why = QuotedPrinterName(name) + ": the driver's DrvDocumentProperties gave no devmode (answer " +
               std::to_string(answer) + ", error " + std::to_string(error) + ")";
        return nullptr;
    }
    if (IsValidDevmode(&merged.dm)) std::memcpy(&image->dev, &merged, sizeof merged);
    return image;
}

// The part of the merge's report a field lies in; null when it was taken.
const MergeSkipped* PartOf(const std::vector<MergeSkipped>& skipped, uint32_t offset) {
    for (const MergeSkipped& part : skipped)
        if (part.offset <= offset && offset < uint32_t(part.offset) + part.size) return &part;
    return nullptr;
}

// Where the printer's own values come from, as a note says it.
std::string KeptFrom(const PrintedSources& sources) {
    const std::string settings =
        (sources.preferences ? "the printing preferences of " : "the default devmode of ") + sources.printer;
    return sources.defaults ? "from the driver's defaults, which stand in for " + settings : "from " + settings;
}

// The note of a field asked for that the merge leaves otherwise: `outcome`
// says what becomes of it ("prints", "is stored").
std::string NotTakenNote(const std::string& field, const std::string& asked, const std::string& value,
                         const std::string& outcome, const std::string& why) {
    return "note: " + field + ": " + asked + " is not taken; " + value + " " + outcome + " (" + why + ")";
}

}  // namespace

StoredPublicFields MergeNamedPublicFields(const nlohmann::json& fields, DEVMODEIMAGE* image, const std::string& path,
                                          HANDLE printer, const std::u16string& name) {
    StoredPublicFields out;
    // The devmode merged: the public fields named over the refilled public
    // part, marked by their own bits, with no private part to read (every
    // private field is set already).
    auto named = std::make_unique<DEVMODEIMAGE>(*image);
    ApplyFields(fields, named.get(), FieldScope::PublicOnly, path);
    const std::vector<NamedField> devmodeFields = NamedDevmodeFields(fields);
    DWORD bits = 0;
    for (const NamedField& f : devmodeFields)
        if (f.offset < sizeof(DEVMODEW)) bits |= PublicFieldBit(f.offset);
    DEVMODEW& dm = named->dev.dm;
    dm.dmFields = fields.contains("dmFields") ? dm.dmFields & bits : bits;
    dm.dmDriverExtra = 0;
    std::vector<MergeSkipped> skipped;
    MergeDevmodeReporting(image, &dm, printer, name.c_str(), &skipped);

    // Each field named that is stored otherwise: a public one the merge
    // does not take, a private one a public field set.
    for (const NamedField& f : devmodeFields) {
        const MergeSkipped* part = PartOf(skipped, f.offset);
        // A paper the merge reads that the printer does not offer (one it
        // drops, or takes for the free paper) is refused, as PaperID is.
        if (f.name == "dmPaperSize" && (part == nullptr || part->why == MergeSkip::Kept)) {
            out.refusal = PaperRefusal(*image, dm.dmPaperSize, path + "." + f.name);
            if (!out.refusal.empty()) return out;
        }
        if (part == nullptr || !JobAsks(*part)) continue;
        const std::string asked = FieldValueText(f, *named), stored = FieldValueText(f, *image);
        if (asked != stored)
            out.notes.push_back(NotTakenNote(path + "." + f.name, asked, stored, "is stored",
                                             MergeSkipReason(*part, "the driver does not take that value")));
    }
    return out;
}

std::string JudgeJobDevmode(const Job& job, HANDLE handle, const std::u16string& configFile, JudgedDevmode* out) {
    const std::u16string& name = job.printerName;
    out->sources.printer = QuotedPrinterName(name);
    out->sources.preferences = HasPrintingPreferences(handle);
    out->printed = std::make_unique<DEVMODEIMAGE>();
    out->sources.defaults = !ReadPrinterSettings(out->printed.get(), handle, name.c_str());
    if (!job.jobDevmode) return {};
    std::string why;
    std::unique_ptr<DEVMODEIMAGE> base = ApplicationDevmode(handle, name, configFile, &why);
    if (!base) return why;
    // The job's fields over the base: the private ones, the public part
    // refilled from them as the driver does, then the public ones it names.
    out->job = std::make_unique<DEVMODEIMAGE>(*base);
    DEVMODEIMAGE& image = *out->job;
    ApplyFields(*job.jobDevmode, &image, FieldScope::Devmode, "job.devmode");
    FillPublicDevmode(&image, handle, name.c_str());
    ApplyFields(*job.jobDevmode, &image, FieldScope::PublicOnly, "job.devmode");

    const size_t size = size_t(image.dev.dm.dmSize) + image.dev.dm.dmDriverExtra;
    out->devmode.assign(std::max(size, sizeof(DRVDEVMODE)), 0);
    std::memcpy(out->devmode.data(), &image.dev, sizeof(DRVDEVMODE));
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(out->devmode.data());
    std::vector<MergeSkipped> skipped;
    MergeDevmodeReporting(out->printed.get(), devmode, handle, name.c_str(), &skipped);

    // What the job asks for: each field it names at another value than the
    // base, but for a part of the devmode that asks for nothing (its head,
    // a public field dmFields does not mark). A field that prints another
    // value has a note with the merge's reason; one the print holds as
    // asked is the job's.
    const std::string keptFrom = KeptFrom(out->sources);
    const bool namesPaperSize = job.jobDevmode->contains("dmPaperSize");
    for (NamedField& f : NamedDevmodeFields(*job.jobDevmode)) {
        const std::string asked = FieldValueText(f, image);
        if (asked == FieldValueText(f, *base)) continue;
        const MergeSkipped* part = PartOf(skipped, f.offset);
        if (part != nullptr && !JobAsks(*part)) continue;
        // The paper: the public dmPaperSize the driver chooses it by, else
        // the PaperID the public part is refilled from.
        // Only where the merge reads it: a paper past the devmode's sizes, as
        // one whose dmFields bit is clear, asks for nothing that is refused.
        const bool read = part == nullptr || part->why == MergeSkip::Kept;
        if (read && (f.name == "dmPaperSize" || (f.name == "PaperID" && !namesPaperSize))) {
            out->sources.paperField = f.name;
            out->sources.paper = f.name == "PaperID" ? image.dev.ext.PaperID : image.dev.dm.dmPaperSize;
        }
        const std::string prints = part != nullptr && part->printsOther ? std::to_string(part->prints)
                                                                         : FieldValueText(f, *out->printed);
        if (part != nullptr && prints != asked)
            out->notes.push_back(
                NotTakenNote("job.devmode." + f.name, asked, prints, "prints", MergeSkipReason(*part, keptFrom)));
        if (FieldValueText(f, *out->printed) == asked) out->sources.taken.push_back(std::move(f));
    }
    return {};
}

}  // namespace qxprint
