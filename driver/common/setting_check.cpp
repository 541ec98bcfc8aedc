// The settings checked against the driver's own tables and ranges, so that
// what is valid follows the driver.
#include "driver/common/setting_check.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "driver/common/devmode_values.h"
#include "driver/common/options.h"
#include "driver/common/paper_limits.h"
#include "driver/common/papers.h"
#include "driver/common/setting_ranges.h"
#include "driver/common/units.h"

namespace {

enum class Rule : uint8_t {
    Range,       // minimum to maximum
    Paper,       // the free paper or a registered one
    Options,     // a row of an option table
    OverlayKey,  // an overlay slot of the printer: 1 to OverlayMax
    HeadDensity,  // a head density the settings take
};

// One checked field of the devmode, or of PRINTEREXTRA (`printerField`).
struct SettingRule {
    std::string_view member;
    SHORT DRVEXTRA::*field = nullptr;
    Rule rule = Rule::Range;
    SHORT minimum = 0, maximum = 0;
    // Options: the table, which may follow a printer-wide field (`by`, whose
    // value ends the text of what the rows are: "the speeds of HeadDensity").
    // Range: what the values are, when they name choices ("none, ...").
    const OPTIONENTRY* (*table)(const PRINTEREXTRA&) = nullptr;
    std::string_view rows = {};
    SHORT PRINTEREXTRA::*by = nullptr;
    // The printer-wide field that decides what is valid ("HeadDensity").
    std::string_view byName = {};
    bool keptWhenStored = false;
    // A field printed only in one mode is checked only there: while the
    // devmode's `mode` field (named `modeName`) holds `modeValue`. In the
    // other modes it prints nothing, whatever it holds (saved settings hold
    // SaveKey 0 with no overlay).
    SHORT DRVEXTRA::*mode = nullptr;
    std::string_view modeName = {};
    SHORT modeValue = 0;
    SHORT PRINTEREXTRA::*printerField = nullptr;
};

// A field of PRINTEREXTRA.
constexpr SettingRule PrinterField(std::string_view member, SHORT PRINTEREXTRA::*field, Rule rule,
                                   std::string_view rows, SHORT minimum = 0, SHORT maximum = 0) {
    SettingRule r{member, nullptr, rule, minimum, maximum};
    r.rows = rows;
    r.printerField = field;
    return r;
}

// A field set by an edit of a page, in the range of that edit's up-down (an
// edit the range table lacks does not compile).
constexpr SettingRule Edit(std::string_view member, SHORT DRVEXTRA::*field, int control) {
    SHORT maximum = 0, minimum = 0;
    if (!FindSpinRange(control, &maximum, &minimum)) throw "the range table has no row for this edit";
    return SettingRule{member, field, Rule::Range, minimum, maximum};
}

constexpr SettingRule Options(std::string_view member, SHORT DRVEXTRA::*field,
                              const OPTIONENTRY* (*table)(const PRINTEREXTRA&), std::string_view rows,
                              SHORT PRINTEREXTRA::*by = nullptr, std::string_view byName = {},
                              bool keptWhenStored = false) {
    return SettingRule{member, field, Rule::Options, 0, 0, table, rows, by, byName, keptWhenStored};
}

// An overlay key, checked while Overlay holds the mode that prints it.
constexpr SettingRule OverlayKey(std::string_view member, SHORT DRVEXTRA::*field, OverlayUse mode) {
    SettingRule r{member, field, Rule::OverlayKey};
    r.rows = "the overlay slots of OverlayMax";
    r.byName = "OverlayMax";
    r.mode = &DRVEXTRA::Overlay;
    r.modeName = "Overlay";
    r.modeValue = mode;
    return r;
}

// The rows. Each field of the devmode and of PRINTEREXTRA that a command of
// the print stream carries has a row here or in the paper checks below
// (PaperKind, Thickness, Unit, the sizes and the printable area of a paper),
// or prints right whatever it holds:
// - Flip, ControlCut, EndCut, Cutting, LineByCommand, ColorText, and a
//   paper's Yoshi are switches: 0 is off, any other value on, and every
//   command that reads them asks only that.
// - Orient, Position and Overlay have rows although the commands take every
//   value somehow: the rotation command takes any Orient but 1 as
//   landscape, but only 2 sets the rotation back after the page, so another
//   value leaves the printer turned for what follows (the next page's text
//   comes before its rotation command); the paper page shows any
//   Position but 0 as placing from the label corner, while the transform
//   places any but 0 and 1 with no printable-area offset at all; the
//   extended page shows an Overlay above 2 as registering, which prints no
//   overlay command.
// - SaveComment is sent as its code page 932 form cut to 16 bytes (15 when
//   the 16th is a lead byte), control bytes as spaces: it names the stored
//   overlay and draws nothing on a label.
// - Mecha outside 0 to 4 prints as the continuous mechanism (no stop
//   offset, the plain issue mode, a cut command per page).
// - PrintMethod, SyncPrint, CompulsorySet, a paper's name and UserDef reach
//   no command; ColorAdjust and HTInfo only shade the raster.
// - HeadDensity, PaperNum, OverlayNum and OverlayMax have rows of the ranges
//   outside which the driver reads no stored settings at all (ReadDevmode
//   takes its defaults): settings asked for with such a value would print as
//   the defaults. OverlayNum reaches no command but counts here alike.
constexpr SettingRule kRules[] = {
    PrinterField("HeadDensity", &PRINTEREXTRA::HeadDensity, Rule::HeadDensity, "the head densities"),
    PrinterField("PaperNum", &PRINTEREXTRA::PaperNum, Rule::Range, "the registered papers", 0, MAX_PAPERS),
    PrinterField("OverlayNum", &PRINTEREXTRA::OverlayNum, Rule::Range, "the overlays read from the printer", 0,
                 MAX_OVERLAYS),
    PrinterField("OverlayMax", &PRINTEREXTRA::OverlayMax, Rule::Range, "the printer's overlay slots, 0 taken as 1",
                 0, MAX_OVERLAYS),
    {"Copies", &DRVEXTRA::Copies, Rule::Range, 1, MAX_COPIES},  // CopiesValidText
    {"PaperID", &DRVEXTRA::PaperID, Rule::Paper, 0, 0, nullptr, {}, nullptr, "PaperNum"},
    Options("PrintSpeed", &DRVEXTRA::PrintSpeed,
            [](const PRINTEREXTRA& p) { return GetSpeedTable(p.HeadDensity); }, "the speeds of HeadDensity",
            &PRINTEREXTRA::HeadDensity, "HeadDensity"),
    Options("SensorKind", &DRVEXTRA::SensorKind, [](const PRINTEREXTRA&) { return &SensorTable[0]; }, "the sensors"),
    Options("MoveMode", &DRVEXTRA::MoveMode, [](const PRINTEREXTRA& p) { return GetMoveModeTable(p.Mecha); },
            "the issue modes of Mecha", &PRINTEREXTRA::Mecha, "Mecha", true),
    {"Orient", &DRVEXTRA::Orient, Rule::Range, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE, nullptr,
     "portrait, landscape"},
    {"Position", &DRVEXTRA::Position, Rule::Range, POSITION_PRINTABLE_AREA, POSITION_LABEL, nullptr,
     "from the printable area, from the label corner"},
    {"Dither", &DRVEXTRA::Dither, Rule::Range, DITHER_MIN, DITHER_MAX, nullptr, "the halftone patterns"},
    Edit("CutNum", &DRVEXTRA::CutNum, EDIT_CUT_NUM),
    Edit("VerticalBase", &DRVEXTRA::VerticalBase, EDIT_VERTICAL_BASE),
    Edit("HorizonBase", &DRVEXTRA::HorizonBase, EDIT_HORIZON_BASE),
    Edit("CutOffset", &DRVEXTRA::CutOffset, EDIT_CUT_OFFSET),
    Edit("PeelOffset", &DRVEXTRA::PeelOffset, EDIT_PEEL_OFFSET),
    Edit("TearOffset", &DRVEXTRA::TearOffset, EDIT_TEAR_OFFSET),
    Edit("PitchOffset", &DRVEXTRA::PitchOffset, EDIT_PITCH_OFFSET),
    {"Overlay", &DRVEXTRA::Overlay, Rule::Range, OVERLAY_NONE, OVERLAY_REGISTER, nullptr,
     "none, call CallKey, register as SaveKey"},
    OverlayKey("SaveKey", &DRVEXTRA::SaveKey, OVERLAY_REGISTER),
    OverlayKey("CallKey", &DRVEXTRA::CallKey, OVERLAY_CALL),
};

// A size of a paper record and the pair of limits it is held to.
struct PaperSize {
    std::string_view member;
    SHORT PAPERINFO::*field;
    int minimumIndex;
};
constexpr PaperSize kPaperSizes[] = {
    {"LabelWidth", &PAPERINFO::LabelWidth, WIDTH_MIN},
    {"LabelHeight", &PAPERINFO::LabelHeight, LENGTH_MIN},
    {"GapSize", &PAPERINFO::GapSize, GAP_MIN},
    {"PrintableLeft", &PAPERINFO::PrintableLeft, LEFT_MIN},
    {"PrintableTop", &PAPERINFO::PrintableTop, TOP_MIN},
    {"PrintableWidth", &PAPERINFO::PrintableWidth, PWIDTH_MIN},
    {"PrintableHeight", &PAPERINFO::PrintableHeight, PHEIGHT_MIN},
};

constexpr const char* kUnitNames[] = {"0.1 mm", "0.001 inch", "dots"};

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

// The values of an option table's rows with what they are ("0 to 8 or 255
// (the speeds of HeadDensity 305)") when `value` is none of them; empty
// when it is one.
std::string TableRefusal(const OPTIONENTRY* table, int value, const std::string& rows) {
    std::vector<int> values;
    for (const OPTIONENTRY* row = table; row->Value != OPTION_END; ++row) {
        if (row->Value == value) return {};
        values.push_back(row->Value);
    }
    return ValuesText(std::move(values)) + " (" + rows + ")";
}

int RegisteredCount(const PRINTEREXTRA& prn) { return std::clamp<int>(prn.PaperNum, 0, MAX_PAPERS); }

// "1", "1 or 2", "1 to 32767", then what the values are when that is given.
std::string RangeText(int minimum, int maximum, std::string_view rows) {
    std::string text = std::to_string(minimum);
    if (maximum > minimum) text += (maximum == minimum + 1 ? " or " : " to ") + std::to_string(maximum);
    return rows.empty() ? text : text + " (" + std::string(rows) + ")";
}

// What the rule takes, as text, when `value` is not among it; empty when it is.
std::string Refusal(const SettingRule& r, const PRINTEREXTRA& prn, int value) {
    switch (r.rule) {
    case Rule::Range:
        if (value >= r.minimum && value <= r.maximum) return {};
        return RangeText(r.minimum, r.maximum, r.rows);
    case Rule::HeadDensity: {
        if (IsHeadDensityValue(value)) return {};
        std::vector<int> values(std::begin(OTHER_HEAD_DENSITIES), std::end(OTHER_HEAD_DENSITIES));
        for (const OPTIONENTRY* row = HeadDensityTable; row->Value != OPTION_END; ++row) values.push_back(row->Value);
        return ValuesText(std::move(values)) + " (" + std::string(r.rows) + ")";
    }
    case Rule::OverlayKey: {
        const int slots = OverlayMax(prn);
        if (value >= 1 && value <= slots) return {};
        return RangeText(1, slots, std::string(r.rows) + " " + std::to_string(slots));
    }
    case Rule::Paper: {
        const int registered = RegisteredCount(prn);
        if (value == PAPERID_FREE || (value >= PAPERID_BASE && value < PAPERID_BASE + registered)) return {};
        const std::string free = std::to_string(PAPERID_FREE) + " (the free paper)";
        if (registered == 0) return free + "; PaperNum 0 registers no paper";
        const std::string last = std::to_string(PAPERID_BASE + registered - 1);
        return free + " or " + (registered == 1 ? last : std::to_string(PAPERID_BASE) + " to " + last) +
               " (the registered papers of PaperNum " + std::to_string(registered) + ")";
    }
    case Rule::Options:
        return TableRefusal(r.table(prn), value, std::string(r.rows) + (r.by != nullptr ? " " + std::to_string(prn.*r.by) : ""));
    }
    return {};
}

// The range of a paper's length in dots of the head (`density` dots per
// inch) whose page dots at `resolution`, as the page reads them (rounded),
// lie within the page dots a paper of `low` to `high` (0.1 mm) is read as
// (truncated): at a head of the page's resolution, those page dots
// themselves.
std::pair<int64_t, int64_t> HeadDotRange(int64_t low, int64_t high, int64_t density, int64_t resolution) {
    const int64_t pageLow = TenthMmToDots(low, resolution), pageHigh = TenthMmToDots(high, resolution);
    auto page = [&](int64_t dots) { return DotsToDots(dots, density, resolution); };
    int64_t least = std::max<int64_t>(pageLow * density / resolution - 2, 0);
    while (page(least) < pageLow) ++least;
    int64_t most = pageHigh * density / resolution + 2;
    while (most > 0 && page(most) > pageHigh) --most;
    return {least, most};
}

// The faults of one paper record: its media kind and density level, its
// unit, each size within its limits, and the printable area inside the
// label. A paper in 0.1 mm or 0.001 inch is judged in 0.1 mm, as the page
// takes it. A paper in dots is judged in its own dots, as the page takes
// them: each range holds the dots whose page dots a paper in 0.1 mm within
// the limits may have, so a dots paper prints no wider or narrower than one
// in 0.1 mm may (at most 1248 page dots across the 104.0 mm head).
void CheckPaper(const PAPERINFO& stored, const DEVMODEIMAGE& image, const WORD* limits, SettingRecord record,
                int paper, std::vector<SettingFault>* faults) {
    auto add = [&](std::string member, std::vector<std::string> fields, std::string value, std::string valid) {
        SettingFault f;
        f.record = record;
        f.paper = paper;
        f.member = std::move(member);
        f.fields = std::move(fields);
        f.value = std::move(value);
        f.valid = std::move(valid);
        faults->push_back(std::move(f));
    };
    if (std::string valid = TableRefusal(DensityLetterTable, stored.PaperKind, "the media kinds"); !valid.empty())
        add("PaperKind", {"PaperKind"}, std::to_string(stored.PaperKind), std::move(valid));
    if (std::string valid = TableRefusal(DensityLevelTable, stored.Thickness, "the density levels"); !valid.empty())
        add("Thickness", {"Thickness"}, std::to_string(stored.Thickness), std::move(valid));
    if (stored.Unit < UNIT_MM || stored.Unit > UNIT_DOT) {
        add("Unit", {"Unit"}, std::to_string(stored.Unit), "0 (0.1 mm), 1 (0.001 inch) or 2 (dots)");
        return;  // its sizes have no length to check
    }
    PAPERINFO mm = stored;
    ConvertPaperToMM(&mm, &image);
    // A stored length, and its length in 0.1 mm where the record has another unit.
    auto length = [&](SHORT PAPERINFO::*field) {
        std::string text = std::to_string(stored.*field);
        if (stored.Unit != UNIT_MM)
            text += " (" + std::string(kUnitNames[stored.Unit]) + ", " + std::to_string(mm.*field) + " in 0.1 mm)";
        return text;
    };
    const bool dots = stored.Unit == UNIT_DOT;
    for (const PaperSize& s : kPaperSizes) {
        const int v = dots ? stored.*s.field : mm.*s.field;
        int low = limits[s.minimumIndex], high = limits[s.minimumIndex + 1];
        if (dots) {
            const auto [least, most] = HeadDotRange(low, high, PaperDotDensity(&image), GetResolutionX());
            low = static_cast<int>(least);
            high = static_cast<int>(most);
        }
        if (v < low || v > high)
            add(std::string(s.member), {std::string(s.member), "Unit"}, dots ? std::to_string(v) : length(s.field),
                std::to_string(low) + " to " + std::to_string(high) + " (" +
                    kUnitNames[dots ? UNIT_DOT : UNIT_MM] + ")");
    }
    // The printable area against the label in the record's own unit, as the
    // paper registration dialog takes it.
    for (const PRINTABLESIDE& side : PrintableSides) {
        if (PrintableSideFits(stored, side)) continue;
        const LONG end = PrintableEnd(stored, side);
        std::string value = std::to_string(end);
        if (stored.Unit != UNIT_MM)
            value += " (" + std::string(kUnitNames[stored.Unit]) + ", " +
                     std::to_string(LengthToMM(end, stored.Unit, image.prn.HeadDensity)) + " in 0.1 mm)";
        add(std::string(side.Edge) + " + " + side.Extent, {side.Edge, side.Extent, side.Size, "Unit"}, value,
            "at most " + std::string(side.Size) + " " + length(side.SizeField));
    }
}

// The limits a stored paper is held to: the paper registration dialog's,
// but for the least printable height. With the compatibility box (1178)
// off the dialog stores the label length less the gap as the printable
// height, whatever its own edit holds: down to the least length less the
// widest gap.
void CheckedPaperLimits(WORD* limits, const DEVMODEIMAGE& image) {
    ComputePaperLimits(limits, &image);
    limits[PHEIGHT_MIN] = static_cast<WORD>(limits[LENGTH_MIN] - limits[GAP_MAX]);
}

}  // namespace

