#include "platform/setup/setupapi.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <strings.h>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/sim/files.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

bool qx::setup::IsOemInfName(const char* name) {
    if (!name) return false;
    size_t n = std::strlen(name);
    if (n < 8 || n > 11 || strncasecmp(name, "oem", 3) != 0 || strcasecmp(name + n - 4, ".inf") != 0) return false;
    for (size_t i = 3; i < n - 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

BOOL SetupUninstallOEMInfA(LPCSTR InfFileName, DWORD, PVOID) {
    if (!qx::setup::IsOemInfName(InfFileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string inf = std::string("C:\\Windows\\INF\\") + InfFileName;
    if (GetFileAttributesA(inf.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    SetFileAttributesA(inf.c_str(), 0);
    if (!DeleteFileA(inf.c_str())) return FALSE;
    std::string pnf = inf.substr(0, inf.size() - 4) + ".PNF";
    DeleteFileA(pnf.c_str());
    return TRUE;
}

namespace {

constexpr const char* kInfFolder = "C:\\Windows\\INF";

// A file's bytes; false when it cannot be read.
bool ReadBytes(const std::string& path, std::string* bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) bytes->append(chunk, got);
    CloseHandle(h);
    return ok;
}

// The OEM copies of the INF folder by number.
std::vector<std::pair<int, std::string>> OemCopies() {
    std::vector<std::pair<int, std::string>> copies;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((std::string(kInfFolder) + "\\oem*.inf").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return copies;
    do {
        if (qx::setup::IsOemInfName(found.cFileName))
            copies.emplace_back(std::atoi(found.cFileName + 3), found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return copies;
}

// Hands the copy's full path to the caller's buffer (two-call protocol).
BOOL AnswerDestination(const std::string& path, PSTR buffer, DWORD size, PDWORD required, PSTR* component) {
    DWORD needed = static_cast<DWORD>(path.size() + 1);
    if (required) *required = needed;
    if (buffer) {
        if (size < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer, path.c_str(), needed);
        if (component) *component = buffer + path.find_last_of('\\') + 1;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

// The precompiled companion of the copy `base`.inf, stored whole.
bool StoreCompanion(const std::string& base) {
    return qx::sim::StoreWholeFile(qx::sim::AnsiToWide(base + ".PNF"), "") != FALSE;
}

// A copy found without its companion is completed, and a run whose own
// companion cannot be stored takes its copy back, under the machine's lock:
// so a copy another run answered is never taken back under it.
std::unique_ptr<qx::sim::MachineLock> LockCopies() {
    const qx::sim::SimSystem* machine = qx::sim::SimSystem::Current();
    return machine ? std::make_unique<qx::sim::MachineLock>(*machine) : nullptr;
}

// What the copy `base`.inf is to an INF of `bytes`: another INF (or none
// any more), or the same one, which has its companion. A run killed between
// its copy and the companion leaves a copy without one: it is stored whole
// now, and when it cannot be, the answer is a failure with the disk's error.
enum class Copy { kOther, kSame, kFailed };
Copy CopyOf(const std::string& base, const std::string& bytes) {
    const auto lock = LockCopies();
    std::string held;
    if (!ReadBytes(base + ".inf", &held) || held != bytes) return Copy::kOther;
    if (GetFileAttributesA((base + ".PNF").c_str()) != INVALID_FILE_ATTRIBUTES) return Copy::kSame;
    return StoreCompanion(base) ? Copy::kSame : Copy::kFailed;
}

constexpr int kLastOemNumber = 9999;  // oemN.inf with at most four digits

}  // namespace

BOOL SetupCopyOEMInfA(PCSTR source, PCSTR, DWORD mediaType, DWORD, PSTR destination, DWORD destinationSize,
                      PDWORD requiredSize, PSTR* component) {
    if (!source || mediaType > SPOST_URL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string bytes;
    if (!ReadBytes(source, &bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto answer = [&](const std::string& base) {
        return AnswerDestination(base + ".inf", destination, destinationSize, requiredSize, component);
    };
    // The copy of the same bytes that is there answers.
    const auto copies = OemCopies();
    for (const auto& [number, name] : copies) {
        const std::string base = std::string(kInfFolder) + "\\" + name.substr(0, name.size() - 4);
        if (Copy c = CopyOf(base, bytes); c != Copy::kOther) return c == Copy::kSame ? answer(base) : FALSE;
    }
    auto taken = [&](int number) {
        for (const auto& copy : copies)
            if (copy.first == number) return true;
        return false;
    };
    CreateDirectoryA(kInfFolder, nullptr);
    // The lowest free number. The copy is made only as a new file: a number
    // another run takes meanwhile answers 80, and the next one is tried, or
    // that run's copy answers when it holds the same bytes.
    for (int number = 0; number <= kLastOemNumber; ++number) {
        if (taken(number)) continue;
        const std::string base = std::string(kInfFolder) + "\\oem" + std::to_string(number);
        if (!CopyFileA(source, (base + ".inf").c_str(), TRUE)) {
            if (GetLastError() != ERROR_FILE_EXISTS) return FALSE;
            if (Copy c = CopyOf(base, bytes); c != Copy::kOther) return c == Copy::kSame ? answer(base) : FALSE;
            continue;
        }
        SetFileAttributesA((base + ".inf").c_str(), 0);
        // Its precompiled companion, stored whole; without it the copy is
        // taken back, unless another run found it meanwhile and completed it.
        if (!StoreCompanion(base)) {
            const DWORD error = GetLastError();
            const auto lock = LockCopies();
            if (GetFileAttributesA((base + ".PNF").c_str()) != INVALID_FILE_ATTRIBUTES) return answer(base);
            DeleteFileA((base + ".inf").c_str());
            SetLastError(error);
            return FALSE;
        }
        return answer(base);
    }
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
}

DWORD SetupDecompressOrCopyFileA(PCSTR source, PCSTR target, PUINT compressionType) {
    if (!source || !target) return ERROR_INVALID_PARAMETER;
    if (compressionType) *compressionType = 0;
    if (!CopyFileA(source, target, FALSE)) return GetLastError();
    return NO_ERROR;
}

BOOL UpdateDriverForPlugAndPlayDevicesA(HWND, LPCSTR hardwareId, LPCSTR infPath, DWORD, PBOOL rebootRequired) {
    if (!hardwareId || !*hardwareId || !infPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (GetFileAttributesA(infPath) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (rebootRequired) *rebootRequired = FALSE;
    if (qx::setup::BindDriver(hardwareId, infPath) == 0) {
        SetLastError(ERROR_NO_SUCH_DEVINST);
        return FALSE;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}
