// Text helpers of the driver libraries: conversions between UTF-16 and the
// printer's code pages, the device-name part of a printer name, a decimal
// parser, the code-page-932 lead-byte test and bounded formatters.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/core/wintypes.h"

inline constexpr int DEVICE_NAME_CHARS = MAX_PATH;  // destination of GetDeviceNamePart
inline constexpr int MB_TO_WIDE_BYTES = 32;         // bytes MultiByteToWide converts
inline constexpr int MB_TO_WIDE_CHARS = 33;         // its destination, in characters

// Converts `length` characters of `text` into `dest` (zeroed first) and
// answers the byte length up to the first 0. The last byte of `dest` is
// always 0; a text that does not fit is cut at a character boundary, so a
// double-byte character of code page 932 is never split.
int WideToMultiByte(const WCHAR* text, int length, char* dest, int destSize, UINT codePage);

// Converts at most the first 32 bytes of `text` (less when it ends sooner,
// and without a double-byte character of code page 932 cut in two) into a
// 33-character destination; answers the length in characters.
int MultiByteToWide(const char* text, WCHAR* dest, UINT codePage);

// The device-name part of a printer name into a 260-character destination:
// in mode 2 from after the last backslash, up to the first comma, at most 259
// characters, terminated. Answers `dest`, or null for a null name.
WCHAR* GetDeviceNamePart(WCHAR* dest, const WCHAR* name, int mode);

// The decimal number at the start of a text: spaces, an optional sign and
// decimal digits (none reads as 0).
struct DecimalNumber {
    INT Wrapped;   // the number modulo 2^32
    INT Held;      // the number, or the end of INT's range it lies beyond
    size_t Begin;  // the sign and digits as the text writes them: [Begin, End)
    size_t End;
};
DecimalNumber ReadDecimal(const char* text);
// The number modulo 2^32 (ReadDecimal's Wrapped).
INT ParseDecimal(const char* text);
INT ParseDecimal(const WCHAR* text);

// FALSE for an empty text or one of half-width and full-width spaces only.
BOOL HasVisibleText(const WCHAR* text);
// The first of the first `count` characters of `text` that does not come
// back the same through code page 932 (Index -1 when every one does):
// Lacked when the code page has no form of it (it becomes '?'), else its
// form reads back as another character (U+301C as U+FF5E, U+00A5 as a backslash).
struct CodePageMiss {
    int Index;
    bool Lacked;
};
CodePageMiss FindCodePageMiss(const WCHAR* text, int count);
// FALSE when one of the first `count` characters does not come back the
// same through code page 932 (FindCodePageMiss).
BOOL IsCodePageText(const WCHAR* text, int count);

// Code page 932 lead bytes: 0x81-0x9F and 0xE0-0xFC.
bool IsDbcsLeadByte(BYTE b);

// Formats into `dest` of `destSize` elements (always terminated when
// destSize > 0; output that does not fit is cut). Conversions: %d %u %ld %lu
// %c %s %x %X %%, with the '0' and '-' flags and a width; %ld reads a 32-bit
// value. FormatStringW's %s and %c take UTF-16. Both answer the length
// written.
// The compiler checks FormatStringA's arguments against its format; a
// formatting function of its own passes its arguments on to FormatStringVA
// and carries the same attribute, so its callers are checked too.
int FormatStringA(char* dest, size_t destSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatStringVA(char* dest, size_t destSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int FormatStringW(WCHAR* dest, size_t destSize, const WCHAR* format, ...);

// Length of a UTF-16 string, never looking past `max` characters.
size_t BoundedLength(const WCHAR* s, size_t max);
// Copies at most `maxChars` characters of `src` (stopping at its terminator
// and never reading past `srcChars`) into `dest` and terminates it;
// `dest` must hold maxChars + 1 characters.
void CopyBounded(WCHAR* dest, size_t maxChars, const WCHAR* src, size_t srcChars);
