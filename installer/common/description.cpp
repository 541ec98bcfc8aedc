/*
 * Parses the comma-separated values of an install description read through GProfile: field
 * splitters, comma lists, decimal numbers, the Driver and Application sections, and the path-part
 * checks. All byte walks copy a code page 932 double-byte character as one pair, so a trail byte
 * is never tested as a delimiter. ReadApplicationSection first reads the AppFile entries of
 * Application and then switches GProfile to each entry's own section, so the profile's current
 * section changes as a side effect.
 */
#include "installer/common/description.h"

#include <cstring>

#include "installer/common/gprofile.h"
#include "platform/core/mbstring.h"

namespace qx::installer {

namespace {

// These are the Shift-JIS lead-byte ranges: 0x82 followed by any byte is copied as a pair.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Walks a value: the first field up to the first comma (with or without
// double quotes), then the later fields, blanks dropped; a field past the
// last output is dropped.
void Split(const CString& value, bool dropQuotes, CString* const* outputs, int count) {
    const char* s = value;
    int field = 0;
    for (size_t i = 0; s[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte followed by the terminator is handled as a single byte, so the walk never
        // reads past the end.
        if (IsLead(c) && s[i + 1]) {
            if (field < count) {
                *outputs[field] += s[i];
                *outputs[field] += s[i + 1];
            }
            ++i;
            continue;
        }
        if (c == ',') {
            // Two-field splitters join every later field into the second.
            if (!(count == 2 && field == 1)) ++field;
            continue;
        }
        if (field == 0) {
            // Only the first field drops double quotes, and it keeps its blanks. Later fields keep
            // their quotes and drop their blanks.
            if (dropQuotes && c == '"') continue;
        } else if (c == ' ') {
            continue;
        }
        // With three outputs, "x,y,z,w" gives "x", "y" and "z". The "w" lands in field 3 and is
        // discarded.
        if (field < count) *outputs[field] += static_cast<char>(c);
    }
}

}  // namespace

void SplitValuePair(const CString& value, CString& first, CString& second) {
    CString* outs[] = {&first, &second};
    Split(value, false, outs, 2);
}

void SplitQuotedPair(const CString& value, CString& first, CString& second) {
    CString* outs[] = {&first, &second};
    Split(value, true, outs, 2);
}

void SplitThreeFields(const CString& value, CString& first, CString& second, CString& third) {
    CString* outs[] = {&first, &second, &third};
    Split(value, true, outs, 3);
}

void SplitFourFields(const CString& value, CString& first, CString& second, CString& third, CString& fourth) {
    CString* outs[] = {&first, &second, &third, &fourth};
    Split(value, true, outs, 4);
}

void GetBaseName(const CString& fileName, CString& base) {
    const char* s = fileName;
    for (size_t i = 0; s[i]; ++i) {
        if (IsLead(static_cast<unsigned char>(s[i])) && s[i + 1]) {
            base += s[i];
            base += s[++i];
            continue;
        }
        // Stops at the first full stop: "a.b.txt" gives "a", and a name with no dot is copied
        // whole.
        if (s[i] == '.') return;
        base += s[i];
    }
}

void SplitCommaList(const CString& value, CString* entries, int count) {
    const char* s = value;
    int entry = 0;
    // Blanks are kept here. Once entry reaches count the loop ends, so "a,b,c" with count 2 gives
    // "a" and "b".
    for (size_t i = 0; s[i] && entry < count; ++i) {
        if (IsLead(static_cast<unsigned char>(s[i])) && s[i + 1]) {
            entries[entry] += s[i];
            entries[entry] += s[++i];
        } else if (s[i] == ',') {
            ++entry;
        } else {
            entries[entry] += s[i];
        }
    }
}

long ParseDecimal(const char* text, const char** end) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* digits = p;
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Accumulation stops once the value passes 2^31, so long digit runs cannot overflow. The
        // result is clamped afterwards: "99999999999" gives 2147483647 and "-99999999999" gives
        // -2147483648.
        if (value < 0x7FFFFFFFLL + 1) value = value * 10 + (*p - '0');
        ++p;
    }
    if (p == digits) {
        // With no digits, *end points at the start of the text, before any blanks or sign, as if
        // nothing had been read.
        if (end) *end = text;
        return 0;
    }
    if (end) *end = p;
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    if (value < -0x80000000LL) value = -0x80000000LL;
    return static_cast<long>(value);
}

