// Field tables of the settings records and the data-driven assignment of a
// job file's values to them.
#include "tools/qxprint/job/fields.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jsonread.h"
#include "driver/common/record_fields.h"
#include "driver/common/storedtext.h"
#include "driver/common/textconv.h"
#include "platform/core/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>

namespace qxprint {
namespace {

using K = FieldKind;

// Offsets inside DEVMODEIMAGE.
constexpr uint32_t kDm = offsetof(DEVMODEIMAGE, dev) + offsetof(DRVDEVMODE, dm);
// Every offset counts from the start of DEVMODEIMAGE. An offset at or past kPublicEnd (220) lies
// past DEVMODEW. One at or past kDevmodeEnd (508) is outside the job's devmode, in the
// printer-wide part.
constexpr uint32_t kExt = offsetof(DEVMODEIMAGE, dev) + offsetof(DRVDEVMODE, ext);
constexpr uint32_t kPrn = offsetof(DEVMODEIMAGE, prn);
constexpr uint32_t kPublicEnd = kDm + sizeof(DEVMODEW);
constexpr uint32_t kDevmodeEnd = sizeof(DRVDEVMODE);

// Each macro makes a FieldDesc named by the member name exactly as written, e.g. "dmCopies" or
// "FreePaper", at its absolute offset. The optional arguments are the count, the nested record and
// the text rule; ##__VA_ARGS__ drops the comma when none are given.
#define QX_DM(f, kind, ...) FieldDesc{#f, kDm + uint32_t(offsetof(DEVMODEW, f)), kind, ##__VA_ARGS__}
#define QX_EXT(f, kind, ...) FieldDesc{#f, kExt + uint32_t(offsetof(DRVEXTRA, f)), kind, ##__VA_ARGS__}
#define QX_PRN(f, kind, ...) FieldDesc{#f, kPrn + uint32_t(offsetof(PRINTEREXTRA, f)), kind, ##__VA_ARGS__}
#define QX_AT(type, f, kind, ...) FieldDesc{#f, uint32_t(offsetof(type, f)), kind, ##__VA_ARGS__}

// A stored record's named fields as fields of a job file; its texts are
// taken by a dialog, held to `rule`.
template <size_t N>
constexpr std::array<FieldDesc, N> FieldsOf(const RECORDFIELD (&fields)[N], const STOREDTEXTRULE* rule) {
    // Every field that is not text becomes I16. Text fields carry their character count and
    // `rule`; the others carry no rule.
    std::array<FieldDesc, N> out{};
    for (size_t i = 0; i < N; ++i) {
        const bool text = fields[i].Kind == RecordFieldKind::Text;
        out[i] = FieldDesc{fields[i].Name, uint32_t(fields[i].Offset), text ? K::Text : K::I16,
                           uint32_t(fields[i].Chars), nullptr, text ? rule : nullptr};
    }
    return out;
}

constexpr auto kPaperFields = FieldsOf(PaperFields, &PAPERNAME_TEXT);
constexpr RecordDesc kPaper{"PAPERINFO", sizeof(PAPERINFO), kPaperFields};

// Of these, the first eight are read as unsigned and the last four as signed.
constexpr FieldDesc kColorAdjustFields[] = {
    QX_AT(COLORADJUSTMENT, caSize, K::U16),
    QX_AT(COLORADJUSTMENT, caFlags, K::U16),
    QX_AT(COLORADJUSTMENT, caIlluminantIndex, K::U16),
    QX_AT(COLORADJUSTMENT, caRedGamma, K::U16),
    QX_AT(COLORADJUSTMENT, caGreenGamma, K::U16),
    QX_AT(COLORADJUSTMENT, caBlueGamma, K::U16),
    QX_AT(COLORADJUSTMENT, caReferenceBlack, K::U16),
    QX_AT(COLORADJUSTMENT, caReferenceWhite, K::U16),
    QX_AT(COLORADJUSTMENT, caContrast, K::I16),
    QX_AT(COLORADJUSTMENT, caBrightness, K::I16),
    QX_AT(COLORADJUSTMENT, caColorfulness, K::I16),
    QX_AT(COLORADJUSTMENT, caRedGreenTint, K::I16),
};
constexpr RecordDesc kColorAdjust{"COLORADJUSTMENT", sizeof(COLORADJUSTMENT), kColorAdjustFields};

constexpr FieldDesc kOverlayFields[] = {
    QX_AT(OVERLAYINFO, Key, K::I16),
    QX_AT(OVERLAYINFO, Comment, K::Text, SAVECOMMENT_CHARS, nullptr, &COMMENT_TEXT),
};
constexpr RecordDesc kOverlay{"OVERLAYINFO", sizeof(OVERLAYINFO), kOverlayFields};

constexpr FieldDesc kChromaFields[] = {
    QX_AT(CIECHROMA, x, K::I32),
    QX_AT(CIECHROMA, y, K::I32),
    QX_AT(CIECHROMA, Y, K::I32),
};
constexpr RecordDesc kChroma{"CIECHROMA", sizeof(CIECHROMA), kChromaFields};

// A count of 0 marks a single nested record rather than an array of them.
constexpr FieldDesc kColorInfoFields[] = {
    QX_AT(COLORINFO, Red, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, Green, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, Blue, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, Cyan, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, Magenta, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, Yellow, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, AlignmentWhite, K::Record, 0, &kChroma),
    QX_AT(COLORINFO, RedGamma, K::I32),
    QX_AT(COLORINFO, GreenGamma, K::I32),
    QX_AT(COLORINFO, BlueGamma, K::I32),
    QX_AT(COLORINFO, MagentaInCyanDye, K::I32),
    QX_AT(COLORINFO, YellowInCyanDye, K::I32),
    QX_AT(COLORINFO, CyanInMagentaDye, K::I32),
    QX_AT(COLORINFO, YellowInMagentaDye, K::I32),
    QX_AT(COLORINFO, CyanInYellowDye, K::I32),
    QX_AT(COLORINFO, MagentaInYellowDye, K::I32),
};
constexpr RecordDesc kColorInfo{"COLORINFO", sizeof(COLORINFO), kColorInfoFields};

constexpr FieldDesc kHtInfoFields[] = {
    QX_AT(DEVHTINFO, HTFlags, K::U32),
    QX_AT(DEVHTINFO, HTPatternSize, K::U32),
    QX_AT(DEVHTINFO, DevPelsDPI, K::U32),
    QX_AT(DEVHTINFO, ColorInfo, K::Record, 0, &kColorInfo),
};
constexpr RecordDesc kHtInfo{"DEVHTINFO", sizeof(DEVHTINFO), kHtInfoFields};

// FindField returns the first exact match, so a name repeated in this table would hide its later
// entry. The order also sets the order of the suggestions FieldChoices lists.
constexpr FieldDesc kImageFields[] = {
    // DEVMODEW
    QX_DM(dmDeviceName, K::Text, CCHDEVICENAME),
    QX_DM(dmSpecVersion, K::U16),
    QX_DM(dmDriverVersion, K::U16),
    QX_DM(dmSize, K::U16),
    QX_DM(dmDriverExtra, K::U16),
    QX_DM(dmFields, K::U32),
    QX_DM(dmOrientation, K::I16),
    QX_DM(dmPaperSize, K::I16),
    QX_DM(dmPaperLength, K::I16),
    QX_DM(dmPaperWidth, K::I16),
    QX_DM(dmScale, K::I16),
    QX_DM(dmCopies, K::I16),
    QX_DM(dmDefaultSource, K::I16),
    QX_DM(dmPrintQuality, K::I16),
    QX_DM(dmColor, K::I16),
    QX_DM(dmDuplex, K::I16),
    QX_DM(dmYResolution, K::I16),
    QX_DM(dmTTOption, K::I16),
    QX_DM(dmCollate, K::I16),
    QX_DM(dmFormName, K::Text, CCHFORMNAME),
    QX_DM(dmLogPixels, K::U16),
    QX_DM(dmBitsPerPel, K::U32),
    QX_DM(dmPelsWidth, K::U32),
    QX_DM(dmPelsHeight, K::U32),
    QX_DM(dmDisplayFlags, K::U32),
    QX_DM(dmNup, K::U32),
    QX_DM(dmDisplayFrequency, K::U32),
    QX_DM(dmICMMethod, K::U32),
    QX_DM(dmICMIntent, K::U32),
    QX_DM(dmMediaType, K::U32),
    QX_DM(dmDitherType, K::U32),
    QX_DM(dmReserved1, K::U32),
    QX_DM(dmReserved2, K::U32),
    QX_DM(dmPanningWidth, K::U32),
    QX_DM(dmPanningHeight, K::U32),
    // DRVEXTRA
    QX_EXT(PaperID, K::I16),
    QX_EXT(FreePaper, K::Record, 0, &kPaper),
    QX_EXT(Copies, K::I16),
    QX_EXT(VerticalBase, K::I16),
    QX_EXT(HorizonBase, K::I16),
    QX_EXT(Orient, K::I16),
    QX_EXT(Flip, K::I16),
    QX_EXT(CutOffset, K::I16),
    QX_EXT(PeelOffset, K::I16),
    QX_EXT(TearOffset, K::I16),
    QX_EXT(PitchOffset, K::I16),
    QX_EXT(ControlCut, K::I16),
    QX_EXT(EndCut, K::I16),
    QX_EXT(CutNum, K::I16),
    QX_EXT(Cutting, K::I16),
    QX_EXT(Overlay, K::I16),
    QX_EXT(SaveKey, K::I16),
    QX_EXT(SaveComment, K::Text, SAVECOMMENT_CHARS, nullptr, &COMMENT_TEXT),
    QX_EXT(CallKey, K::I16),
    QX_EXT(PrintMethod, K::I16),
    QX_EXT(PrintSpeed, K::I16),
    QX_EXT(SensorKind, K::I16),
    QX_EXT(MoveMode, K::I16),
    QX_EXT(Dither, K::I16),
    QX_EXT(ColorText, K::I16),
    QX_EXT(ColorAdjust, K::Record, 0, &kColorAdjust),
    QX_EXT(LineByCommand, K::I16),
    QX_EXT(SyncPrint, K::I16),
    QX_EXT(Position, K::I16),
    QX_EXT(CompulsorySet, K::I16),
    QX_EXT(Signature, K::U32),
    // PRINTEREXTRA
    QX_PRN(PaperNum, K::I16),
    QX_PRN(Papers, K::Record, MAX_PAPERS, &kPaper),
    QX_PRN(HeadDensity, K::I16),
    QX_PRN(Mecha, K::I16),
    QX_PRN(OverlayNum, K::I16),
    QX_PRN(OverlayMax, K::I16),
    QX_PRN(Overlays, K::Record, MAX_OVERLAYS, &kOverlay),
    QX_PRN(HTInfo, K::Record, 0, &kHtInfo),
};
constexpr RecordDesc kImage{"DEVMODEIMAGE", sizeof(DEVMODEIMAGE), kImageFields};

#undef QX_DM
#undef QX_EXT
#undef QX_PRN
#undef QX_AT

// Bytes a field occupies.
constexpr uint32_t FieldSize(const FieldDesc& f) {
    // A text field takes 2 bytes per character. A record field takes one record when its count is
    // 0, otherwise count records; Papers, for example, takes MAX_PAPERS x sizeof(PAPERINFO).
    switch (f.kind) {
    case K::I16: case K::U16: return 2;
    case K::I32: case K::U32: return 4;
    case K::Text: return 2 * f.count;
    case K::Record: return f.record->size * (f.count ? f.count : 1);
    }
    return 0;
}

// Every field lies inside its record.
constexpr bool FieldsFit(const RecordDesc& r) {
    // Recurses into nested records, checking each against its own size. Run through static_assert,
    // a wrong offset, count or kind in any table stops the build.
    for (const FieldDesc& f : r.fields) {
        if (f.offset + FieldSize(f) > r.size) return false;
        if (f.kind == K::Record && !FieldsFit(*f.record)) return false;
    }
    return true;
}
static_assert(FieldsFit(kImage));
// Pins the two bounds that ApplyField and the devmode readers test offsets against.
static_assert(kPublicEnd == 220 && kDevmodeEnd == 508);

// nlohmann's is_number_integer rejects floats and booleans, so 1.0 and true fail here. Example:
// 70000 for an I16 fails with range -32768..32767, and -1 for a U16 fails with 0..65535.
void StoreInteger(const FieldDesc& f, const nlohmann::json& v, BYTE* at, const std::string& path) {
    if (!v.is_number_integer()) Fail(path, "must be an integer, not " + TypeName(v));
    int64_t lo = 0, hi = 0;
    switch (f.kind) {
    case K::I16: lo = std::numeric_limits<int16_t>::min(); hi = std::numeric_limits<int16_t>::max(); break;
    case K::U16: lo = 0; hi = std::numeric_limits<uint16_t>::max(); break;
    case K::I32: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
    default: lo = 0; hi = std::numeric_limits<uint32_t>::max(); break;
    }
    bool inRange = false;
    int64_t value = 0;
    // Unsigned JSON numbers are compared as uint64_t, because one above INT64_MAX cannot pass
    // through int64_t. The value is zeroed when out of range, so the oversized number is never
    // cast.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        inRange = u <= uint64_t(hi);
        value = inRange ? int64_t(u) : 0;
    } else {
        value = v.get<int64_t>();
        inRange = value >= lo && value <= hi;
    }
    if (!inRange) Fail(path, v.dump() + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    // Writes exactly 2 or 4 bytes in native byte order, truncating the checked value to that
    // width.
    if (f.kind == K::I16 || f.kind == K::U16) {
        uint16_t w = uint16_t(value);
        std::memcpy(at, &w, 2);
    } else {
        uint32_t d = uint32_t(value);
        std::memcpy(at, &d, 4);
    }
}

// The checks run in order: string, valid UTF-8, no NUL, length in UTF-16 units, then the field's
// rule. Nothing is written until all pass.
void StoreText(const FieldDesc& f, const nlohmann::json& v, BYTE* at, const std::string& path) {
    if (!v.is_string()) Fail(path, "must be a string, not " + TypeName(v));
    std::u16string text;
    if (!Utf8ToUtf16(v.get<std::string>(), &text)) Fail(path, "is not valid UTF-8");
    if (text.find(u'\0') != std::u16string::npos) Fail(path, "contains a NUL character");
    if (text.size() > f.count)
        Fail(path, "is " + std::to_string(text.size()) + " characters long; at most " + std::to_string(f.count) +
                       " fit");
    if (f.rule != nullptr) {
        if (const StoredTextCheck check = CheckStoredText(text.c_str(), text.size(), *f.rule);
            check.Fault != STOREDTEXT_OK)
            Fail(path, StoredTextFaultText(check, *f.rule));
    }
    // The whole field is zeroed first so no old characters remain. A text of exactly `count` units
    // is stored with no terminator.
    std::memset(at, 0, 2 * size_t(f.count));
    std::memcpy(at, text.data(), 2 * text.size());
}

void ApplyRecord(const nlohmann::json& object, const RecordDesc& record, BYTE* base, FieldScope scope,
                 bool top, const std::string& path);

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The names a faulty one may have meant: a small record's every field; in
// a large one those that contain it or that it contains, ignoring case.
std::string FieldChoices(const RecordDesc& record, std::string_view name) {
    // A record of 16 fields or fewer lists its fields. A larger one lists only near names, with
    // case ignored: those containing the wanted name, or contained in it when at least 3 long, so
    // a short name like "x" does not match everything. In both cases at most 8 names are shown,
    // then ", ...". For example, "copies" in DEVMODEIMAGE suggests dmCopies and Copies, and an
    // empty name suggests nothing.
    constexpr size_t kListWhole = 16;
    constexpr size_t kMostShown = 8;
    const std::string wanted = Lower(name);
    std::string list;
    size_t shown = 0;
    for (const FieldDesc& f : record.fields) {
        const std::string candidate = Lower(f.name);
        const bool near = !wanted.empty() && (candidate.find(wanted) != std::string::npos ||
                                              (candidate.size() >= 3 && wanted.find(candidate) != std::string::npos));
        if (record.fields.size() > kListWhole && !near) continue;
        if (shown++ == kMostShown) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + std::string(f.name);
    }
    if (record.fields.size() <= kListWhole) return " (its fields: " + list + ")";
    const std::string table = "the README's table of setting names lists every field";
    return list.empty() ? " (" + table + ")" : " (did you mean " + list + "? " + table + ")";
}

void ApplyField(const FieldDesc& f, const nlohmann::json& v, BYTE* base, FieldScope scope, bool top,
                const std::string& path) {
    // Only top-level fields are tested against the scopes. A nested field lands wherever its
    // parent's `at` pointed, so a record sent to scratch keeps its fields in scratch. Any other
    // scope writes every field in place.
    if (top && scope == FieldScope::Devmode && f.offset >= kDevmodeEnd)
        Fail(path, "is a printer-wide setting, not part of a job's devmode");
    // In PublicOnly scope the private fields are still checked, on a scratch copy.
    BYTE scratch[sizeof(DEVMODEIMAGE)];
    BYTE* at = base + f.offset;
    if (top && scope == FieldScope::PublicOnly && f.offset >= kPublicEnd) at = scratch + f.offset;
    switch (f.kind) {
    case K::I16: case K::U16: case K::I32: case K::U32:
        StoreInteger(f, v, at, path);
        break;
    case K::Text:
        StoreText(f, v, at, path);
        break;
    case K::Record:
        // Count 0 means one nested object. Otherwise the value must be an array of up to `count`
        // objects filling entries from index 0; entries past the array, and fields an object
        // leaves out, keep their bytes.
        if (f.count == 0) {
            ApplyRecord(v, *f.record, at, scope, false, path);
            break;
        }
        if (!v.is_array()) Fail(path, "must be an array of " + std::string(f.record->name) + " objects, not " + TypeName(v));
        if (v.size() > f.count)
            Fail(path, "has " + std::to_string(v.size()) + " entries; at most " + std::to_string(f.count) + " fit");
        for (size_t i = 0; i < v.size(); ++i)
            ApplyRecord(v[i], *f.record, at + i * f.record->size, scope, false, path + "[" + std::to_string(i) + "]");
        break;
    }
}

// Finds a field of a record by its exact name; null when there is none.
const FieldDesc* FindField(const RecordDesc& record, std::string_view name) {
    // Comparison is exact and case-sensitive.
    for (const FieldDesc& f : record.fields)
        if (f.name == name) return &f;
    return nullptr;
}

void ApplyRecord(const nlohmann::json& object, const RecordDesc& record, BYTE* base, FieldScope scope,
                 bool top, const std::string& path) {
    if (!object.is_object()) Fail(path, "must be an object of " + std::string(record.name) + " fields, not " + TypeName(object));
    // Fields are applied in the object's iteration order. A failure part way through leaves the
    // fields already applied written into `base`.
    for (const auto& [name, value] : object.items()) {
        std::string where = path + "." + name;
        const FieldDesc* f = FindField(record, name);
        if (!f) Fail(where, "unknown field of " + std::string(record.name) + FieldChoices(record, name));
        ApplyField(*f, value, base, scope, top, where);
    }
}

}  // namespace

const RecordDesc& ImageRecord() { return kImage; }

// The only entry that passes top = true, so the scope checks apply to this object's own members.
void ApplyFields(const nlohmann::json& object, DEVMODEIMAGE* image, FieldScope scope, const std::string& path) {
    ApplyRecord(object, kImage, reinterpret_cast<BYTE*>(image), scope, true, path);
}

std::vector<std::string> DevmodeFieldsThatDiffer(const nlohmann::json& object, const DEVMODEIMAGE& a,
                                                 const DEVMODEIMAGE& b) {
    std::vector<std::string> names;
    // A non-object gives no names. Unknown names and fields past the devmode are skipped silently.
    // A record field is compared whole, over all its bytes.
    if (!object.is_object()) return names;
    for (const auto& [name, value] : object.items()) {
        const FieldDesc* f = FindField(kImage, name);
        if (f && f->offset < kDevmodeEnd &&
            std::memcmp(reinterpret_cast<const BYTE*>(&a) + f->offset, reinterpret_cast<const BYTE*>(&b) + f->offset,
                        FieldSize(*f)) != 0)
            names.push_back(name);
    }
    return names;
}

namespace {

void AddNamedFields(const nlohmann::json& object, const RecordDesc& record, uint32_t base, const std::string& prefix,
                    std::vector<NamedField>* out) {
    // Flattens nested single records into dotted names with absolute offsets, e.g. {"FreePaper":
    // {...}} gives "FreePaper.<field>". Array records, unknown names, non-object values and fields
    // past kDevmodeEnd are skipped.
    if (!object.is_object()) return;
    for (const auto& [name, value] : object.items()) {
        const FieldDesc* f = FindField(record, name);
        if (!f || base + f->offset >= kDevmodeEnd) continue;
        if (f->kind == K::Record && f->count == 0)
            AddNamedFields(value, *f->record, base + f->offset, prefix + name + ".", out);
        else if (f->kind != K::Record)
            out->push_back(NamedField{prefix + name, base + f->offset, f->kind, f->count});
    }
}

}  // namespace

std::vector<NamedField> NamedDevmodeFields(const nlohmann::json& object) {
    std::vector<NamedField> fields;
    AddNamedFields(object, kImage, 0, "", &fields);
    return fields;
}

std::string FieldValueText(const NamedField& field, const DEVMODEIMAGE& image) {
    const BYTE* at = reinterpret_cast<const BYTE*>(&image) + field.offset;
    switch (field.kind) {
    // Integers are read back in native byte order, with the same widths StoreInteger writes.
    case K::I16: { int16_t v; std::memcpy(&v, at, 2); return std::to_string(v); }
    case K::U16: { uint16_t v; std::memcpy(&v, at, 2); return std::to_string(v); }
    case K::I32: { int32_t v; std::memcpy(&v, at, 4); return std::to_string(v); }
    case K::U32: { uint32_t v; std::memcpy(&v, at, 4); return std::to_string(v); }
    case K::Text: {
        // The text is cut at its first NUL, or kept whole when a full-length text has none. It is
        // then dumped as a quoted, escaped JSON string, with invalid sequences replaced rather
        // than thrown on.
        std::u16string text(field.count, u'\0');
        std::memcpy(text.data(), at, 2 * size_t(field.count));
        text.resize(std::min(text.find(u'\0'), text.size()));
        return nlohmann::json(qx::core::ToUtf8(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // A record field gives an empty string.
    case K::Record: break;
    }
    return {};
}

}  // namespace qxprint
