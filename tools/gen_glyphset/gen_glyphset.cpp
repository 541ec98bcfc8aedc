// gen_glyphset: writes driver/render/fonts/glyphset_932.cpp, the rendering driver's
// Shift-JIS glyph-set resource (resource type 260, id 6), from glibc's CP932
// conversion tables.
//
// The glyph set holds one glyph for every character that code page 932
// decodes to from its single bytes 0x20-0x7E and 0xA1-0xDF and from its
// double-byte codes outside the user-defined area 0xF040-0xF9FC. Characters
// are sorted by UTF-16 value and grouped into runs of consecutive values.
// Each glyph's handle is the code that encoding the character back to code
// page 932 gives (a double-byte code as lead byte * 256 + trail byte), so a
// character reachable from several codes gets the one the encoder picks.
//
// Image layout, little-endian:
//   header, 16 bytes: cjThis, flAccel (0), cGlyphsSupported, cRuns (32-bit)
//   cRuns runs, 16 bytes each: wcLow (16-bit), cGlyphs (16-bit),
//     4 reserved bytes, 8-byte handle pointer held as 0
//   the glyph handles, 32-bit each, run after run
//
// Usage: gen_glyphset [OUTPUT]   (standard output when OUTPUT is missing)
// Exit status 0 on success, 1 on any failure (message on standard error).

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 16;
constexpr size_t kRunBytes = 16;
constexpr size_t kHandleBytes = 4;

struct Converter {
    iconv_t cd;
    explicit Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; false when iconv refuses any of it.
    bool run(const void* in, size_t inLen, std::vector<unsigned char>& out) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buf[32];
        char* ip = const_cast<char*>(static_cast<const char*>(in));
        size_t il = inLen;
        char* op = buf;
        size_t ol = sizeof buf;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        // Flush any pending shift state; a stateless code page writes nothing.
        if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
        out.assign(reinterpret_cast<unsigned char*>(buf), reinterpret_cast<unsigned char*>(op));
        return true;
    }
};

// Decodes a code page 932 byte sequence to exactly one character.
bool Decode(Converter& dec, const unsigned char* bytes, size_t n, uint32_t& ch) {
    std::vector<unsigned char> out;
    if (!dec.run(bytes, n, out) || out.size() != 4) return false;
    ch = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
    return true;
}

// Encodes one character to code page 932; the code as a number
// (lead * 256 + trail for two bytes), or -1 when it cannot be encoded.
long Encode(Converter& enc, uint32_t ch) {
    const unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                                 static_cast<unsigned char>(ch >> 16), static_cast<unsigned char>(ch >> 24)};
    std::vector<unsigned char> out;
    if (!enc.run(in, sizeof in, out)) return -1;
    if (out.size() == 1) return out[0];
    if (out.size() == 2) return long(out[0]) << 8 | out[1];
    return -1;
}

bool InUserDefinedArea(unsigned code) { return code >= 0xF040 && code <= 0xF9FC; }

