/*
 * Version resources for the simulated machine's files. Query checks the running program's own
 * version, set in-process by SetProgramVersion, before the per-machine JSON record kept in the
 * machine root. Lookup reads that record from disk on every call. SetFileVersion loads the whole
 * record, changes one entry and stores it again. GetFileVersionInfoW builds a fixed 92-byte block
 * whose fixed part holds the four version words, and VerQueryValueW answers only "\\" with a
 * pointer into that block; the ANSI calls convert the name and forward to the wide ones.
 */
#include "platform/sim/version.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/sim/files.h"
#include "platform/sim/json_file.h"
#include "platform/sim/paths.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

constexpr const char* kFileName = "fileversions.json";

// The versions of one machine, keyed by the file's place in the root (in
// lower case, as names are matched without regard to case).
struct VersionState {
    // durable is fixed when the state is built and passed to every WriteJsonRecord call.
    explicit VersionState(SimSystem& sys)
        : root(sys.Root()), file(sys.Root() / kFileName), durable(Durable(sys)) {}
    std::filesystem::path root;
    std::filesystem::path file;
    bool durable;
    std::mutex mutex;

    // Entries are dropped, not clamped, unless they are arrays of exactly four unsigned numbers
    // each at most 0xFFFF; for example [1,2,70000,4] is skipped whole.
    std::map<std::string, std::array<WORD, 4>> Load() {
        std::map<std::string, std::array<WORD, 4>> all;
        nlohmann::json j = ReadJsonRecord(file);
        for (auto& [key, v] : j.items()) {
            if (!v.is_array() || v.size() != 4) continue;
            std::array<WORD, 4> parts{};
            bool ok = true;
            for (size_t i = 0; i < 4; ++i) {
                if (!v[i].is_number_unsigned() || v[i].get<unsigned>() > 0xFFFF) ok = false;
                else parts[i] = static_cast<WORD>(v[i].get<unsigned>());
            }
            if (ok) all[key] = parts;
        }
        return all;
    }

    // The whole map is written on each call; a write error is only printed, so SetFileVersion
    // cannot report it to its caller.
    void Store(const std::map<std::string, std::array<WORD, 4>>& all) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [key, parts] : all) j[key] = {parts[0], parts[1], parts[2], parts[3]};
        if (int err = WriteJsonRecord(file, j, durable))
            std::fprintf(stderr, "machine: cannot save %s: %s; the old file is kept\n", file.c_str(), std::strerror(err));
    }

    // The key is the host path relative to the root with forward slashes; only ASCII A–Z are
    // folded, so names differing only in non-ASCII case get separate keys.
    std::string KeyOf(SimSystem& sys, std::u16string_view winPath) {
        std::string key = sys.HostPath(winPath).lexically_relative(root).generic_string();
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key;
    }
};

// The version block: a header naming the block, then the fixed part at a
// four-byte boundary.
struct VersionBlock {
    WORD wLength;
    WORD wValueLength;
    WORD wType;
    WCHAR szKey[16];
    WORD Padding;
    VS_FIXEDFILEINFO Value;
};
// Three WORDs (6 bytes) plus 16 WCHARs (32) end at 38, Padding brings Value to 40, and 40 + 52 =
// 92; VerQueryValueW reads the signature at this offset.
static_assert(offsetof(VersionBlock, Value) == 40 && sizeof(VersionBlock) == 92);

// 0: no version; -1: no file.
int Lookup(std::u16string_view winPath, std::array<WORD, 4>* parts) {
    SimSystem* sys = SimSystem::Current();
    if (!sys) return -1;
    std::error_code ec;
    // The file must exist on the host before the record is consulted, so a version set for a file
    // not yet created reads as "no file".
    if (!std::filesystem::is_regular_file(sys->HostPath(winPath), ec)) return -1;
    auto& state = sys->State<VersionState>();
    std::lock_guard lock(state.mutex);
    auto all = state.Load();
    auto it = all.find(state.KeyOf(*sys, winPath));
    if (it == all.end()) return 0;
    *parts = it->second;
    return 1;
}

}  // namespace

namespace {

// The program version is unset until SetProgramVersion runs; these three globals are read and
// written only under g_programMutex.
std::mutex g_programMutex;
bool g_hasProgramVersion = false;
std::array<WORD, 4> g_programVersion{};

// Whether the path names the running program's file (its version goes to
// *parts).
bool IsProgramFile(std::u16string_view winPath, std::array<WORD, 4>* parts) {
    std::lock_guard lock(g_programMutex);
    SimSystem* sys = SimSystem::Current();
    if (!g_hasProgramVersion || !sys) return false;
    auto fold = [](std::u16string s) {
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return s;
    };
    // Both sides are turned into full Windows paths and folded in ASCII only, so relative or
    // differently cased names of the program file still match.
    if (fold(FullWindowsPath(*sys, winPath)) != fold(FullWindowsPath(*sys, core::ProgramPath()))) return false;
    *parts = g_programVersion;
    return true;
}

}  // namespace

