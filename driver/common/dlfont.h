// Download-font descriptions kept in printer data: "FONT_NUM",
// "FONT%d_DATA", "FONT%d_CODE_NUM" and "FONT%d_CODE%02d".
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

// "FONT_NUM": three words, the second the number of download fonts.
struct DLFONTCOUNT {
    WORD Word0;
    WORD FontCount;
    WORD Word2;
};
static_assert(sizeof(DLFONTCOUNT) == 6);

// "FONT%d_DATA": 100 bytes; the driver reads the fields named here and keeps
// the rest as stored.
struct DLFONTDATA {
    BYTE Code[2];         // first two bytes, used in the font's command code
    WORD LogoFont;        // 1: a logo font
    char FontName[32];    // code page 932
    BYTE Reserved1[16];
    WORD MaxWidth;        // byte 52
    WORD Height;          // byte 54
    BYTE Reserved2[4];
    DWORD CodeCount;      // byte 60: number of DLFONTCODE entries
    BYTE Reserved3[8];
    WORD Word72;          // byte 72
    BYTE PitchBits;       // byte 74
    BYTE Family;          // byte 75
    BYTE CharSet;         // byte 76
    BYTE Italic;          // byte 77
    WORD Weight;          // byte 78
    WORD AvgWidth;        // byte 80
    WORD Ascent;          // byte 82
    BYTE FirstChar;       // byte 84
    BYTE Reserved4;
    BYTE LastChar;        // byte 86
    BYTE Reserved5[13];
};
static_assert(sizeof(DLFONTDATA) == 100);
static_assert(offsetof(DLFONTDATA, LogoFont) == 2 && offsetof(DLFONTDATA, FontName) == 4);
static_assert(offsetof(DLFONTDATA, MaxWidth) == 52 && offsetof(DLFONTDATA, Height) == 54);
static_assert(offsetof(DLFONTDATA, CodeCount) == 60 && offsetof(DLFONTDATA, Word72) == 72);
static_assert(offsetof(DLFONTDATA, PitchBits) == 74 && offsetof(DLFONTDATA, Weight) == 78);
static_assert(offsetof(DLFONTDATA, Ascent) == 82 && offsetof(DLFONTDATA, FirstChar) == 84);
static_assert(offsetof(DLFONTDATA, LastChar) == 86);

// One character of a download font: 6 bytes.
struct DLFONTCODE {
    WCHAR Char;
    WORD Word1;
    WORD Width;
};
static_assert(sizeof(DLFONTCODE) == 6);

inline constexpr int DLFONT_CODES_PER_PART = 4000;

// Always true; `dest` holds "FONT_NUM", or six zero bytes unless exactly six
// bytes came back.
BOOL ReadDownloadFontCount(HANDLE hPrinter, const WCHAR* printerName, DLFONTCOUNT* dest);

// Reads "FONT%d_DATA" of font n into the zeroed destination; true when the
// value could be read.
BOOL ReadDownloadFontData(HANDLE hPrinter, const WCHAR* printerName, DLFONTDATA* dest, int n);

// Reads up to `count` codes of font n from its parts of 4000 codes into the
// zeroed destination; answers the number of codes actually read (reading
// stops at the first part that is missing, too long or short).
int ReadDownloadFontCodes(HANDLE hPrinter, const WCHAR* printerName, DLFONTCODE* dest, int count, int n);
