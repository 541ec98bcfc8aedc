// One simulated machine per fuzzing process, and the input written to a file
// of it, as a user's file would come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"

namespace qxfuzz {

// Writes the bytes to the Windows path; false when the file cannot be made.
inline bool WriteInputFile(const char* path, const uint8_t* data, size_t size) {
    static qx::sim::TempSimSystem system;
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);
    return true;
}

}  // namespace qxfuzz
