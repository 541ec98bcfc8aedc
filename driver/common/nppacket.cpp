#include "driver/common/nppacket.h"

#include <cstdint>

namespace {

constexpr DWORD kLengthDigitsMax = 10;

bool CarriesLength(char mode) { return mode == '0' || mode == '3' || mode == '4'; }

}  // namespace

bool ParseDecimalDigits(const BYTE* text, size_t count, DWORD* value) {
    uint64_t v = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // Checking after every digit stops a long digit field from wrapping; it fails instead.
        if (v > 0xFFFFFFFFull) return false;
    }
    *value = static_cast<DWORD>(v);
    return true;
}

bool ReadNpPacketHead(const BYTE* bytes, size_t length, NpPacketHead* head) {
    NpPacketHead h;
    if (length < 7 || bytes[0] != 0x1B || bytes[1] != 'N' || bytes[2] != 'P' || !ParseDecimalDigits(bytes + 3, 3, &h.Count))
        return false;
    h.Mode = static_cast<char>(bytes[6]);
    h.LengthCarried = CarriesLength(h.Mode);
    if (!h.LengthCarried) {
        h.PayloadBytes = h.Count;
    } else if (h.Count >= 1 && h.Count <= kLengthDigitsMax && 7 + h.Count <= length &&
               ParseDecimalDigits(bytes + 7, h.Count, &h.PayloadBytes)) {
        h.LengthValid = true;
        h.HeadBytes = 7 + h.Count;
    }
    *head = h;
    return true;
}
