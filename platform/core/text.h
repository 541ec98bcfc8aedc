// String helpers on UTF-16 text and on code-page-932 byte text, and
// conversions between std::u16string and byte strings for platform code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/wintypes.h"

int lstrlenW(LPCWSTR lpString);
int lstrlenA(LPCSTR lpString);
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 units and always terminates (when
// iMaxLength > 0).
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);
// Ordinal comparisons answering -1, 0 or 1; a null string sorts first. The
// "i" forms fold ASCII letters only, and never the trail byte of a
// double-byte character.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// Case mapping of ASCII letters in place (double-byte characters are left
// alone). A pointer whose value is below 0x10000 is a single character
// instead; the converted character is then answered the same way.
LPWSTR CharUpperW(LPWSTR lpsz);
LPSTR CharUpperA(LPSTR lpsz);
LPWSTR CharLowerW(LPWSTR lpsz);
LPSTR CharLowerA(LPSTR lpsz);
DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);

// Bounded copy and append that always terminate; the answer is 0 on success
// or a failure HRESULT (truncated / bad argument).
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007A);
inline constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057);
inline constexpr size_t STRSAFE_MAX_CCH = 2147483647;
HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
HRESULT StringCchLengthA(LPCSTR psz, size_t cchMax, size_t* pcchLength);

namespace qx::core {

// Conversions through a code page; characters it cannot hold become '?'.
std::string ToCodePage(UINT codePage, std::u16string_view text);
std::u16string FromCodePage(UINT codePage, std::string_view bytes);

// Code page 932 (the ANSI code page of the programs).
inline std::string ToAnsi(std::u16string_view text) { return ToCodePage(932, text); }
inline std::u16string FromAnsi(std::string_view bytes) { return FromCodePage(932, bytes); }

// UTF-8 (host paths and messages); ill-formed input becomes U+FFFD.
inline std::string ToUtf8(std::u16string_view text) { return ToCodePage(CP_UTF8, text); }
inline std::u16string FromUtf8(std::string_view bytes) { return FromCodePage(CP_UTF8, bytes); }

// Length of a byte string cut to at most maxBytes without splitting a
// code-page-932 double-byte character.
size_t CutAnsi(std::string_view bytes, size_t maxBytes);

// Bytes as lower-case hex digits, two per byte (records in reports and logs).
std::string ToHex(const void* data, size_t size);
// Hex digits, two per byte, either case, nothing else; false otherwise.
bool FromHex(std::string_view text, std::vector<unsigned char>* bytes);

}  // namespace qx::core
