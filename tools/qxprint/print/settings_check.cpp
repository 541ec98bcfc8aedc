// The settings checked before a job prints, with the driver's own table.
#include "tools/qxprint/print/settings_check.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "driver/common/setting_check.h"
#include "driver/common/settings.h"

namespace qxprint {
namespace {

// The member of the fault below the record that holds it: "Copies",
// "FreePaper.LabelWidth", "Papers[2].LabelWidth".
std::string RecordMember(const SettingFault& f) {
    switch (f.record) {
    case SettingRecord::Devmode:
        return f.member;
    case SettingRecord::FreePaper:
        return "FreePaper." + f.member;
    case SettingRecord::RegisteredPaper:
        return "Papers[" + std::to_string(f.paper) + "]." + f.member;
    }
    return f.member;
}

// Whether the members of a job file name a field of the fault.
bool Names(const nlohmann::json* members, const SettingFault& f) {
    if (members == nullptr || !members->is_object()) return false;
    const nlohmann::json* record = members;
    if (f.record == SettingRecord::FreePaper) {
        auto it = members->find("FreePaper");
        if (it == members->end()) return false;
        record = &*it;
    } else if (f.record == SettingRecord::RegisteredPaper) {
        auto it = members->find("Papers");
        if (it == members->end() || !it->is_array() || size_t(f.paper) >= it->size()) return false;
        record = &(*it)[size_t(f.paper)];
    }
    if (!record->is_object()) return false;
    return std::any_of(f.fields.begin(), f.fields.end(), [&](const std::string& field) { return record->contains(field); });
}

// The field of the fault the job asks for and the print takes; null when
// there is none. A registered paper's fields lie outside a job's devmode.
const NamedField* TakenField(const SettingFault& f, const PrintedSources& sources) {
    if (f.record == SettingRecord::RegisteredPaper) return nullptr;
    const std::string prefix = f.record == SettingRecord::FreePaper ? "FreePaper." : "";
    for (const std::string& field : f.fields)
        for (const NamedField& taken : sources.taken)
            if (taken.name == prefix + field) return &taken;
    return nullptr;
}

// The refusal of a fault a taken field makes, in `image`: named by the
// member at fault when the job asks for it (one of the sizes a sum adds
// included), else by the field that makes it (a paper's Unit under its
// restated sizes).
std::string JobFaultText(const SettingFault& f, const NamedField& changed, const DEVMODEIMAGE& image) {
    const std::string own = changed.name.substr(changed.name.rfind('.') + 1);
    for (size_t at = 0; at <= f.member.size();) {
        const size_t end = std::min(f.member.find(" + ", at), f.member.size());
        if (f.member.compare(at, end - at, own) == 0)
            return SettingFaultText("job.devmode." + RecordMember(f), f.value, f.valid);
        at = end + 3;
    }
    return "job.devmode." + changed.name + ": " + FieldValueText(changed, image) + " makes " +
           SettingFaultText(RecordMember(f), f.value, f.valid);
}

// Whether a job's devmode can set a field of the fault on the printer whose
// settings are `printed`: the driver's merge takes it from a job, as its own
// private field or from the public field that sets it. Asked of the merge
// itself, with a devmode of the printer's own private part whose public
// fields mark an orientation, a paper and copies it takes.
bool JobCanSet(const SettingFault& f, const DEVMODEIMAGE& printed) {
    if (f.record == SettingRecord::RegisteredPaper) return false;
    nlohmann::json named = nlohmann::json::object();
    for (const std::string& field : f.fields) named[field] = 0;
    if (f.record == SettingRecord::FreePaper) named = nlohmann::json{{"FreePaper", named}};
    DRVDEVMODE probe = printed.dev;
    probe.dm.dmSize = PUBLIC_DEVMODE_SIZE;
    probe.dm.dmDriverExtra = DRVEXTRA_SIZE;
    probe.dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    probe.dm.dmOrientation = DMORIENT_PORTRAIT;
    probe.dm.dmPaperSize = PAPERID_FREE;
    probe.dm.dmCopies = 1;
    auto work = std::make_unique<DEVMODEIMAGE>(printed);
    std::vector<MergeSkipped> left;
    MergeDevmodeReporting(work.get(), &probe.dm, nullptr, u"", &left);
    return std::ranges::any_of(NamedDevmodeFields(named), [&](const NamedField& field) {
        return std::none_of(left.begin(), left.end(), [&](const MergeSkipped& part) {
            const bool fromJob = part.why == MergeSkip::FromPublic || part.why == MergeSkip::PrintsAs;
            return !fromJob && part.offset <= field.offset &&
                   field.offset < uint32_t(part.offset) + part.size;
        });
    });
}

}  // namespace

std::string PaperRefusal(const DEVMODEIMAGE& image, SHORT paper, const std::string& member) {
    auto asked = std::make_unique<DEVMODEIMAGE>(image);
    asked->dev.ext.PaperID = paper;
    for (const SettingFault& f : FindSettingFaults(*asked, PaperCheck::Chosen))
        if (f.member == "PaperID") return SettingFaultText(member, f.value, f.valid);
    return {};
}

std::string CheckSettings(const DEVMODEIMAGE& image, FieldScope scope, const std::string& path,
                          const nlohmann::json* named) {
    for (const SettingFault& f :
         FindSettingFaults(image, scope == FieldScope::Image ? PaperCheck::All : PaperCheck::Chosen)) {
        if (named != nullptr && !Names(named, f)) continue;
        return SettingFaultText(path + "." + RecordMember(f), f.value, f.valid);
    }
    return {};
}

std::string CheckPrinted(const DEVMODEIMAGE& printed, const PrintedSources& sources, FaultsOf faults) {
    if (!sources.paperGone.empty()) return sources.paperGone;
    if (!sources.paperField.empty())
        if (std::string refusal = PaperRefusal(printed, sources.paper, "job.devmode." + sources.paperField);
            !refusal.empty())
            return refusal;
    const std::string& printer = sources.printer;
    const std::string preferences = "the printing preferences of " + printer;
    std::string stored;
    for (const SettingFault& f : FindSettingFaults(printed, PaperCheck::Chosen)) {
        if (f.keptWhenStored) continue;
        if (const NamedField* taken = TakenField(f, sources)) return JobFaultText(f, *taken, printed);
        if (faults == FaultsOf::Job || !stored.empty()) continue;
        if (f.record == SettingRecord::RegisteredPaper)
            stored = "registered paper " + std::to_string(f.paper) + " of " + printer + ": " +
                     SettingFaultText(f.member, f.value, f.valid) + "; edit the paper in " + preferences +
                     " (its paper page), or print on another paper";
        else if (sources.preferences)
            stored = preferences + ": " + SettingFaultText(RecordMember(f), f.value, f.valid) +
                     "; choose it again in the printing preferences" +
                     (JobCanSet(f, printed) ? ", or name it in the job file's job.devmode" : "");
        else
            stored = "the default devmode of " + printer + ": " + SettingFaultText(RecordMember(f), f.value, f.valid) +
                     "; set it with the job file's printer.devmode";
    }
    return stored;
}

}  // namespace qxprint
