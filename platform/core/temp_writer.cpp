/*
 * Writes and reads the "PID.N" part of temporary names and decides whether a leftover entry came
 * from a writer that has ended. TemporaryWriter checks the part through ParseNameNumber, and the
 * process id must lie below the host's pid_max, which LargestProcessId reads once.
 * LeftByEndedWriter first matches the prefix and the writer part. Only then does it call the
 * caller's look (LookAtFile for regular files). Last, it asks WriterEnded, which opens the process
 * by id and polls it without waiting.
 */
#include "platform/core/temp_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/error.h"
#include "platform/core/process.h"
#include "platform/core/handles.h"
#include "platform/core/wait.h"

namespace qx::core {
namespace {

constexpr std::string_view kTempInfix = ".tmp.";

// A number as a name carries it (decimal digits without a leading zero), at
// most `largest`.
bool ParseNameNumber(std::string_view digits, uint64_t largest, uint64_t* value) {
    // An empty string or a leading zero ("07") is refused, so each number has one spelling; a lone
    // "0" passes here.
    if (digits.empty() || (digits[0] == '0' && digits.size() > 1)) return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Overflow is checked before multiplying. With largest 4194303 and n 419430, digit 4 gives
        // (4194303-4)/10 = 419429 < n and fails, while digit 3 gives 419430 and passes.
        if (digit > largest || n > (largest - digit) / 10) return false;
        n = n * 10 + digit;
    }
    *value = n;
    return true;
}

// The largest process id the host gives: one below its pid_max, where it
// wraps; without /proc, the largest any Linux host can be set to give.
uint64_t LargestProcessId() {
    static const uint64_t largest = [] {
        constexpr uint64_t kLimit = 4194304;
        std::ifstream file("/proc/sys/kernel/pid_max");
        uint64_t value = 0;
        // An unreadable file or a value outside 2..kLimit falls back to kLimit. One is subtracted
        // because ids stay below pid_max: pid_max 32768 gives 32767.
        return (file >> value && value > 1 && value <= kLimit ? value : kLimit) - 1;
    }();
    return largest;
}

bool ParseWriter(std::string_view digits, DWORD* writer) {
    uint64_t id = 0;
    if (!ParseNameNumber(digits, LargestProcessId(), &id) || id == 0) return false;
    *writer = static_cast<DWORD>(id);
    return true;
}

// Whether `name` begins with `prefix`, its ASCII letters in either case when
// `foldCase`.
bool StartsWith(std::string_view name, std::string_view prefix, bool foldCase) {
    if (name.size() < prefix.size()) return false;
    // Only lowercase ASCII is raised by 32, so UTF-8 bytes always compare exactly.
    auto fold = [foldCase](char c) { return foldCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (size_t i = 0; i < prefix.size(); ++i)
        if (fold(name[i]) != fold(prefix[i])) return false;
    return true;
}

}  // namespace

std::string TemporaryNumbers(uint64_t number) {
    return std::to_string(GetCurrentProcessId()) + "." + std::to_string(number);
}

bool TemporaryWriter(std::string_view numbers, DWORD* writer) {
    const size_t dot = numbers.find('.');
    uint64_t counter = 0;
    // The counter must parse, but its value is dropped; a second dot makes the digit check fail.
    return dot != std::string_view::npos && ParseWriter(numbers.substr(0, dot), writer) &&
           ParseNameNumber(numbers.substr(dot + 1), UINT64_MAX, &counter);
}

std::string SaveCopyPrefix(std::string_view name) { return std::string(name) + std::string(kTempInfix); }

bool WriterEnded(DWORD writer) {
    // This process is still running, so its own files are never taken.
    if (writer == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, writer);
    // Only "no such process" counts as ended; ERROR_ACCESS_DENIED keeps the file.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool LeftByEndedWriter(const LeftoverForm& form, std::string_view name, const std::function<LeftoverLook()>& look) {
    if (!StartsWith(name, form.prefix, form.foldCase)) return false;
    const std::string_view rest = name.substr(form.prefix.size());
    DWORD writer = 0;
    const bool named = form.writer == LeftoverForm::kLockHolder
                           ? !rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos
                           : TemporaryWriter(rest, &writer);
    if (!named) return false;
    const LeftoverLook seen = look();
    // A wrong kind or another owner keeps the entry whatever its writer's state.
    if (!seen.writersKind || !seen.usersOwn) return false;
    if (form.writer == LeftoverForm::kLockHolder) return seen.unheld && seen.marked;
    return WriterEnded(writer);
}

LeftoverLook LookAtFile(int dir, const char* name) {
    struct stat st {};
    LeftoverLook seen;
    // A failed stat leaves both flags false, so a vanished entry is kept; AT_SYMLINK_NOFOLLOW
    // makes a link fail the regular-file test.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return seen;
    seen.writersKind = S_ISREG(st.st_mode);
    seen.usersOwn = st.st_uid == ::geteuid();
    return seen;
}

}  // namespace qx::core
