// Reading create-font records from a job file.
#include "tools/qxprint/createfonts.h"

#include <cstddef>
#include <cstring>

#include "driver/common/createfont.h"
#include "tools/qxprint/drawops.h"

namespace qxprint {
namespace {

// A field of a record body: a name of FONTNAME_CHARS characters, or a word.
struct BODYFIELD {
    const char* Name;
    size_t Offset;
    // IsName picks PutName, which writes a UTF-16 name, over PutWord, which writes one 16-bit
    // word.
    bool IsName;
};

// These are the fields of a DECOFONT body, matched by exact JSON name, for every kind but
// CREATEFONT_KIND_BARCODE.
constexpr BODYFIELD kDecoFields[] = {
    {"DecoFontName", offsetof(DECOFONT, DecoFontName), true},
    {"ResiFontName", offsetof(DECOFONT, ResiFontName), true},
    {"Decorate", offsetof(DECOFONT, Decorate), false},
    {"Size", offsetof(DECOFONT, Size), false},
    {"SizeX", offsetof(DECOFONT, SizeX), false},
    {"SizeY", offsetof(DECOFONT, SizeY), false},
    {"ExpandX", offsetof(DECOFONT, ExpandX), false},
    {"ExpandY", offsetof(DECOFONT, ExpandY), false},
    {"Unit", offsetof(DECOFONT, Unit), false},
    {"Pitch", offsetof(DECOFONT, Pitch), false},
    {"Rotate", offsetof(DECOFONT, Rotate), false},
    {"ColorRevolution", offsetof(DECOFONT, ColorRevolution), false},
    {"Smoothing", offsetof(DECOFONT, Smoothing), false},
    {"Bold", offsetof(DECOFONT, Bold), false},
    {"OutlineStyle", offsetof(DECOFONT, OutlineStyle), false},
    {"Range", offsetof(DECOFONT, Range), false},
    {"Mode", offsetof(DECOFONT, Mode), false},
    {"PrintNum", offsetof(DECOFONT, PrintNum), false},
    {"Incriment", offsetof(DECOFONT, Incriment), false},
    {"ActivateData", offsetof(DECOFONT, ActivateData), false},
    {"NegativeData", offsetof(DECOFONT, NegativeData), false},
};

// These are the fields of a BARFONT body for barcode records; its BarcodeParam is filled by
// ParseCreateFonts itself, not through this table.
constexpr BODYFIELD kBarFields[] = {
    {"BarFontName", offsetof(BARFONT, BarFontName), true},
    {"FontCategory", offsetof(BARFONT, FontCategory), false},
    {"BarcodeKind", offsetof(BARFONT, BarcodeKind), false},
    {"Range", offsetof(BARFONT, Range), false},
    {"Mode", offsetof(BARFONT, Mode), false},
    {"PrintNum", offsetof(BARFONT, PrintNum), false},
    {"Incriment", offsetof(BARFONT, Incriment), false},
    {"ActiveData", offsetof(BARFONT, ActiveData), false},
    {"NegativeData", offsetof(BARFONT, NegativeData), false},
};

// Table offsets are relative to the body, so they are added to this offset into the record.
constexpr size_t kBodyAt = offsetof(CREATEFONT, Body);

void PutName(BYTE* at, const std::u16string& name, const std::string& path) {
    // A name must be shorter than FONTNAME_CHARS, so in the zeroed record at least one code unit
    // after it stays zero.
    if (name.size() >= FONTNAME_CHARS) Fail(path, "must be shorter than " + std::to_string(FONTNAME_CHARS) + " characters");
    for (size_t i = 0; i < name.size(); ++i) {
        // Each UTF-16 code unit is stored low byte first: u'A' (0x0041) becomes 41 00.
        at[2 * i] = BYTE(name[i]);
        at[2 * i + 1] = BYTE(name[i] >> 8);
    }
}

// Only the low 16 bits are kept, low byte first: 300 gives 2C 01, and both -1 and 65535 give FF
// FF.
void PutWord(BYTE* at, int64_t v) {
    at[0] = BYTE(v);
    at[1] = BYTE(v >> 8);
}

template <size_t N>
bool PutBodyField(BYTE* body, const BODYFIELD (&fields)[N], const std::string& name, const json& value,
                  const std::string& path) {
    for (const BODYFIELD& f : fields) {
        if (name != f.Name) continue;
        if (f.IsName) PutName(body + f.Offset, WideString(value, path), path);
        else PutWord(body + f.Offset, Integer(value, path, -32768, 65535));
        return true;
    }
    // A name in no field of the table answers false, so the caller can report it with its path.
    return false;
}

}  // namespace

bool TakesCreateFonts(std::u16string_view valueName) {
    return valueName == VALUE_CREATEFONT_DATA || valueName == VALUE_BARCODE_TT_TABLE || valueName == VALUE_AGFA_TABLE;
}

std::vector<BYTE> ParseCreateFonts(const json& v, const std::string& path) {
    // An empty array, or one with more than MAX_CREATE_FONTS records, is refused.
    if (!v.is_array() || v.empty() || v.size() > size_t(MAX_CREATE_FONTS))
        Fail(path, "must be hex bytes or an array of 1 to 70 create-font objects");
    // Records lie end to end, each sizeof(CREATEFONT) bytes and zeroed first, so any field a
    // record leaves out is zero.
    std::vector<BYTE> out(v.size() * sizeof(CREATEFONT), 0);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string rpath = path + "[" + std::to_string(i) + "]";
        const json& r = v[i];
        RequireObject(r, rpath);
        BYTE* record = out.data() + i * sizeof(CREATEFONT);
        BYTE* body = record + kBodyAt;
        // FontKind is read before the other members because it chooses the body table, and JSON
        // members may come in any order; when it is absent it is 0.
        const int64_t kind = r.contains("FontKind") ? Integer(r["FontKind"], rpath + ".FontKind", 0, 2) : 0;
        PutWord(record + offsetof(CREATEFONT, FontKind), kind);
        for (const auto& [name, value] : r.items()) {
            const std::string fpath = rpath + "." + name;
            // FontKind was already written above.
            if (name == "FontKind") continue;
            if (name == "FontName") {
                PutName(record + offsetof(CREATEFONT, FontName), WideString(value, fpath), fpath);
            } else if (kind == CREATEFONT_KIND_BARCODE && name == "BARCODEPARAM") {
                const std::vector<BYTE> param = ParseBarcodeParam(value, fpath);
                std::memcpy(body + offsetof(BARFONT, BarcodeParam), param.data(), param.size());
            } else if (!(kind == CREATEFONT_KIND_BARCODE ? PutBodyField(body, kBarFields, name, value, fpath)
                                                         : PutBodyField(body, kDecoFields, name, value, fpath))) {
                // An unknown name ends the parse with its full path; for example, path "fonts"
                // with a member Foo in its first record gives "fonts[0].Foo".
                Fail(fpath, "is no field of a create font of kind " + std::to_string(kind));
            }
        }
    }
    return out;
}

}  // namespace qxprint