void ReadDriverNames(GProfile& profile, CString (&names)[20], CString (&sections)[20], int& count) {
    profile.SetSection("Driver");
    // count is added to, not reset, and names and sections are appended to, so callers start from
    // 0 and empty strings. A missing number ends the list.
    for (int n = 1; n <= 20; ++n) {
        CString key;
        key.Format("DriverName%d", n);
        CString value = profile.GetSectionString(key, "");
        if (value.IsEmpty()) break;
        SplitValuePair(value, names[n - 1], sections[n - 1]);
        ++count;
    }
}

void ReadApplicationSection(GProfile& profile, CString& appInsDir, AppFileEntry (&entries)[10]) {
    // All ten entries are cleared first, so positions skipped below stay empty.
    for (auto& e : entries) e = AppFileEntry{};
    profile.SetSection("Application");
    appInsDir = profile.GetSectionString("AppInsDir");
    for (int n = 1; n <= 10; ++n) {
        CString key;
        key.Format("AppFile%d", n);
        CString value = profile.GetSectionString(key);
        if (value.IsEmpty()) break;
        std::string v(static_cast<LPCSTR>(value));
        size_t comma = v.find(',');
        // The value form is "kind,flag,file[,section]". For example, "1,0,mon.exe,Mon" gives kind
        // 1, flag 0, file mon.exe and section Mon. A value with an empty field, such as "1,,x", is
        // skipped, but later numbers are still read.
        if (comma == std::string::npos || comma == 0) continue;
        std::string rest = v.substr(comma + 1);
        if (rest.empty() || rest[0] == ',' || rest.find(',') == std::string::npos) continue;
        size_t comma2 = rest.find(',');
        std::string remainder = rest.substr(comma2 + 1);
        if (remainder.empty()) continue;
        AppFileEntry& e = entries[n - 1];
        std::string file, section;
        size_t comma3 = remainder.find(',');
        if (comma3 == 0) continue;
        if (comma3 == std::string::npos) {
            file = remainder;
        } else {
            file = remainder.substr(0, comma3);
            // The section keeps everything after the third comma, including any further commas.
            section = remainder.substr(comma3 + 1);
        }
        e.kind = static_cast<int>(ParseDecimal(v.substr(0, comma).c_str()));
        e.flag = static_cast<int>(ParseDecimal(rest.substr(0, comma2).c_str()));
        e.file = file.c_str();
        e.section = section.c_str();
    }
    for (auto& e : entries) {
        // The scan stops at the first entry without a file, so an entry skipped above also leaves
        // every entry after it without group, name and StartUp.
        if (e.file.IsEmpty()) break;
        if (e.section.IsEmpty()) continue;
        profile.SetSection(e.section);
        e.group = profile.GetSectionString("AppGroup");
        e.name = profile.GetSectionString("AppName");
        CString startUp = profile.GetSectionString("StartUp");
        // The comparison ignores case: "true" and "TRUE" give 1, and anything else, including an
        // empty value, gives 0.
        e.startUp = _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(startUp)),
                             reinterpret_cast<const unsigned char*>("TRUE")) == 0;
    }
}

namespace {

bool HasBadPart(const CString& text, bool allowBackslash) {
    const auto* s = reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(text));
    if (!*s) return true;
    if (!allowBackslash && _mbschr(s, '\\')) return true;
    if (_mbschr(s, '/') || _mbschr(s, ':') || _mbschr(s, '*') || _mbschr(s, '?')) return true;
    if (_mbsstr(s, reinterpret_cast<const unsigned char*>(".."))) return true;
    // For example, "Tools\\Bin" passes as a folder but fails as a name, while "..\\x", "C:x" and
    // "\\Tools" fail both tests.
    return s[0] == '\\';
}

}  // namespace

bool IsSafeFileName(const CString& name) { return !HasBadPart(name, false); }

bool IsSafeRelativeFolder(const CString& folder) { return !HasBadPart(folder, true); }

}  // namespace qx::installer
