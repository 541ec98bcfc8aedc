// The head of an NP packet, read the same way by the driver's spool writer
// and by the stream lister: ESC "NP", three decimal digits, a mode character;
// for the modes '0' (data), '3' (page header) and '4' (job end) the three
// digits count the decimal digits of the payload length that follows the
// mode, for the other modes they are the payload length themselves.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

struct NpPacketHead {
    char Mode = 0;
    DWORD Count = 0;             // the three digits
    bool LengthCarried = false;  // the mode carries a decimal payload length
    bool LengthValid = false;    // ... of 1-10 digits, all present, fitting 32 bits
    DWORD HeadBytes = 7;         // 7, plus the length digits when they are valid
    DWORD PayloadBytes = 0;      // the carried length, or Count for the other modes
};

// Decimal digits of a field of `count` bytes; false when any is not a digit
// or the value does not fit 32 bits.
bool ParseDecimalDigits(const BYTE* text, size_t count, DWORD* value);

// True when `bytes` (of `length`) begins with ESC "NP", three digits and a
// mode character; fills `head`. A carried length whose digits are missing or
// malformed leaves LengthValid false.
bool ReadNpPacketHead(const BYTE* bytes, size_t length, NpPacketHead* head);
