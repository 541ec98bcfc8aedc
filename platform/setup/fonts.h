// Fonts of the simulated machine for programs: the font families a device
// context offers, scalable font resource files (FOT) and font resources
// added while the program runs.
//
// The families are those the machine's set-up declares ("fonts" of
// setup.json), those of the font files registered in WIN.INI's [fonts]
// section or under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts
// (a bare file name is looked for in the Fonts folder, then the system
// folder), and those added in this run; a file's family is read from its
// name table.
#pragma once

#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfFaceName) == 28);

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICA) == 56 && offsetof(TEXTMETRICA, tmFirstChar) == 44);

using FONTENUMPROCA = int (*)(const LOGFONTA* lpelf, const TEXTMETRICA* lpntm, DWORD FontType, LPARAM lParam);

// Calls the procedure once per family, in name order (only for the family
// named, when one is); stops when it answers 0. Answers the procedure's last
// answer, 1 when it was not called.
int EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);
// Writes the resource file: the font file's full path (lpszCurrentPath "\"
// lpszFontFile, or lpszFontFile alone without a path) and CR LF, in code
// page 932. An existing resource file fails with ERROR_FILE_EXISTS, a
// missing font file with ERROR_FILE_NOT_FOUND.
BOOL CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFont, LPCSTR lpszFontFile, LPCSTR lpszCurrentPath);
// Adds the font of a font file, or of the font file a resource file names,
// for the rest of the run; answers the number of fonts added (0 when the
// file holds or names no font).
int AddFontResourceA(LPCSTR lpszFilename);
