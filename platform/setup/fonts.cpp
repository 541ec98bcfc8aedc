// Font families, FOT files and font resources of the simulated machine.
#include "platform/setup/fonts.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <strings.h>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/core/fontlibraries.h"
#include "platform/core/text.h"
#include "platform/setup/device_store.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/paths.h"
#include "platform/sim/profile.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"

namespace {

// Declared ahead because RegisteredFamily calls it before its definition.
std::string FontFileFamily(const std::string& winPath);

using qx::core::FromUtf8;
using qx::core::ToAnsi;

// The families added by AddFontResourceA on this machine in this run.
struct AddedFonts {
    explicit AddedFonts(qx::sim::SimSystem&) {}
    // Guards families, which AddFontResourceA appends to while MachineFontFamilies reads them.
    std::mutex mutex;
    std::vector<std::string> families;
};

#ifdef QX_HAVE_FONT_LIBRARIES
// The family of the font's name table in the machine's language (else
// English, else the first Windows family name); the face's own family name
// when the table has none.
std::string FamilyOf(const qx::core::FontLibraries* lib, FT_Face face) {
    const LANGID language = GetUserDefaultUILanguage();
    std::u16string best;
    int bestRank = 0;
    for (FT_UInt i = 0, n = lib->FT_Get_Sfnt_Name_Count(face); i < n; ++i) {
        FT_SfntName name{};
        // Only family names (id 1) of the Windows platform (3) in encodings 1 or 10 are
        // considered.
        if (lib->FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != 1 || name.platform_id != 3) continue;
        if (name.encoding_id != 1 && name.encoding_id != 10) continue;
        // The UI language ranks 3, US English (0x409) 2, any other 1; the strict comparison below
        // keeps the first name of each rank.
        int rank = name.language_id == language ? 3 : name.language_id == 0x409 ? 2 : 1;
        if (rank <= bestRank) continue;
        std::u16string text;
        // Decodes big-endian UTF-16 pairwise, e.g. bytes 0x00 0x41 give u'A'; an odd trailing byte
        // is dropped.
        for (FT_UInt at = 0; at + 1 < name.string_len; at += 2)
            text += static_cast<char16_t>(name.string[at] << 8 | name.string[at + 1]);
        best = text;
        bestRank = rank;
    }
    if (bestRank) return ToAnsi(best);
    // When no Windows family name was found, falls back to FreeType's family_name, or empty when
    // that is null.
    return face->family_name ? face->family_name : "";
}
#endif

std::string HostFamily(const std::filesystem::path& host) {
#ifdef QX_HAVE_FONT_LIBRARIES
    const qx::core::FontLibraries* lib = qx::core::FontLibraries::Get();
    FT_Library library = nullptr;
    // Without the libraries, or when FreeType fails to start, every file has an empty family, so
    // it is filtered out later and AddFontResourceA answers 0.
    if (!lib || lib->FT_Init_FreeType(&library) != 0) return {};
    std::string family;
    FT_Face face = nullptr;
    // A file FreeType cannot open as a face yields an empty family; the library is set up and
    // released on each call.
    if (lib->FT_New_Face(library, host.c_str(), 0, &face) == 0) {
        family = FamilyOf(lib, face);
        lib->FT_Done_Face(face);
    }
    lib->FT_Done_FreeType(library);
    return family;
#else
    (void)host;
    return {};
#endif
}

std::string WindowsFolder() {
    // Zeroed so a failing call returns an empty string.
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    return folder;
}

// A registered font file: a full path as it stands, a bare name in the
// Fonts folder or else the system folder.
std::string RegisteredFamily(const std::string& file) {
    // A backslash or colon marks a full path, used as it stands.
    if (file.find('\\') != std::string::npos || file.find(':') != std::string::npos)
        return FontFileFamily(file);
    // The Fonts folder is tried before System32; the first existing file wins, and a file in
    // neither gives an empty family.
    for (const char* folder : {"\\Fonts\\", "\\System32\\"}) {
        std::string path = WindowsFolder() + folder + file;
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return FontFileFamily(path);
    }
    return {};
}

std::vector<std::string> WinIniFiles() {
    std::vector<char> keys(32768);
    // A null key makes GetProfileStringA return every key name as NUL-separated strings ending in
    // an empty one; the loop steps by each name's length plus one.
    DWORD n = GetProfileStringA("fonts", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()));
    std::vector<std::string> files;
    for (DWORD i = 0; i < n && keys[i] != 0;) {
        std::string key(keys.data() + i);
        i += static_cast<DWORD>(key.size()) + 1;
        char value[MAX_PATH] = {};
        GetProfileStringA("fonts", key.c_str(), "", value, sizeof value);
        // Keys with empty values are skipped.
        if (*value) files.push_back(value);
    }
    return files;
}

