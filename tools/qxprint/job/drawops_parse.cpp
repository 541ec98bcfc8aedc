// Reading the line, path, text and barcode operations of a job file.
#include <algorithm>
#include <cstring>

#include "tools/qxprint/job/barcode_param.h"
#include "tools/qxprint/job/drawops.h"
#include "tools/qxprint/job/encodings.h"
#include "tools/qxprint/job/jsonread.h"

namespace qxprint {
namespace {

// Bounds on values read from a job: kMaxLength (1048576) limits each text advance in both
// directions and limits charInc. kMaxGlyphs limits a text's UTF-16 units, a figure's points and
// runs. kMaxMarkerPixels (67108864) limits the marker bitmap's width times height.
constexpr int64_t kMaxLength = 1 << 20;
constexpr size_t kMaxGlyphs = 4096;
constexpr int64_t kMaxMarkerPixels = int64_t{1} << 26;

// An absent "color" gives 0 (the rgb default). A present one goes through Color, whose errors name
// the ".color" member under `path`.
ULONG ColorOf(const json& v, const std::string& path) {
    return v.contains("color") ? Color(v["color"], path + ".color") : 0;
}

// A word a job file may write for a cap or join style, paired with the engine constant stored for
// it.
struct Named {
    std::string_view name;
    ULONG value;
};
constexpr Named kCaps[] = {{"butt", ENDCAP_BUTT}, {"square", ENDCAP_SQUARE}, {"round", ENDCAP_ROUND}};
constexpr Named kJoins[] = {{"bevel", JOIN_BEVEL}, {"miter", JOIN_MITER}, {"round", JOIN_ROUND}};

// Matches the string exactly, so case matters. A miss fails with every name of the table in table
// order, e.g. unknown value "flat" (butt, square, round) for kCaps.
template <size_t N>
ULONG ByName(const json& v, const std::string& path, const Named (&table)[N]) {
    const std::string s = String(v, path);
    std::string names;
    for (const Named& n : table) {
        if (n.name == s) return n.value;
        names += (names.empty() ? "" : ", ") + std::string(n.name);
    }
    Fail(path, "unknown value \"" + s + "\" (" + names + ")");
}

// Absent gives nullopt, so the caller can tell an unset count from a given 0. A present one must
// be an integer in 0..UINT32_MAX.
std::optional<DWORD> OptionalCount(const json& v, const char* name, const std::string& path) {
    if (!v.contains(name)) return std::nullopt;
    return DWORD(Integer(v[name], path + "." + name, 0, UINT32_MAX));
}

// Worked example: a width of 100 gives (100+31)/32 = 4 words, or 16 bytes per row. A height of 3
// then gives 48 bytes. The math is in uint64_t, so 65535 x 65535 cannot overflow.
uint64_t MarkerBitmapBytes(const SIZEL& size) {
    // A 1-bit bitmap's rows are whole 32-bit words.
    return (uint64_t(size.cx) + 31) / 32 * 4 * uint64_t(size.cy);
}

// Rounds up to whole rows. For width 100, one row is 16 bytes, so 118 bytes need (118+15)/16 = 8
// rows.
uint64_t MarkerRowsFor(LONG width, uint64_t bytes) {
    const uint64_t row = MarkerBitmapBytes(SIZEL{width, 1});
    return (bytes + row - 1) / row;
}

}  // namespace

// The three cases are told apart by contains and is_null before any conversion. Absent leaves both
// members unset; null sets only `none`; only a non-null value reaches Rect.
ClipSpec ParseClip(const json& v, const std::string& path) {
    ClipSpec c;
    if (!v.contains("clip")) return c;
    if (v["clip"].is_null()) c.none = true;
    else c.rect = Rect(v["clip"], path + ".clip");
    return c;
}

// "op" is accepted as a member but not read here. Both endpoints are required before either is
// converted, and the color defaults to 0.
LineOp ParseLineOp(const json& v, const std::string& path) {
    OnlyMembers(v, path, {"op", "from", "to", "color", "clip"});
    if (!v.contains("from") || !v.contains("to")) Fail(path, "line needs \"from\" and \"to\"");
    LineOp op;
    op.from = Point(v["from"], path + ".from");
    op.to = Point(v["to"], path + ".to");
    op.rgb = ColorOf(v, path);
    op.clip = ParseClip(v, path);
    return op;
}

PathOp ParsePathOp(const json& v, const std::string& path) {
    OnlyMembers(v, path, {"op", "figures", "stroke", "fill", "clip"});
    PathOp op;
    // "figures" must be a non-empty array. Each element must be an object holding only points,
    // closed and bezier.
    if (!v.contains("figures") || !v["figures"].is_array() || v["figures"].empty())
        Fail(path + ".figures", "must be an array of one or more figures");
    const json& figures = v["figures"];
    for (size_t i = 0; i < figures.size(); ++i) {
        const std::string fpath = path + ".figures[" + std::to_string(i) + "]";
        const json& f = figures[i];
        RequireObject(f, fpath);
        OnlyMembers(f, fpath, {"points", "closed", "bezier"});
        PathFigure figure;
        // Each figure needs 2..4096 points, checked before any point is converted.
        if (!f.contains("points") || !f["points"].is_array() || f["points"].size() < 2 ||
            f["points"].size() > kMaxGlyphs)
            Fail(fpath + ".points", "must be an array of 2 to 4096 points");
        for (size_t k = 0; k < f["points"].size(); ++k)
            figure.points.push_back(Point(f["points"][k], fpath + ".points[" + std::to_string(k) + "]"));
        if (f.contains("closed")) figure.closed = Boolean(f["closed"], fpath + ".closed");
        if (f.contains("bezier")) figure.bezier = Boolean(f["bezier"], fpath + ".bezier");
        // A curve figure needs 1 + 3k points: 4 points (one segment) and 7 points (two) pass,
        // while 5 fails. "closed" is read independently of this.
        if (figure.bezier && (figure.points.size() - 1) % 3 != 0)
            Fail(fpath + ".points", "a curve needs a first point and then points in threes");
        op.figures.push_back(std::move(figure));
    }
    if (v.contains("stroke")) {
        const json& s = v["stroke"];
        const std::string spath = path + ".stroke";
        RequireObject(s, spath);
        OnlyMembers(s, spath, {"width", "color", "cap", "join", "miterLimit"});
        PathStroke stroke;
        // Absent members keep the PathStroke defaults. The width is an integer in 1..10000, and
        // miterLimit is read as an integer in 1..1000 before becoming FLOATL.
        if (s.contains("width")) stroke.width = LONG(Integer(s["width"], spath + ".width", 1, 10000));
        stroke.rgb = ColorOf(s, spath);
        if (s.contains("cap")) stroke.cap = ByName(s["cap"], spath + ".cap", kCaps);
        if (s.contains("join")) stroke.join = ByName(s["join"], spath + ".join", kJoins);
        if (s.contains("miterLimit")) stroke.miterLimit = FLOATL(Integer(s["miterLimit"], spath + ".miterLimit", 1, 1000));
        op.stroke = stroke;
    }
    if (v.contains("fill")) {
        const json& f = v["fill"];
        const std::string fpath = path + ".fill";
        RequireObject(f, fpath);
        OnlyMembers(f, fpath, {"color", "mode"});
        PathFill fill;
        fill.rgb = ColorOf(f, fpath);
        // Without "mode" the fill stays alternate (winding false). Any word other than the two
        // names fails.
        if (f.contains("mode")) {
            const std::string mode = String(f["mode"], fpath + ".mode");
            if (mode != "alternate" && mode != "winding") Fail(fpath + ".mode", "must be \"alternate\" or \"winding\"");
            fill.winding = mode == "winding";
        }
        op.fill = fill;
    }
    // An empty object {} still counts, so "stroke": {} alone gives a default stroke. Only omitting
    // both members fails.
    if (!op.stroke && !op.fill) Fail(path, "a path needs \"stroke\", \"fill\" or both");
    op.clip = ParseClip(v, path);
    return op;
}

TextOp ParseTextOp(const json& v, const std::string& path) {
    OnlyMembers(v, path, {"op", "face", "height", "origin", "text", "advances", "escapement", "weight", "italic",
                          "charInc", "runs", "color", "clip"});
    // The four required members are checked before anything is read. The message names the first
    // one missing, in the order face, height, origin, text.
    for (const char* needed : {"face", "height", "origin", "text"})
        if (!v.contains(needed)) Fail(path, std::string("text needs \"") + needed + "\"");
    TextOp op;
    op.face = WideString(v["face"], path + ".face");
    op.height = LONG(Integer(v["height"], path + ".height", 1, 10000));
    op.origin = Point(v["origin"], path + ".origin");
    op.text = WideString(v["text"], path + ".text");
    // The length counts UTF-16 units, so a character outside the Basic Multilingual Plane uses two
    // of the 4096.
    if (op.text.empty() || op.text.size() > kMaxGlyphs) Fail(path + ".text", "must have 1 to 4096 characters");
    if (v.contains("advances")) {
        const json& a = v["advances"];
        // There must be exactly one advance per UTF-16 unit of the text, each in
        // -1048576..1048576.
        if (!a.is_array() || a.size() != op.text.size())
            Fail(path + ".advances", "must be an array with one advance per character");
        for (size_t i = 0; i < a.size(); ++i)
            op.advances.push_back(LONG(Integer(a[i], path + ".advances[" + std::to_string(i) + "]", -kMaxLength, kMaxLength)));
    }
    // The optional members keep their TextOp defaults when absent: escapement 0, weight 400, not
    // italic, charInc 0, runs 0.
    if (v.contains("escapement")) op.escapement = LONG(Integer(v["escapement"], path + ".escapement", 0, 3599));
    if (v.contains("weight")) op.weight = LONG(Integer(v["weight"], path + ".weight", 1, 1000));
    if (v.contains("italic")) op.italic = Boolean(v["italic"], path + ".italic");
    if (v.contains("charInc")) op.charInc = ULONG(Integer(v["charInc"], path + ".charInc", 0, kMaxLength));
    if (v.contains("runs")) op.runs = ULONG(Integer(v["runs"], path + ".runs", 0, kMaxGlyphs));
    op.rgb = ColorOf(v, path);
    op.clip = ParseClip(v, path);
    return op;
}

BarcodeOp ParseBarcodeOp(const json& v, const std::string& path) {
    OnlyMembers(v, path, {"op", "rect", "param", "data", "dataHex", "OffsetX", "OffsetY", "size", "BitmapWidth",
                          "BitmapHeight", "ParamLength", "DataLength", "clip"});
    // ParseBarcodeParam turns "param" into the record bytes that the size check below counts.
    if (!v.contains("rect") || !v.contains("param")) Fail(path, "barcode needs \"rect\" and \"param\"");
    BarcodeOp op;
    op.rect = Rect(v["rect"], path + ".rect");
    op.param = ParseBarcodeParam(v["param"], path + ".param");
    // "data" and "dataHex" exclude each other. Text is converted to code page 932 bytes, while hex
    // is taken byte for byte; giving neither leaves the data empty.
    if (v.contains("data") && v.contains("dataHex")) Fail(path, "give \"data\" or \"dataHex\", not both");
    if (v.contains("data")) op.data = Cp932(WideString(v["data"], path + ".data"));
    if (v.contains("dataHex") && !ParseHex(String(v["dataHex"], path + ".dataHex"), &op.data))
        Fail(path + ".dataHex", "must be hex bytes (pairs of 0-9, a-f)");
    if (v.contains("OffsetX")) op.offsetX = WORD(Integer(v["OffsetX"], path + ".OffsetX", 0, 65535));
    if (v.contains("OffsetY")) op.offsetY = WORD(Integer(v["OffsetY"], path + ".OffsetY", 0, 65535));
    // These four declared values are kept as given. Of them, only ParamLength feeds the size check
    // below.
    op.bitmapWidth = OptionalCount(v, "BitmapWidth", path);
    op.bitmapHeight = OptionalCount(v, "BitmapHeight", path);
    op.paramLength = OptionalCount(v, "ParamLength", path);
    op.dataLength = OptionalCount(v, "DataLength", path);
    // The marker's bytes: the head, the record (zeros past the parameters)
    // and the data, then the two offsets.
    const uint64_t needed = uint64_t{kMarkerHeadBytes} + op.paramLength.value_or(DWORD(op.param.size())) +
                            op.data.size() + kMarkerOffsetBytes;
    // Used only when "size" is absent.
    const SIZEL rectSize{op.rect.right - op.rect.left, op.rect.bottom - op.rect.top};
    // With a given size, each side must be 1..65535 and the bitmap must hold `needed`. For
    // example, [100, 5] holds 80 bytes, less than 118, so the error suggests 100 x 8 or larger.
    if (v.contains("size")) {
        const json& s = v["size"];
        if (!s.is_array() || s.size() != 2) Fail(path + ".size", "must be [width, height]");
        op.size = SIZEL{LONG(Integer(s[0], path + ".size[0]", 1, 65535)), LONG(Integer(s[1], path + ".size[1]", 1, 65535))};
        const uint64_t holds = MarkerBitmapBytes(*op.size);
        if (holds < needed)
            Fail(path + ".size", "a bitmap of " + std::to_string(op.size->cx) + " x " + std::to_string(op.size->cy) +
                                     " holds " + std::to_string(holds) + " bytes; the marker needs " +
                                     std::to_string(needed) + " (the 40-byte head, the parameter record, " +
                                     std::to_string(op.data.size()) + " data bytes and 4 offset bytes): " +
                                     std::to_string(op.size->cx) + " x " +
                                     std::to_string(MarkerRowsFor(op.size->cx, needed)) + " or larger");
    } else {
        // The rectangle's width, and as many rows as the marker needs.
        op.size = SIZEL{rectSize.cx, std::max<LONG>(rectSize.cy, LONG(std::min<uint64_t>(
                                                               MarkerRowsFor(rectSize.cx, needed), INT32_MAX)))};
    }
    // The product is taken in int64_t, since 65535 x 65535 would overflow LONG. This also limits a
    // derived height, which can reach INT32_MAX. 8192 x 8192 passes; 8192 x 8193 fails.
    if (int64_t{op.size->cx} * op.size->cy > kMaxMarkerPixels) Fail(path, "the marker bitmap would be too large");
    op.clip = ParseClip(v, path);
    return op;
}

}  // namespace qxprint