void Put16(std::vector<unsigned char>& img, size_t at, uint32_t v) {
    img[at] = static_cast<unsigned char>(v);
    img[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& img, size_t at, uint32_t v) {
    Put16(img, at, v & 0xFFFF);
    Put16(img, at + 2, v >> 16);
}

struct Run {
    uint32_t low;
    uint32_t count;
};

int Fail(const std::string& msg) {
    std::fprintf(stderr, "gen_glyphset: %s\n", msg.c_str());
    return 1;
}

std::string Hex(unsigned v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) return Fail("usage: gen_glyphset [OUTPUT]");

    Converter dec("UTF-32LE", "CP932");
    Converter enc("CP932", "UTF-32LE");
    if (!dec.ok() || !enc.ok()) return Fail("iconv has no CP932 converter");

    // Every character reached from the codes that belong to the glyph set.
    std::map<uint32_t, std::vector<unsigned>> sources;
    for (unsigned b = 0; b <= 0xFF; ++b) {
        if (!((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))) continue;
        const unsigned char byte = static_cast<unsigned char>(b);
        uint32_t ch;
        if (!Decode(dec, &byte, 1, ch)) return Fail("single byte 0x" + Hex(b, 2) + " does not decode");
        sources[ch].push_back(b);
    }
    for (unsigned code = 0x8000; code <= 0xFFFF; ++code) {
        if (InUserDefinedArea(code)) continue;
        const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
        uint32_t ch;
        if (Decode(dec, bytes, 2, ch)) sources[ch].push_back(code);
    }

    // Handles, in ascending character order; runs of consecutive characters.
    std::vector<uint32_t> handles;
    std::vector<Run> runs;
    for (const auto& [ch, codes] : sources) {
        if (ch > 0xFFFF) return Fail("character U+" + Hex(ch, 4) + " lies outside UTF-16's basic plane");
        const long code = Encode(enc, ch);
        if (code < 0) return Fail("U+" + Hex(ch, 4) + " decodes but does not encode");
        bool known = false;
        for (unsigned c : codes) known = known || c == static_cast<unsigned>(code);
        if (!known) return Fail("U+" + Hex(ch, 4) + " encodes to 0x" + Hex(unsigned(code), 4) +
                                ", a code that does not decode to it");
        handles.push_back(static_cast<uint32_t>(code));
        if (runs.empty() || runs.back().low + runs.back().count != ch)
            runs.push_back(Run{ch, 0});
        ++runs.back().count;
    }

    const size_t size = kHeaderBytes + runs.size() * kRunBytes + handles.size() * kHandleBytes;
    std::vector<unsigned char> img(size, 0);
    Put32(img, 0, static_cast<uint32_t>(size));
    Put32(img, 4, 0);
    Put32(img, 8, static_cast<uint32_t>(handles.size()));
    Put32(img, 12, static_cast<uint32_t>(runs.size()));
    size_t at = kHeaderBytes;
    for (const Run& r : runs) {
        Put16(img, at, r.low);
        Put16(img, at + 2, r.count);
        at += kRunBytes;
    }
    for (uint32_t h : handles) {
        Put32(img, at, h);
        at += kHandleBytes;
    }

    std::string src;
    src += "// Generated by tools/gen_glyphset from glibc's CP932 conversion tables.\n";
    src += "// Do not edit; rebuild it with the build target regen_glyphset.\n";
    src += "//\n";
    src += "// The Shift-JIS glyph set in resource form: " + std::to_string(handles.size()) + " glyphs in " +
           std::to_string(runs.size()) + " runs, " + std::to_string(size) + " bytes.\n";
    src += "#include \"driver/render/fonts/glyphset_932.h\"\n\n";
    src += "alignas(8) const BYTE g_GlyphSet932[" + std::to_string(size) + "] = {\n";
    auto bytesLine = [&](size_t from, size_t n) {
        src += "    ";
        for (size_t i = 0; i < n; ++i) src += "0x" + Hex(img[from + i], 2) + ",";
    };
    src += "    // header: cjThis, flAccel, cGlyphsSupported, cRuns\n";
    bytesLine(0, kHeaderBytes);
    src += "\n    // runs: wcLow, cGlyphs, reserved, handle pointer\n";
    at = kHeaderBytes;
    for (const Run& r : runs) {
        bytesLine(at, kRunBytes);
        src += "  // U+" + Hex(r.low, 4) + " x" + std::to_string(r.count) + "\n";
        at += kRunBytes;
    }
    src += "    // glyph handles, four to a line\n";
    for (; at < size; at += 4 * kHandleBytes) {
        bytesLine(at, std::min(4 * kHandleBytes, size - at));
        src += "\n";
    }
    src += "};\n\nconst DWORD g_GlyphSet932Size = sizeof(g_GlyphSet932);\n";

    std::fprintf(stderr, "gen_glyphset: %zu glyphs in %zu runs, %zu bytes\n", handles.size(), runs.size(), size);

    FILE* f = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!f) return Fail(std::string("cannot open ") + argv[1] + ": " + std::strerror(errno));
    const bool written = std::fwrite(src.data(), 1, src.size(), f) == src.size();
    const bool closed = argc == 2 ? std::fclose(f) == 0 : std::fflush(f) == 0;
    if (!written || !closed) return Fail("cannot write the output");
    return 0;
}
