#include "platform/core/temp_writer.h"

#include "platform/core/error.h"
#include "platform/core/process.h"
#include "platform/core/handles.h"
#include "platform/core/wait.h"

namespace qx::core {
namespace {

// A number as a name carries it ("%u").
bool ParseNameNumber(std::string_view digits, DWORD* value) {
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1)) return false;
    unsigned long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    *value = static_cast<DWORD>(n);
    return true;
}

}  // namespace

bool TemporaryWriter(std::string_view numbers, bool numbered, DWORD* writer) {
    if (!numbered) return ParseNameNumber(numbers, writer);
    const size_t dot = numbers.find('.');
    DWORD counter = 0;
    return dot != std::string_view::npos && ParseNameNumber(numbers.substr(0, dot), writer) &&
           ParseNameNumber(numbers.substr(dot + 1), &counter);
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
