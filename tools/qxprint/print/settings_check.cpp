// The settings checked before a job prints, each against the driver's own
// table or range, so that what is valid here follows the driver.
#include "tools/qxprint/print/settings_check.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "driver/common/options.h"
#include "driver/common/setting_ranges.h"

namespace qxprint {
namespace {

enum class Rule : uint8_t {
    Range,    // minimum to maximum
    Paper,    // the free paper or a registered one
    Options,  // a row of an option table
};

// One checked setting: a field of the devmode, or (`paperField`) of each
// paper record.
struct SettingRule {
    std::string_view member;
    SHORT DRVEXTRA::*field = nullptr;
    SHORT PAPERINFO::*paperField = nullptr;
    Rule rule = Rule::Range;
    SHORT minimum = 0, maximum = 0;
    // Options: the table, which may follow a printer-wide field (`by`, whose
    // value ends the text of what the rows are: "the speeds of HeadDensity").
    const OPTIONENTRY* (*table)(const PRINTEREXTRA&) = nullptr;
    std::string_view rows = {};
    SHORT PRINTEREXTRA::*by = nullptr;
};

// A field set by an edit of a page, in the range of that edit's up-down (an
// edit the range table lacks does not compile).
constexpr SettingRule Edit(std::string_view member, SHORT DRVEXTRA::*field, int control) {
    SHORT maximum = 0, minimum = 0;
    if (!FindSpinRange(control, &maximum, &minimum)) throw "the range table has no row for this edit";
    return SettingRule{member, field, nullptr, Rule::Range, minimum, maximum};
}

constexpr SettingRule Options(std::string_view member, SHORT DRVEXTRA::*field,
                              const OPTIONENTRY* (*table)(const PRINTEREXTRA&), std::string_view rows,
                              SHORT PRINTEREXTRA::*by = nullptr) {
    return SettingRule{member, field, nullptr, Rule::Options, 0, 0, table, rows, by};
}

constexpr SettingRule kRules[] = {
    {"Copies", &DRVEXTRA::Copies, nullptr, Rule::Range, 1, MAX_COPIES},
    {"PaperID", &DRVEXTRA::PaperID, nullptr, Rule::Paper},
    Options("PrintSpeed", &DRVEXTRA::PrintSpeed,
            [](const PRINTEREXTRA& p) { return GetSpeedTable(p.HeadDensity); }, "the speeds of HeadDensity",
            &PRINTEREXTRA::HeadDensity),
    Options("SensorKind", &DRVEXTRA::SensorKind, [](const PRINTEREXTRA&) { return &SensorTable[0]; }, "the sensors"),
    Options("MoveMode", &DRVEXTRA::MoveMode, [](const PRINTEREXTRA& p) { return GetMoveModeTable(p.Mecha); },
            "the issue modes of Mecha", &PRINTEREXTRA::Mecha),
    Edit("CutNum", &DRVEXTRA::CutNum, EDIT_CUT_NUM),
    Edit("VerticalBase", &DRVEXTRA::VerticalBase, EDIT_VERTICAL_BASE),
    Edit("HorizonBase", &DRVEXTRA::HorizonBase, EDIT_HORIZON_BASE),
    Edit("CutOffset", &DRVEXTRA::CutOffset, EDIT_CUT_OFFSET),
    Edit("PeelOffset", &DRVEXTRA::PeelOffset, EDIT_PEEL_OFFSET),
    Edit("TearOffset", &DRVEXTRA::TearOffset, EDIT_TEAR_OFFSET),
    Edit("PitchOffset", &DRVEXTRA::PitchOffset, EDIT_PITCH_OFFSET),
    {"Thickness", nullptr, &PAPERINFO::Thickness, Rule::Options, 0, 0,
     [](const PRINTEREXTRA&) { return &DensityLevelTable[0]; }, "the density levels"},
};

// "a", "a, b" or "a to b" for each run of consecutive values, the last one
// joined by "or": "0 to 8 or 255".
std::string ValuesText(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<std::string> runs;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1) ++j;
        const std::string first = std::to_string(values[i]), last = std::to_string(values[j]);
        runs.push_back(j == i ? first : j == i + 1 ? first + ", " + last : first + " to " + last);
        i = j + 1;
    }
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i)
        text += (i == 0 ? "" : i + 1 == runs.size() ? " or " : ", ") + runs[i];
    return text;
}

// What the rule takes, as text, when `value` is not among it; empty when it is.
std::string Refusal(const SettingRule& r, const PRINTEREXTRA& prn, int value) {
    switch (r.rule) {
    case Rule::Range:
        if (value >= r.minimum && value <= r.maximum) return {};
        return std::to_string(r.minimum) + " to " + std::to_string(r.maximum);
    case Rule::Paper: {
        const int registered = std::clamp<int>(prn.PaperNum, 0, MAX_PAPERS);
        if (value == PAPERID_FREE || (value >= PAPERID_BASE && value < PAPERID_BASE + registered)) return {};
        const std::string free = std::to_string(PAPERID_FREE) + " (the free paper)";
        if (registered == 0) return free + "; PaperNum 0 registers no paper";
        const std::string last = std::to_string(PAPERID_BASE + registered - 1);
        return free + " or " + (registered == 1 ? last : std::to_string(PAPERID_BASE) + " to " + last) +
               " (the registered papers of PaperNum " + std::to_string(registered) + ")";
    }
    case Rule::Options: {
        std::vector<int> values;
        for (const OPTIONENTRY* row = r.table(prn); row->Value != OPTION_END; ++row) {
            if (row->Value == value) return {};
            values.push_back(row->Value);
        }
        const std::string by = r.by != nullptr ? " " + std::to_string(prn.*r.by) : "";
        return ValuesText(std::move(values)) + " (" + std::string(r.rows) + by + ")";
    }
    }
    return {};
}

std::string Fault(const std::string& member, int value, const std::string& valid) {
    return member + ": " + std::to_string(value) + " is not one the driver offers; valid: " + valid;
}

}  // namespace

std::string CheckSettings(const DEVMODEIMAGE& image, FieldScope scope, const std::string& path) {
    const DRVEXTRA& ext = image.dev.ext;
    const PRINTEREXTRA& prn = image.prn;
    for (const SettingRule& r : kRules) {
        if (r.field != nullptr) {
            if (std::string valid = Refusal(r, prn, ext.*r.field); !valid.empty())
                return Fault(path + "." + std::string(r.member), ext.*r.field, valid);
            continue;
        }
        // A paper field: of the free paper, and of the registered papers
        // where the printer's settings are checked.
        auto check = [&](const PAPERINFO& paper, const std::string& record) {
            std::string valid = Refusal(r, prn, paper.*r.paperField);
            return valid.empty() ? valid : Fault(record + "." + std::string(r.member), paper.*r.paperField, valid);
        };
        if (std::string fault = check(ext.FreePaper, path + ".FreePaper"); !fault.empty()) return fault;
        if (scope != FieldScope::Image) continue;
        const int registered = std::clamp<int>(prn.PaperNum, 0, MAX_PAPERS);
        for (int i = 0; i < registered; ++i)
            if (std::string fault = check(prn.Papers[i], path + ".Papers[" + std::to_string(i) + "]"); !fault.empty())
                return fault;
    }
    return {};
}

}  // namespace qxprint
