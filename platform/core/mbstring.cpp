/*
 * Implements the header's code page 932 string routines by walking strings one character at a
 * time, with CharLen deciding whether a lead byte and its trail byte form one step. Compare serves
 * both case-insensitive comparisons. The three searches advance the same way, so a match never
 * starts on a trail byte. _splitpath scans with the same stepping, then cuts its parts into caller
 * buffers through CopyPart.
 */
#include "platform/core/mbstring.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length in bytes of the character at `s` (1 or 2; a lead byte before the
// terminator counts alone).
size_t CharLen(const unsigned char* s) { return IsLead(s[0]) && s[1] ? 2 : 1; }

// Only ASCII lowercase is folded; two-byte characters never reach this, because they are compared
// by their full two-byte value.
unsigned char FoldAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Compares character by character, at most `count` bytes.
int Compare(const unsigned char* a, const unsigned char* b, size_t count) {
    size_t used = 0;
    while (used < count) {
        // At either terminator the raw byte difference decides, so a prefix sorts first: "ab"
        // against "abc" stops with 0 - 'c' and answers negative.
        if (!*a || !*b) return static_cast<int>(*a) - static_cast<int>(*b);
        size_t la = CharLen(a), lb = CharLen(b);
        // A double-byte character becomes lead*256+trail, at least 0x8100, so it sorts above every
        // single byte; a single 'a' becomes 0x41.
        unsigned int ca = la == 2 ? (a[0] << 8 | a[1]) : FoldAscii(a[0]);
        unsigned int cb = lb == 2 ? (b[0] << 8 | b[1]) : FoldAscii(b[0]);
        if (ca != cb) return ca < cb ? -1 : 1;
        a += la;
        b += lb;
        // The budget counts only the bytes of `a`; for _mbsicmp it is the largest size_t, so only
        // a terminator or a difference ends the loop.
        used += la;
    }
    return 0;
}

void CopyPart(char* out, size_t max, const std::string& part) {
    if (!out) return;
    // `max` includes the terminator, so _MAX_DRIVE 3 keeps at most "D:"; longer parts are cut, not
    // rejected.
    size_t n = std::min(part.size(), max - 1);
    std::memcpy(out, part.data(), n);
    out[n] = 0;
}

}  // namespace

int _mbsicmp(const unsigned char* a, const unsigned char* b) { return Compare(a, b, static_cast<size_t>(-1)); }

int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t count) { return Compare(a, b, count); }

unsigned char* _mbsstr(const unsigned char* s, const unsigned char* find) {
    size_t n = std::strlen(reinterpret_cast<const char*>(find));
    for (const unsigned char* at = s;; at += CharLen(at)) {
        // A byte match is tried at every character start, the terminator's position included, so
        // an empty `find` answers `s`.
        if (std::strncmp(reinterpret_cast<const char*>(at), reinterpret_cast<const char*>(find), n) == 0)
            return const_cast<unsigned char*>(at);
        if (!*at) return nullptr;
    }
}

unsigned char* _mbschr(const unsigned char* s, unsigned int c) {
    for (const unsigned char* at = s;; at += CharLen(at)) {
        // The terminator is tested before the loop stops, so c == 0 finds the end of the string.
        unsigned int ch = CharLen(at) == 2 ? (at[0] << 8 | at[1]) : at[0];
        if (ch == c) return const_cast<unsigned char*>(at);
        if (!*at) return nullptr;
    }
}

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
    const unsigned char* found = nullptr;
    for (const unsigned char* at = s;; at += CharLen(at)) {
        unsigned int ch = CharLen(at) == 2 ? (at[0] << 8 | at[1]) : at[0];
        // Each match overwrites the last, so the final one is returned.
        if (ch == c) found = at;
        if (!*at) break;
    }
    return const_cast<unsigned char*>(found);
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    std::string p = path ? path : "";
    std::string d;
    if (p.size() >= 2 && p[1] == ':') {
        d = p.substr(0, 2);
        p.erase(0, 2);
    }
    // The last separator and the last dot after it, double-byte aware.
    const auto* s = reinterpret_cast<const unsigned char*>(p.c_str());
    size_t lastSep = std::string::npos, lastDot = std::string::npos;
    // Stepping by character keeps a trail byte equal to '\' or '/' from being taken as a
    // separator.
    for (size_t i = 0; i < p.size(); i += CharLen(s + i)) {
        if (p[i] == '\\' || p[i] == '/') {
            lastSep = i;
            // A dot before the last separator belongs to the folder: "a.b\c" has no extension.
            lastDot = std::string::npos;
        } else if (p[i] == '.') {
            lastDot = i;
        }
    }
    std::string folder = lastSep == std::string::npos ? "" : p.substr(0, lastSep + 1);
    std::string rest = lastSep == std::string::npos ? p : p.substr(lastSep + 1);
    std::string extension;
    if (lastDot != std::string::npos) {
        extension = p.substr(lastDot);
        // lastDot lies after lastSep, so the extension is wholly inside rest: "x\a.tar.gz" gives
        // name "a.tar" and extension ".gz".
        rest.resize(rest.size() - extension.size());
    }
    CopyPart(drive, _MAX_DRIVE, d);
    CopyPart(dir, _MAX_DIR, folder);
    CopyPart(fname, _MAX_FNAME, rest);
    CopyPart(ext, _MAX_EXT, extension);
}
