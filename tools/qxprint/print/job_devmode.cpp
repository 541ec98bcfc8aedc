// A job's devmode on the devmode the driver hands an application, judged by
// what it changes.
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

// The devmode the driver hands an application for the printer: what the
// spooler gives (the user's printing preferences, else the printer's default
// devmode) merged into the printer's settings by its interface `configFile`
// (DrvDocumentProperties without a dialog). Preferences the driver does not
// recognise (another size, cut short) give no devmode of the driver: then
// the printer's settings as the driver reads them. Null with `why` (one
// line) when the interface gives none.
std::unique_ptr<DEVMODEIMAGE> ApplicationDevmode(HANDLE printer, const std::u16string& name,
                                                 const std::u16string& configFile, std::string* why) {
    DRVDEVMODE spooler;
    const bool given = GetPrinterInfo(printer, name.c_str(), &spooler, sizeof spooler, PRNINFO_DEVMODE) != FALSE;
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
    LONG answer = properties(nullptr, printer, device.data(), &merged.dm, given ? &spooler.dm : nullptr,
                             DM_COPY | (given ? DM_IN_BUFFER : 0));
    DWORD error = GetLastError();
    FreeLibrary(ui);
    if (answer < 1) {
        *why = QuotedPrinterName(name) + ": the driver's DrvDocumentProperties gave no devmode (answer " +
               std::to_string(answer) +
               ", error " + std::to_string(error) + ")";
        return nullptr;
    }
    auto image = std::make_unique<DEVMODEIMAGE>();
    ReadDevmode(image.get(), printer, name.c_str());
    if (IsValidDevmode(&merged.dm)) std::memcpy(&image->dev, &merged, sizeof merged);
    return image;
}

// The public fields the driver reads from a job's devmode (each where
// dmFields marks it); it sets the private Copies, Orient and PaperID from
// them.
struct PublicSetting {
    const char* field;
    const char* sets;
};
constexpr PublicSetting kReadPublicFields[] = {
    {"dmCopies", "Copies"}, {"dmOrientation", "Orient"}, {"dmPaperSize", "PaperID"}};

// The printer's settings with CompulsorySet clear, and the print they make
// with the job's devmode.
struct Uncompelled {
    std::unique_ptr<DEVMODEIMAGE> settings;
    std::unique_ptr<DEVMODEIMAGE> print;
};

// Why the print holds another value of the changed `field` than the job's.
std::string NotTakenBecause(const NamedField& field, const JudgedDevmode& judged, const DEVMODEIMAGE& base,
                            const Uncompelled& uncompelled) {
    const PrintedSources& sources = judged.sources;
    const std::string printerSource = (sources.preferences ? "from the printing preferences of "
                                                           : "from the default devmode of ") +
                                      sources.printer;
    if (field.offset < PUBLIC_DEVMODE_SIZE) {
        const bool read = std::any_of(std::begin(kReadPublicFields), std::end(kReadPublicFields),
                                      [&](const PublicSetting& s) { return field.name == s.field; });
        return read ? printerSource : "the driver never reads " + field.name;
    }
    const std::string asked = FieldValueText(field, *judged.job);
    // A private field the driver would take were the printer's settings
    // not compulsory.
    if (judged.printed->dev.ext.CompulsorySet != 0 && FieldValueText(field, *uncompelled.print) == asked &&
        FieldValueText(field, *uncompelled.settings) != asked)
        return "the printer's settings are compulsory";
    // A private field set from the job's public one, which prints another
    // value than the base's.
    for (const PublicSetting& s : kReadPublicFields)
        if (field.name == s.sets && FieldValueText(field, *judged.printed) != FieldValueText(field, base))
            return "the driver sets it from " + std::string(s.field);
    return printerSource;
}

}  // namespace

std::string JudgeJobDevmode(const Job& job, HANDLE handle, const std::u16string& configFile, JudgedDevmode* out) {
    const std::u16string& name = job.printerName;
    out->sources.printer = QuotedPrinterName(name);
    out->sources.preferences = HasPrintingPreferences(handle);
    out->printed = std::make_unique<DEVMODEIMAGE>();
    if (!job.jobDevmode) {
        LoadDevmode(out->printed.get(), nullptr, handle, name.c_str());
        return {};
    }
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
    // The fields the job asks for: those it names at another value than the
    // base's. dmFields only chooses the public fields the driver reads; one
    // it then leaves shows in that field.
    out->sources.jobDevmode = out->job.get();
    for (NamedField& f : NamedDevmodeFields(*job.jobDevmode))
        if (f.name != "dmFields" && FieldValueText(f, image) != FieldValueText(f, *base))
            out->sources.changed.push_back(std::move(f));
    if (std::string refusal = CheckJobChanges(image, out->sources); !refusal.empty()) return refusal;

    const size_t size = size_t(image.dev.dm.dmSize) + image.dev.dm.dmDriverExtra;
    out->devmode.assign(std::max(size, sizeof(DRVDEVMODE)), 0);
    std::memcpy(out->devmode.data(), &image.dev, sizeof(DRVDEVMODE));
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(out->devmode.data());
    LoadDevmode(out->printed.get(), devmode, handle, name.c_str());
    // The printer's settings were they not compulsory, and the print they
    // would make.
    Uncompelled uncompelled{std::make_unique<DEVMODEIMAGE>(), nullptr};
    ReadDevmode(uncompelled.settings.get(), handle, name.c_str());
    uncompelled.settings->dev.ext.CompulsorySet = 0;
    uncompelled.print = std::make_unique<DEVMODEIMAGE>(*uncompelled.settings);
    MergeDevmode(uncompelled.print.get(), devmode, handle, name.c_str());

    for (const NamedField& f : out->sources.changed) {
        if (TakenFromJob(f, *out->printed, out->sources)) continue;
        // Copies below 1 print one copy, as the driver takes them.
        if (f.name == "dmCopies" && image.dev.dm.dmCopies < 1 && out->printed->dev.ext.Copies == 1) continue;
        out->notes.push_back("note: job.devmode." + f.name + ": " + FieldValueText(f, image) + " is not taken; " +
                             FieldValueText(f, *out->printed) + " prints (" +
                             NotTakenBecause(f, *out, *base, uncompelled) + ")");
    }
    return {};
}

}  // namespace qxprint
