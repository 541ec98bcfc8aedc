// Lays out a self-contained information record in a caller's buffer: the
// fixed structure first, then the strings and blobs it points to. Run once to
// measure (no buffer) and once to fill; pointers are placed relative to the
// buffer's start, 2-aligned for strings and 8-aligned for blobs.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/wintypes.h"

namespace qx::spooler {

class InfoBuffer {
public:
    // `base` null measures only.
    InfoBuffer(BYTE* base, size_t structSize) : base_(base), used_(structSize) {}

    LPWSTR String(const std::u16string& text) { return reinterpret_cast<LPWSTR>(Place(text.c_str(), (text.size() + 1) * 2, 2)); }
    // A list of strings, each terminated, with one more terminator after them.
    LPWSTR MultiString(const std::vector<std::u16string>& items) {
        std::u16string all;
        for (const auto& s : items) {
            all += s;
            all += u'\0';
        }
        all += u'\0';
        return reinterpret_cast<LPWSTR>(Place(all.data(), all.size() * 2, 2));
    }
    // The text in code page 932, for the ANSI records.
    LPSTR Ansi(const std::string& bytes) { return static_cast<LPSTR>(Place(bytes.c_str(), bytes.size() + 1, 1)); }
    void* Blob(const std::vector<BYTE>& bytes) { return bytes.empty() ? nullptr : Place(bytes.data(), bytes.size(), 8); }

    template <class T>
    void Finish(const T& record) {
        if (base_) std::memcpy(base_, &record, sizeof record);
    }
    // An array of records: the records first, strings after all of them.
    template <class T>
    void FinishAt(size_t index, const T& record) {
        if (base_) std::memcpy(base_ + index * sizeof record, &record, sizeof record);
    }

    size_t Size() const { return used_; }

private:
    void* Place(const void* data, size_t bytes, size_t align) {
        used_ = (used_ + align - 1) / align * align;
        void* at = nullptr;
        if (base_) {
            at = base_ + used_;
            std::memcpy(at, data, bytes);
        }
        used_ += bytes;
        return at;
    }

    BYTE* base_;
    size_t used_;
};

// Runs `fill(InfoBuffer&)` to measure and, when the buffer is big enough, to
// fill; answers the last-error style result of the two-call protocol.
template <class Fill>
BOOL FillInfo(LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, size_t structSize, Fill&& fill) {
    constexpr DWORD kInvalidUserBuffer = 1784;
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InfoBuffer measure(nullptr, structSize);
    fill(measure);
    auto needed = static_cast<DWORD>(measure.Size());
    *pcbNeeded = needed;
    if (cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!buffer) {
        SetLastError(kInvalidUserBuffer);
        return FALSE;
    }
    InfoBuffer out(buffer, structSize);
    fill(out);
    return TRUE;
}

}  // namespace qx::spooler
