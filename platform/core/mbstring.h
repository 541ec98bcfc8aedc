// The C library's multibyte string functions in code page 932: a lead byte
// (0x81-0x9F, 0xE0-0xFC) and its trail byte are one character, so a trail
// byte is never taken for an ASCII character; letters compare without case
// only in their single-byte ASCII form. And _splitpath over such paths.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
int _mbsnbicmp(const unsigned char* string1, const unsigned char* string2, size_t count);
unsigned char* _mbsstr(const unsigned char* string, const unsigned char* strCharSet);
unsigned char* _mbschr(const unsigned char* string, unsigned int c);
unsigned char* _mbsrchr(const unsigned char* string, unsigned int c);

inline constexpr size_t _MAX_PATH = 260;
inline constexpr size_t _MAX_DRIVE = 3;
inline constexpr size_t _MAX_DIR = 256;
inline constexpr size_t _MAX_FNAME = 256;
inline constexpr size_t _MAX_EXT = 256;

// Splits a path into drive ("D:"), folder (with its leading and final
// backslash), name and extension (with its dot); any output may be null.
// Each part is cut to its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