void SetProgramVersion(WORD a, WORD b, WORD c, WORD d) {
    std::lock_guard lock(g_programMutex);
    g_programVersion = {a, b, c, d};
    g_hasProgramVersion = true;
}

void SetFileVersion(SimSystem& sys, std::u16string_view winPath, WORD a, WORD b, WORD c, WORD d) {
    auto& state = sys.State<VersionState>();
    std::lock_guard lock(state.mutex);
    // Load, change and store run under both the state mutex and the machine lock, in that order.
    MachineLock machineLock(sys);
    auto all = state.Load();
    all[state.KeyOf(sys, winPath)] = {a, b, c, d};
    state.Store(all);
}

}  // namespace qx::sim

namespace {

bool Query(LPCWSTR name, std::array<WORD, 4>* parts) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The program file is answered first, even when the machine holds no such file.
    if (qx::sim::IsProgramFile(name, parts)) return true;
    int found = qx::sim::Lookup(name, parts);
    if (found < 0) SetLastError(ERROR_FILE_NOT_FOUND);
    if (found == 0) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found > 0;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    // The handle is zeroed even when the query fails.
    if (lpdwHandle) *lpdwHandle = 0;
    std::array<WORD, 4> parts{};
    return Query(lptstrFilename, &parts) ? sizeof(qx::sim::VersionBlock) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    std::array<WORD, 4> parts{};
    if (!Query(lptstrFilename, &parts)) return FALSE;
    // The name is checked before the buffer, so a missing file reports file-not-found rather than
    // a short buffer.
    if (lpData == nullptr || dwLen < sizeof(qx::sim::VersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Zero-initialised, so flags, OS, type and dates stay 0; the 15-character key plus its
    // terminator fills szKey's 16 units exactly.
    qx::sim::VersionBlock block{};
    block.wLength = sizeof block;
    block.wValueLength = sizeof(VS_FIXEDFILEINFO);
    const char16_t key[] = u"VS_VERSION_INFO";
    std::memcpy(block.szKey, key, sizeof key);
    block.Value.dwSignature = VS_FFI_SIGNATURE;
    block.Value.dwStrucVersion = VS_FFI_STRUCVERSION;
    block.Value.dwFileVersionMS = static_cast<DWORD>(parts[0]) << 16 | parts[1];
    block.Value.dwFileVersionLS = static_cast<DWORD>(parts[2]) << 16 | parts[3];
    block.Value.dwProductVersionMS = block.Value.dwFileVersionMS;
    block.Value.dwProductVersionLS = block.Value.dwFileVersionLS;
    std::memcpy(lpData, &block, sizeof block);
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return FALSE;
    if (std::u16string_view(lpSubBlock) != u"\\") return FALSE;
    const auto* bytes = static_cast<const BYTE*>(pBlock);
    DWORD signature = 0;
    // The signature is copied out because the caller's buffer may not be four-byte aligned; a
    // block with any other value at offset 40 is refused.
    std::memcpy(&signature, bytes + offsetof(qx::sim::VersionBlock, Value), sizeof signature);
    if (signature != VS_FFI_SIGNATURE) return FALSE;
    *lplpBuffer = const_cast<BYTE*>(bytes + offsetof(qx::sim::VersionBlock, Value));
    if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    // The null is forwarded so the wide call sets ERROR_INVALID_PARAMETER.
    if (!lptstrFilename) return GetFileVersionInfoSizeW(nullptr, lpdwHandle);
    return GetFileVersionInfoSizeW(qx::sim::AnsiToWide(lptstrFilename).c_str(), lpdwHandle);
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
    if (!lptstrFilename) return GetFileVersionInfoW(nullptr, dwHandle, dwLen, lpData);
    return GetFileVersionInfoW(qx::sim::AnsiToWide(lptstrFilename).c_str(), dwHandle, dwLen, lpData);
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    // A null sub-block fails without setting an error.
    if (!lpSubBlock) return FALSE;
    return VerQueryValueW(pBlock, qx::sim::AnsiToWide(lpSubBlock).c_str(), lplpBuffer, puLen);
}
