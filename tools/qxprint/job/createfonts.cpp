// Reading create-font records from a job file.
#include "tools/qxprint/job/createfonts.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <span>

#include "driver/common/createfont.h"
#include "driver/common/record_fields.h"
#include "driver/common/storedtext.h"
#include "driver/common/textconv.h"
#include "tools/qxprint/job/barcode_param.h"
#include "tools/qxprint/job/jsonread.h"
#include "platform/core/text.h"

namespace qxprint {
namespace {

constexpr size_t kBodyAt = offsetof(CREATEFONT, Body);

// Writes a name into its field, cut at the field's end; the record check
// then refuses a name that does not fit.
void PutName(BYTE* at, const std::u16string& name) {
    for (size_t i = 0; i < name.size() && i < size_t(FONTNAME_CHARS); ++i) {
        at[2 * i] = BYTE(name[i]);
        at[2 * i + 1] = BYTE(name[i] >> 8);
    }
}

// The text of a name field: up to its first NUL, at most `chars` characters.
std::u16string TextAt(const BYTE* at, size_t chars) {
    std::u16string text(chars, u'\0');
    std::memcpy(text.data(), at, 2 * chars);
    text.resize(BoundedLength(text.c_str(), chars));
    return text;
}

// Refuses a name the font dialogs would refuse for its text, so every name
// stored comes back the same from the settings files the driver writes (a
// load stops reading a font's section at an empty one).
void CheckName(const std::u16string& name, const std::string& path) {
    if (const StoredTextCheck check = CheckStoredText(name.c_str(), name.size(), FONTNAME_TEXT);
        check.Fault != STOREDTEXT_OK)
        Fail(path, StoredTextFaultText(check, FONTNAME_TEXT));
}

// The text fields of a record's body, by its kind.
std::span<const RECORDFIELD> BodyFields(int64_t kind) {
    if (kind == CREATEFONT_KIND_BARCODE) return BarFontFields;
    return DecoFontFields;
}

std::string Quoted(const std::u16string& text) {
    return json(qx::core::ToUtf8(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The records a value holds as the driver reads them: "CreateFont Data" up
// to 70 (none when every create font is deleted), the TrueType tables
// exactly the number their exact-size reads take.
struct RecordCount {
    std::u16string_view Value;
    size_t Least;
    size_t Most;
};
constexpr RecordCount kRecordCounts[] = {
    {VALUE_CREATEFONT_DATA, 0, MAX_CREATE_FONTS},
    {VALUE_AGFA_TABLE, AGFA_FONT_COUNT, AGFA_FONT_COUNT},
    {VALUE_BARCODE_TT_TABLE, BARCODE_TT_FONT_COUNT, BARCODE_TT_FONT_COUNT},
};

void PutWord(BYTE* at, int64_t v) {
    at[0] = BYTE(v);
    at[1] = BYTE(v >> 8);
}

template <size_t N>
bool PutBodyField(BYTE* body, const RECORDFIELD (&fields)[N], const std::string& name, const json& value,
                  const std::string& path) {
    for (const RECORDFIELD& f : fields) {
        if (name != f.Name) continue;
        if (f.Kind == RecordFieldKind::Text) PutName(body + f.Offset, WideString(value, path));
        else PutWord(body + f.Offset, Integer(value, path, -32768, 65535));
        return true;
    }
    return false;
}

}  // namespace

bool TakesCreateFonts(std::u16string_view valueName) {
    return valueName == VALUE_CREATEFONT_DATA || valueName == VALUE_BARCODE_TT_TABLE || valueName == VALUE_AGFA_TABLE;
}

std::vector<BYTE> ParseCreateFonts(const json& v, const std::string& path) {
    if (!v.is_array() || v.empty() || v.size() > size_t(MAX_CREATE_FONTS))
        Fail(path, "must be hex bytes or an array of 1 to 70 create-font objects");
    std::vector<BYTE> out(v.size() * sizeof(CREATEFONT), 0);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string rpath = path + "[" + std::to_string(i) + "]";
        const json& r = v[i];
        RequireObject(r, rpath);
        BYTE* record = out.data() + i * sizeof(CREATEFONT);
        BYTE* body = record + kBodyAt;
        const int64_t kind = r.contains("FontKind") ? Integer(r["FontKind"], rpath + ".FontKind", 0, 2) : 0;
        // A font is known by its name, the record's and its body's; a
        // decorated font or face names its resident font too.
        if (!r.contains("FontName")) Fail(rpath, "has no FontName: a create font needs its name");
        for (const RECORDFIELD& f : BodyFields(kind))
            if (f.Kind == RecordFieldKind::Text && !r.contains(f.Name))
                Fail(rpath, std::string("has no ") + f.Name + ": a create font needs its name");
        PutWord(record + offsetof(CREATEFONT, FontKind), kind);
        for (const auto& [name, value] : r.items()) {
            const std::string fpath = rpath + "." + name;
            if (name == "FontKind") continue;
            if (name == "FontName") {
                PutName(record + offsetof(CREATEFONT, FontName), WideString(value, fpath));
            } else if (kind == CREATEFONT_KIND_BARCODE && name == "BARCODEPARAM") {
                const std::vector<BYTE> param = ParseBarcodeParam(value, fpath);
                std::memcpy(body + offsetof(BARFONT, BarcodeParam), param.data(), param.size());
            } else if (!(kind == CREATEFONT_KIND_BARCODE ? PutBodyField(body, BarFontFields, name, value, fpath)
                                                         : PutBodyField(body, DecoFontFields, name, value, fpath))) {
                Fail(fpath, "is no field of a create font of kind " + std::to_string(kind));
            }
        }
    }
    return out;
}

void CheckCreateFonts(std::u16string_view valueName, std::span<const BYTE> bytes, const std::string& path) {
    for (size_t i = 0; (i + 1) * sizeof(CREATEFONT) <= bytes.size(); ++i) {
        const std::string rpath = path + "[" + std::to_string(i) + "]";
        const BYTE* record = bytes.data() + i * sizeof(CREATEFONT);
        const int64_t kind = SHORT(record[offsetof(CREATEFONT, FontKind)] | record[offsetof(CREATEFONT, FontKind) + 1] << 8);
        if (kind < CREATEFONT_KIND_DECORATED || kind > CREATEFONT_KIND_TRUETYPE)
            Fail(rpath + ".FontKind", std::to_string(kind) + " is out of range 0..2");
        const std::span<const RECORDFIELD> fields = BodyFields(kind);
        for (const RECORDFIELD& f : fields)
            if (f.Kind == RecordFieldKind::Text)
                CheckName(TextAt(record + kBodyAt + f.Offset, f.Chars), rpath + "." + f.Name);
        const std::u16string name = TextAt(record + offsetof(CREATEFONT, FontName), FONTNAME_CHARS);
        CheckName(name, rpath + ".FontName");
        // A font is known by one name: a load takes the record's from its body's.
        const std::u16string bodyName = TextAt(record + kBodyAt + fields[0].Offset, fields[0].Chars);
        if (bodyName != name)
            Fail(rpath, "FontName " + Quoted(name) + " differs from its " + fields[0].Name + " " + Quoted(bodyName) +
                            "; a font has one name");
    }
    // Then their number, so a fault of a record is named first.
    for (const RecordCount& c : kRecordCounts) {
        if (c.Value != valueName) continue;
        const size_t records = bytes.size() / sizeof(CREATEFONT);
        if (bytes.size() % sizeof(CREATEFONT) != 0)
            Fail(path, "has " + std::to_string(bytes.size()) + " bytes, not whole records of 3136 bytes");
        if (records < c.Least || records > c.Most)
            Fail(path, "has " + std::to_string(records) + (records == 1 ? " record" : " records") + "; the driver reads " +
                           (c.Least == c.Most ? "exactly " + std::to_string(c.Least)
                                              : std::to_string(c.Least) + " to " + std::to_string(c.Most)));
    }
}

}  // namespace qxprint
