// Reading create-font records from a job file.
#include "tools/qxprint/job/createfonts.h"

#include <cstddef>
#include <cstring>

#include "driver/common/createfont.h"
#include "driver/common/record_fields.h"
#include "tools/qxprint/job/barcode_param.h"
#include "tools/qxprint/job/jsonread.h"

namespace qxprint {
namespace {

constexpr size_t kBodyAt = offsetof(CREATEFONT, Body);

void PutName(BYTE* at, const std::u16string& name, const std::string& path, size_t chars = FONTNAME_CHARS) {
    if (name.size() >= chars) Fail(path, "must be shorter than " + std::to_string(chars) + " characters");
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
        if (f.Kind == RecordFieldKind::Text) PutName(body + f.Offset, WideString(value, path), path, f.Chars);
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
