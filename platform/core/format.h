// printf-style formatting into UTF-16 and code-page-932 buffers.
//
// Conversions: %d %i %u %x %X %c %C %s %S %p %%, with flags - 0 + space #,
// a width and a precision (either may be *), and size prefixes h, l, ll and
// I64. %ld is 32 bits wide, as LONG is. In the W functions %s and %c take
// UTF-16 and %S and %C code-page-932 bytes; in the A functions the reverse;
// %hs/%hc are always bytes and %ls/%lc/%ws/%wc always UTF-16. A null string
// prints as "(null)". No floating point.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/core/text.h"
#include "platform/core/wintypes.h"

// Unbounded as far as the caller is concerned, but never more than 1024
// units including the terminator; answers the units stored without it.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

// Writes at most count units. Answers the length when it fits (terminated
// when there is room for the terminator), else -1 with count units written
// and no terminator.
int _snwprintf(LPWSTR buffer, size_t count, LPCWSTR format, ...);

// Always terminated; answers 0, STRSAFE_E_INSUFFICIENT_BUFFER when the text
// was cut, or STRSAFE_E_INVALID_PARAMETER for an empty or oversized buffer.
HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...);

namespace qx::core {

// The same formatting into a string of any length.
std::u16string FormatW(const char16_t* format, ...);
std::u16string VFormatW(const char16_t* format, va_list args);
std::string FormatA(const char* format, ...);

}  // namespace qx::core