std::vector<std::string> RegistryFiles() {
    std::vector<std::string> files;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return files;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        // cch is reset on every pass because RegEnumValueW overwrites it with the name length.
        DWORD cch = 16384, type = 0;
        WCHAR data[MAX_PATH] = {};
        // One WCHAR is held back so the zeroed buffer always stays NUL-terminated.
        DWORD size = sizeof data - sizeof(WCHAR);
        // Any failure, including the end of the values, ends the enumeration.
        if (RegEnumValueW(key, i, name, &cch, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ || type == REG_EXPAND_SZ) files.push_back(ToAnsi(data));
    }
    RegCloseKey(key);
    return files;
}

std::string FirstLine(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    std::string line;
    std::getline(in, line);
    // A resource file ends its path with CR LF, as CreateScalableFontResourceA writes it; the CR
    // is stripped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The family name of a font file (Windows path), empty when it is no font.
std::string FontFileFamily(const std::string& winPath) {
    auto* sys = qx::sim::SimSystem::Current();
    if (!sys) return {};
    auto host = sys->HostPath(std::string_view(winPath));
    return host.empty() ? std::string() : HostFamily(host);
}

// The families EnumFontFamiliesA offers, in its order.
std::vector<std::string> MachineFontFamilies() {
    std::vector<std::string> families;
    nlohmann::json record = qx::setup::ReadSetupRecord();
    for (const auto& f : record.value("fonts", nlohmann::json::array()))
        if (f.is_string()) families.push_back(ToAnsi(FromUtf8(f.get<std::string>())));
    for (const auto& file : WinIniFiles()) families.push_back(RegisteredFamily(file));
    for (const auto& file : RegistryFiles()) families.push_back(RegisteredFamily(file));
    if (auto* sys = qx::sim::SimSystem::Current()) {
        AddedFonts& added = sys->State<AddedFonts>();
        std::lock_guard<std::mutex> lock(added.mutex);
        families.insert(families.end(), added.families.begin(), added.families.end());
    }
    // Drops empty names and names that would not fit lfFaceName with their NUL, which keeps the
    // copy in EnumFontFamiliesA in bounds.
    families.erase(std::remove_if(families.begin(), families.end(),
                                  [](const std::string& f) { return f.empty() || f.size() >= LF_FACESIZE; }),
                   families.end());
    // Sorts case-insensitively with ties in byte order, so unique below removes only exact
    // duplicates: {"b","A","a","A"} becomes "A","A","a","b", then "A","a","b".
    std::sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

}  // namespace

int EnumFontFamiliesA(HDC, LPCSTR family, FONTENUMPROCA proc, LPARAM lParam) {
    // A null procedure answers 0 without enumerating.
    if (!proc) return 0;
    int answer = 1;
    for (const std::string& f : MachineFontFamilies()) {
        // A named family must match exactly, case included.
        if (family && *family && f != family) continue;
        LOGFONTA lf{};
        // Every family gets the same fixed metrics.
        lf.lfHeight = 12;
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        std::memcpy(lf.lfFaceName, f.c_str(), f.size() + 1);
        TEXTMETRICA tm{};
        tm.tmHeight = 12;
        tm.tmAveCharWidth = 6;
        tm.tmWeight = 400;
        tm.tmCharSet = 1;
        answer = proc(&lf, &tm, 4 /* TrueType */, lParam);
        if (answer == 0) break;
    }
    return answer;
}

BOOL CreateScalableFontResourceA(DWORD, LPCSTR fot, LPCSTR fontFile, LPCSTR path) {
    if (!fot || !fontFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string full = path && *path ? std::string(path) + "\\" + fontFile : std::string(fontFile);
    // An existing resource file fails before the font file is checked.
    if (GetFileAttributesA(fot) != INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    if (GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // With a current machine the path is expanded to a full Windows path.
    if (auto* sys = qx::sim::SimSystem::Current()) full = ToAnsi(qx::sim::FullWindowsPath(*sys, qx::core::FromAnsi(full)));
    if (!qx::sim::StoreWholeFile(qx::sim::AnsiToWide(fot), full + "\r\n", true)) return FALSE;
    SetLastError(NO_ERROR);
    return TRUE;
}

int AddFontResourceA(LPCSTR file) {
    auto* sys = qx::sim::SimSystem::Current();
    if (!sys || !file) return 0;
    std::string family = FontFileFamily(file);
    if (family.empty()) {
        auto host = sys->HostPath(std::string_view(file));
        // When the file is not itself a font, its first line is read as the font path a resource
        // file names.
        if (!host.empty()) family = FontFileFamily(FirstLine(host));
    }
    if (family.empty()) return 0;
    AddedFonts& added = sys->State<AddedFonts>();
    std::lock_guard<std::mutex> lock(added.mutex);
    // Repeated additions are stored again; MachineFontFamilies' unique merges them.
    added.families.push_back(family);
    return 1;
}
