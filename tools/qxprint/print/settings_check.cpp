// The settings checked before a job prints, with the driver's own table.
#include "tools/qxprint/print/settings_check.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "driver/common/setting_check.h"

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

// Where a setting of the printer a job cannot change is set: the job file's
// printer.devmode, or the user's printing preferences that print in its
// place.
std::string SettingsHome(const PrintedSources& sources) {
    return sources.preferences ? "the printing preferences of " + sources.printer : "printer.devmode";
}

// The paper number the job asks for, named by the field that sets it: its
// public dmPaperSize, which the driver takes over PaperID, else PaperID. It
// is judged as asked, so a number the driver would drop and print another
// paper for is refused as well as one it would take.
std::string JobPaperRefusal(const DEVMODEIMAGE& printed, const PrintedSources& sources) {
    if (sources.job == nullptr || sources.jobDevmode == nullptr || !sources.job->is_object()) return {};
    const bool publicField = sources.job->contains("dmPaperSize");
    if (!publicField && !sources.job->contains("PaperID")) return {};
    auto asked = std::make_unique<DEVMODEIMAGE>(printed);
    asked->dev.ext.PaperID = publicField ? sources.jobDevmode->dev.dm.dmPaperSize : sources.jobDevmode->dev.ext.PaperID;
    for (const SettingFault& f : FindSettingFaults(*asked, PaperCheck::Chosen))
        if (f.member == "PaperID")
            return SettingFaultText(std::string("job.devmode.") + (publicField ? "dmPaperSize" : "PaperID"), f.value,
                                    f.valid);
    return {};
}

}  // namespace

std::string CheckJobTaken(const DEVMODEIMAGE& printed, const PrintedSources& sources) {
    if (sources.job == nullptr || sources.jobDevmode == nullptr) return {};
    if (std::string refusal = JobPaperRefusal(printed, sources); !refusal.empty()) return refusal;
    const DEVMODEIMAGE& job = *sources.jobDevmode;
    for (const NamedField& f : NamedDevmodeFields(*sources.job)) {
        // The driver reads dmFields only to choose the public fields it
        // takes; one it then leaves shows in that field.
        if (f.name == "dmFields") continue;
        const std::string asked = FieldValueText(f, job), prints = FieldValueText(f, printed);
        if (asked == prints) continue;
        // Copies below 1 print one copy, as the driver takes them.
        if (f.name == "dmCopies" && job.dev.dm.dmCopies < 1 && printed.dev.ext.Copies == 1) continue;
        const std::string refused = "job.devmode." + f.name + ": " + asked + " is not taken from a job's devmode";
        // The job's own public paper number, taken over PaperID, chose the
        // paper: the job names two papers, and the printer's settings are
        // not where either is mended.
        if (f.name == "PaperID" && sources.job->contains("dmPaperSize"))
            return refused + " (its dmPaperSize " + prints + " chooses the paper); name one of the two";
        return refused + " (the print keeps " + prints + "); set it in " + SettingsHome(sources);
    }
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

std::string CheckPrinted(const DEVMODEIMAGE& printed, const PrintedSources& sources) {
    if (std::string refusal = CheckJobTaken(printed, sources); !refusal.empty()) return refusal;
    const std::string& printer = sources.printer;
    const std::string preferences = "the printing preferences of " + printer;
    // The job devmode's private fields reach the print unless the printer's
    // settings are compulsory; its copies and paper always do.
    const bool jobMerged = printed.dev.ext.CompulsorySet == 0;
    for (const SettingFault& f : FindSettingFaults(printed, PaperCheck::Chosen)) {
        const bool publicField = f.member == "Copies" || f.member == "PaperID";
        if (Names(sources.job, f) && (jobMerged || publicField))
            return SettingFaultText("job.devmode." + RecordMember(f), f.value, f.valid);
        if (f.keptWhenStored) continue;
        if (f.record == SettingRecord::RegisteredPaper)
            return "registered paper " + std::to_string(f.paper) + " of " + printer + ": " +
                   SettingFaultText(f.member, f.value, f.valid) + "; edit the paper in " + preferences +
                   " (its paper page), or print on another paper";
        if (sources.preferences)
            return preferences + ": " + SettingFaultText(RecordMember(f), f.value, f.valid) +
                   "; choose it again in the printing preferences, or name it in the job file's job.devmode";
        return "the default devmode of " + printer + ": " + SettingFaultText(RecordMember(f), f.value, f.valid) +
               "; set it with the job file's printer.devmode";
    }
    return {};
}

}  // namespace qxprint
