// Code pages: conversion between UTF-16 and the byte code pages the system
// uses (932 for everything Japanese, 1252 for Western device fonts, UTF-8 for
// host-side text), double-byte helpers and the ANSI code page.
#pragma once

#include "platform/core/wintypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_COMPOSITE = 0x00000002;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

inline constexpr DWORD WC_DISCARDNS = 0x00000010;
inline constexpr DWORD WC_SEPCHARS = 0x00000020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Converts UTF-16 to bytes of CodePage (932, 1252 or CP_UTF8; CP_ACP,
// CP_OEMCP and CP_THREAD_ACP mean 932). cchSrc -1 converts up to and
// including the terminator. cbDst 0 asks for the size. Answers the bytes
// written (or needed), 0 on failure with the last error set: 122 when dst is
// too small (nothing is written past cbDst), 87 for bad arguments.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// Converts bytes of CodePage to UTF-16; the same protocol as above, counted in
// UTF-16 code units.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// Lead byte of a double-byte character in the ANSI code page (932).
BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// Character stepping through ANSI (code page 932) text.
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);

UINT GetACP();
UINT GetOEMCP();

namespace qx::core {

// Shift-JIS lead bytes: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// What code page 932 gives for a pair it cannot decode.
inline constexpr char16_t kDefaultUnicodeChar932 = 0x30FB;

}  // namespace qx::core
