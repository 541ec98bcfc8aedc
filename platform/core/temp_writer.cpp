#include "platform/core/temp_writer.h"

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
    if (digits.empty() || (digits[0] == '0' && digits.size() > 1)) return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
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

}  // namespace

std::string TemporaryNumbers(uint64_t number) {
    return std::to_string(GetCurrentProcessId()) + "." + std::to_string(number);
}

bool TemporaryWriter(std::string_view numbers, bool numbered, DWORD* writer) {
    if (!numbered) return ParseWriter(numbers, writer);
    const size_t dot = numbers.find('.');
    uint64_t counter = 0;
    return dot != std::string_view::npos && ParseWriter(numbers.substr(0, dot), writer) &&
           ParseNameNumber(numbers.substr(dot + 1), UINT64_MAX, &counter);
}

std::string TemporaryFileName(std::string_view name, uint64_t number) {
    return std::string(name) + std::string(kTempInfix) + TemporaryNumbers(number);
}

bool TemporaryFileWriter(std::string_view name, DWORD* writer) {
    const size_t at = name.rfind(kTempInfix);
    return at != std::string_view::npos && at != 0 &&
           TemporaryWriter(name.substr(at + kTempInfix.size()), true, writer);
}

bool WriterEnded(DWORD writer) {
    if (writer == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, writer);
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace qx::core
