// Readers of job-file values.
#include "tools/qxprint/job/jsonread.h"

#include <vector>

#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/job_error.h"

namespace qxprint {

// Every reader throws through here, so each message reads "path: what", for example "printer.name:
// must be a string, not a number".
[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw JobError(path + ": " + what); }

std::string TypeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

void RequireObject(const json& v, const std::string& path) {
    if (!v.is_object()) Fail(path, "must be an object, not " + TypeName(v));
}

// Every member of an object must be one of `known`.
void OnlyMembers(const json& v, const std::string& path, std::initializer_list<std::string_view> known) {
    // The first unknown member met in the object's iteration order ends the read; names compare
    // exactly.
    for (const auto& [name, value] : v.items()) {
        bool ok = false;
        for (std::string_view k : known) ok = ok || k == name;
        if (!ok) Fail(path + "." + name, "unknown member");
    }
}

std::string String(const json& v, const std::string& path) {
    if (!v.is_string()) Fail(path, "must be a string, not " + TypeName(v));
    return v.get<std::string>();
}

std::u16string WideString(const json& v, const std::string& path) {
    std::u16string out;
    if (!Utf8ToUtf16(String(v, path), &out)) Fail(path, "is not valid UTF-8");
    if (out.find(u'\0') != std::u16string::npos) Fail(path, "contains a NUL character");
    return out;
}

// Returns an integer in lo..hi; floats, strings and booleans are refused as not integers.
int64_t Integer(const json& v, const std::string& path, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) Fail(path, "must be an integer, not " + TypeName(v));
    // Checked first because a value above INT64_MAX would not convert faithfully to int64_t; it
    // gets the same out-of-range message.
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX))
        Fail(path, v.dump() + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    int64_t n = v.get<int64_t>();
    if (n < lo || n > hi)
        Fail(path, v.dump() + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return n;
}

RECTL Rect(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 4) Fail(path, "must be an array of four integers [left, top, right, bottom]");
    LONG c[4];
    for (size_t i = 0; i < 4; ++i)
        c[i] = LONG(Integer(v[i], path + "[" + std::to_string(i) + "]", -kMaxCoordinate, kMaxCoordinate));
    RECTL r{c[0], c[1], c[2], c[3]};
    // Each coordinate lies within ±kMaxCoordinate, and the strict comparisons make width and
    // height at least 1, so [0,0,0,5] is refused.
    if (r.left >= r.right || r.top >= r.bottom) Fail(path, "must have left < right and top < bottom");
    return r;
}

POINTL Point(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 2) Fail(path, "must be an array of two integers [x, y]");
    return POINTL{LONG(Integer(v[0], path + "[0]", -kMaxCoordinate, kMaxCoordinate)),
                  LONG(Integer(v[1], path + "[1]", -kMaxCoordinate, kMaxCoordinate))};
}

bool Boolean(const json& v, const std::string& path) {
    if (!v.is_boolean()) Fail(path, "must be true or false, not " + TypeName(v));
    return v.get<bool>();
}

ULONG Color(const json& v, const std::string& path) {
    std::string s = String(v, path);
    std::vector<BYTE> rgb;
    // Exactly "#" and six hex digits: "#FF8000" gives bytes FF, 80, 00 and the value 0x000080FF,
    // with red in the low byte.
    if (s.size() != 7 || s[0] != '#' || !ParseHex(std::string_view(s).substr(1), &rgb) || rgb.size() != 3)
        Fail(path, "must be a colour \"#RRGGBB\"");
    return ULONG(rgb[0]) | ULONG(rgb[1]) << 8 | ULONG(rgb[2]) << 16;
}

}  // namespace qxprint
