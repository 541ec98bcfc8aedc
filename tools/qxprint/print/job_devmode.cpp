// A job's devmode on the devmode the driver hands an application, judged by
// what it asks for.
#include "tools/qxprint/print/job_devmode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "driver/common/papers.h"
#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "driver/common/textconv.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/spooler/driver_module.h"
#include "platform/spooler/winspool.h"
#include "tools/qxprint/job/devmode_hex.h"
#include "tools/qxprint/print/merge_notes.h"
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

// Where the printer's own values come from, as a note says it.
std::string KeptFrom(const PrintedSources& sources) {
    const std::string settings =
        (sources.preferences ? "the printing preferences of " : "the default devmode of ") + sources.printer;
    return sources.defaults ? "from the driver's defaults, which stand in for " + settings : "from " + settings;
}

// The paper's name as one line shows it, in double quotes.
std::string QuotedName(const WCHAR* text, size_t chars) {
    return nlohmann::json(qx::core::ToUtf8(std::u16string(text, BoundedLength(text, chars))))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The refusal of a job's devmode made for a registered paper the printer no
// longer has: its marked dmPaperSize, taken by the merge, names a
// registered paper now, while its dmFormName (read whether marked or not)
// is no paper of the printer's (a name as the driver gives it, its first
// 31 characters, or the free paper's) and its sizes are not those of the
// paper that number names. A paper renamed but not resized still prints.
// Empty when it is not refused.
std::string GonePaperRefusal(const DEVMODEW& dm, const DEVMODEIMAGE& printed, const std::vector<MergeSkipped>& skipped) {
    constexpr size_t kFormEnd = offsetof(DEVMODEW, dmFormName) + sizeof(dm.dmFormName);
    if (dm.dmSize < kFormEnd || PartOf(skipped, offsetof(DEVMODEW, dmPaperSize)) != nullptr) return {};
    const int index = GetPaperIndex(&printed, dm.dmPaperSize);
    if (!IsRegisteredPaperIndex(&printed, index)) return {};
    int width = 0, length = 0;
    GetPaperSize(&printed, index, &width, &length);
    if (dm.dmPaperLength == length && dm.dmPaperWidth == width) return {};
    WCHAR form[CCHFORMNAME + 1] = {};
    std::memcpy(form, dm.dmFormName, sizeof dm.dmFormName);
    // Every registered paper and, past them, the free paper.
    for (int i = 0; i <= printed.prn.PaperNum; ++i) {
        WCHAR paper[PAPERNAME_READ_CHARS + 1];
        GetPaperName(&printed, i, paper);
        if (std::u16string_view(form) == std::u16string_view(paper)) return {};
    }
    return "job.devmode.dmPaperSize: " + std::to_string(dm.dmPaperSize) + " is " +
           QuotedName(printed.prn.Papers[index].PaperName, PAPERNAME_CHARS) + " now; this devmode was made for " +
           QuotedName(form, CCHFORMNAME) + " (its dmFormName), which the printer no longer has; choose the paper again";
}

}  // namespace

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
    // A devmode given whole names each field it holds at another value than
    // the base.
    out->named = job.jobDevmodeBytes.empty() ? *job.jobDevmode
                                             : FieldsChangedFrom(job.jobDevmodeBytes, *base, "job.devmode");
    const nlohmann::json& named = out->named;
    // The job's fields over the base: the private ones, the public part
    // refilled from them as the driver does, then the public ones it names.
    out->job = std::make_unique<DEVMODEIMAGE>(*base);
    DEVMODEIMAGE& image = *out->job;
    ApplyFields(named, &image, FieldScope::Devmode, "job.devmode");
    FillPublicDevmode(&image, handle, name.c_str());
    ApplyFields(named, &image, FieldScope::PublicOnly, "job.devmode");

    const size_t size = size_t(image.dev.dm.dmSize) + image.dev.dm.dmDriverExtra;
    out->devmode.assign(std::max(size, sizeof(DRVDEVMODE)), 0);
    std::memcpy(out->devmode.data(), &image.dev, sizeof(DRVDEVMODE));
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(out->devmode.data());
    std::vector<MergeSkipped> skipped;
    MergeDevmodeReporting(out->printed.get(), devmode, handle, name.c_str(), &skipped);
    out->sources.paperGone = GonePaperRefusal(image.dev.dm, *out->printed, skipped);

    // What the job asks for: each field it names at another value than the
    // base, but for a part of the devmode that asks for nothing (its head,
    // a public field dmFields does not mark). A field that prints another
    // value has a note with the merge's reason; one the print holds as
    // asked is the job's.
    const std::string keptFrom = KeptFrom(out->sources);
    const bool namesPaperSize = named.contains("dmPaperSize");
    // The merge sets PaperID from dmPaperSize alone: with that unmarked, a
    // PaperID is not read, whatever it names.
    const MergeSkipped* paperSize = PartOf(skipped, offsetof(DEVMODEW, dmPaperSize));
    const bool paperSizeUnmarked = paperSize != nullptr && paperSize->why == MergeSkip::Unmarked;
    for (NamedField& f : NamedDevmodeFields(named)) {
        const std::string asked = FieldValueText(f, image);
        if (asked == FieldValueText(f, *base)) continue;
        const MergeSkipped* part = PartOf(skipped, f.offset);
        if (part != nullptr && !JobAsks(*part)) continue;
        const bool paperIdUnread = f.name == "PaperID" && paperSizeUnmarked;
        // The paper: the public dmPaperSize the driver chooses it by, else
        // the PaperID the public part is refilled from.
        // Only where the merge reads it: a paper past the devmode's sizes, as
        // one whose dmFields bit is clear, asks for nothing that is refused.
        const bool read = !paperIdUnread && (part == nullptr || part->why == MergeSkip::Kept);
        if (read && (f.name == "dmPaperSize" || (f.name == "PaperID" && !namesPaperSize))) {
            out->sources.paperField = f.name;
            out->sources.paper = f.name == "PaperID" ? image.dev.ext.PaperID : image.dev.dm.dmPaperSize;
        }
        const std::string prints = part != nullptr && part->printsOther ? std::to_string(part->prints)
                                                                         : FieldValueText(f, *out->printed);
        const std::string reason = paperIdUnread ? "dmFields does not mark dmPaperSize, from which the driver sets PaperID"
                                                 : part != nullptr ? MergeSkipReason(*part, keptFrom)
                                                                   : std::string();
        if (part != nullptr && prints != asked)
            out->notes.push_back(NotTakenNote("job.devmode." + f.name, asked, prints, "prints", reason));
        if (FieldValueText(f, *out->printed) == asked) out->sources.taken.push_back(std::move(f));
    }
    return {};
}

}  // namespace qxprint
