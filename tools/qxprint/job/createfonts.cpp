// Reading create-font records from a job file.
#include "tools/qxprint/job/createfonts.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "driver/common/createfont.h"
#include "driver/common/textconv.h"
#include "driver/common/record_fields.h"
#include "tools/qxprint/job/barcode_param.h"
#include "tools/qxprint/job/jsonread.h"

namespace qxprint {
namespace {

constexpr size_t kBodyAt = offsetof(CREATEFONT, Body);

// What a name refused by the name rules is told, by its fault.
constexpr const char* kNameFaultTexts[] = {
    nullptr,
    "must hold visible text, not only spaces",
    "holds a character code page 932 lacks",
    "may hold no line break",
    "must be shorter than 32 bytes in code page 932",
};
static_assert(std::size(kNameFaultTexts) == FONTNAME_TOO_LONG + 1);

// Writes a name into its field: a name the font dialogs would refuse for its
// text is refused here too, so every name stored comes back the same from
// the settings files the driver writes.
void PutName(BYTE* at, const std::u16string& name, const std::string& path) {
    if (const FONTNAMEFAULT fault = CheckFontNameText(name.c_str(), name.size()); fault != FONTNAME_OK)
        Fail(path, kNameFaultTexts[fault]);
    for (size_t i = 0; i < name.size(); ++i) {
        at[2 * i] = BYTE(name[i]);
        at[2 * i + 1] = BYTE(name[i] >> 8);
    }
}

void PutWord(BYTE* at, int64_t v) {
    at[0] = BYTE(v);
    at[1] = BYTE(v >> 8);
}

template <size_t N>
bool PutBodyField(BYTE* body, const RECORDFIELD (&fields)[N], const std::string& name, const json& value,
                  const std::string& path) {
    for (const RECORDFIELD& f : fields) {
        if (name != f.Name) continue;
        if (f.Kind == RecordFieldKind::Text) PutName(body + f.Offset, WideString(value, path), path);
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
        // A font is known by its name: the record's and its body's.
        const char* bodyName = kind == CREATEFONT_KIND_BARCODE ? BarFontFields[0].Name : DecoFontFields[0].Name;
        for (const char* name : {"FontName", bodyName})
            if (!r.contains(name)) Fail(rpath, std::string("has no ") + name + ": a create font needs its name");
        PutWord(record + offsetof(CREATEFONT, FontKind), kind);
        for (const auto& [name, value] : r.items()) {
            const std::string fpath = rpath + "." + name;
            if (name == "FontKind") continue;
            if (name == "FontName") {
                PutName(record + offsetof(CREATEFONT, FontName), WideString(value, fpath), fpath);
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

}  // namespace qxprint