std::vector<SettingFault> FindSettingFaults(const DEVMODEIMAGE& image, PaperCheck papers) {
    const DRVEXTRA& ext = image.dev.ext;
    const PRINTEREXTRA& prn = image.prn;
    std::vector<SettingFault> faults;
    for (const SettingRule& r : kRules) {
        if (r.mode != nullptr && ext.*r.mode != r.modeValue) continue;
        const int value = r.printerField != nullptr ? prn.*r.printerField : ext.*r.field;
        if (std::string valid = Refusal(r, prn, value); !valid.empty()) {
            SettingFault f;
            f.member = std::string(r.member);
            f.fields = {f.member};
            if (!r.byName.empty()) f.fields.emplace_back(r.byName);
            if (!r.modeName.empty()) f.fields.emplace_back(r.modeName);
            f.value = std::to_string(value);
            f.valid = std::move(valid);
            f.keptWhenStored = r.keptWhenStored;
            faults.push_back(std::move(f));
        }
    }
    WORD limits[PAPER_LIMIT_COUNT];
    CheckedPaperLimits(limits, image);
    CheckPaper(ext.FreePaper, image, limits, SettingRecord::FreePaper, -1, &faults);
    const int registered = RegisteredCount(prn);
    for (int i = 0; i < registered; ++i) {
        if (papers == PaperCheck::Chosen && ext.PaperID != PAPERID_BASE + i) continue;
        CheckPaper(prn.Papers[i], image, limits, SettingRecord::RegisteredPaper, i, &faults);
    }
    return faults;
}

std::string SettingRefusalText(const std::string& value, const std::string& valid) {
    return value + " is not one the driver offers; valid: " + valid;
}

std::string SettingFaultText(const std::string& member, const std::string& value, const std::string& valid) {
    return member + ": " + SettingRefusalText(value, valid);
}

std::string CopiesValidText() { return "1 to " + std::to_string(MAX_COPIES); }
