// The KVML commands of queued text and barcodes: rotation and position of
// an item, character expansion, spacing and pitch, outline sizes, sequential
// numbering, reverse areas and the font selection with its text. Every
// command goes through WriteOutput; the Format* forms are the same bytes
// for one command, without a device.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

struct PDEV;
struct NUMBERINGPARAM;

// Pitch modes.
inline constexpr int PITCH_FIXED = 1;
inline constexpr int PITCH_PROPORTIONAL = 2;

// Data longer than this leaves as a data packet of its own.
inline constexpr DWORD LARGE_DATA_BYTES = 32768;

// ESC "L%02d%02d", each factor held to 1-12.
void WriteExpansionCommand(PDEV* pdev, int ex, int ey);
// ESC "PS" for proportional pitch, ESC "PR" otherwise.
void WriteCmdPSPR(PDEV* pdev, int pitchMode);
void WriteCmdPS(PDEV* pdev);
// ESC "P%d": extra dots between characters.
void WritePitchCommand(PDEV* pdev, int pitch);
// ESC "$A" (proportional) or "$B" and ",%d,%d,%d": the outline resident size;
// nothing for a style above 9.
int FormatOutlineFontCommand(char* dest, size_t size, int pitchMode, int width, int height, int style);
void WriteOutlineFontCommand(PDEV* pdev, int pitchMode, int width, int height, int style);
// ESC "F%04d%c%04d,%02d,%02d,%1d": sequential numbering; nothing when a
// value is outside its field.
int FormatSequenceCommand(char* dest, size_t size, const NUMBERINGPARAM& numbering);
void WriteSequenceCommand(PDEV* pdev, const NUMBERINGPARAM& numbering);
// ESC "(%d,%d": reverse area of a length and a height in dots.
void WriteCmdParen(PDEV* pdev, int length, int height);

// Rotation and position of an item (see the text writer): the download-font
// and rotate corrections, the page rotation, then the three commands.
void WriteItemPosition(PDEV* pdev, LONG x, LONG y, int angle, int cellWidth, int cellHeight, int rotate, WORD kind,
                       int doubleByte);
// Font selection: ESC, the font code (at most 7 characters), the code's
// suffixes, then the text bytes. `simulation` and `height` are read for
// outline codes ("RD"), the text length for download codes ("RF").
struct FONTSELECT {
    const char* Code;     // zero-terminated
    int Digit;
    int Bold;
    int Simulation;
    int Height;
    int ExpandX;
    int ExpandY;
};
// The command head without the text; answers its length.
int FormatFontSelectHead(char* dest, size_t size, const FONTSELECT& select, DWORD textLength);
void WriteFontSelect(PDEV* pdev, const FONTSELECT& select, const BYTE* text, DWORD length);

// Writes a block of any size: through the output buffer below 32768 bytes,
// else as one data packet of its own. Answers 1.
int WriteLargeData(PDEV* pdev, const void* data, DWORD length);

// A file packet (written without the automatic packet header) whose path,
// UTF-16LE bytes cut to 510 and terminated, the spool writer replaces by
// the record's command, count and the file's bytes.
struct NPFILEHEADER;
void WriteFilePacket(PDEV* pdev, NPFILEHEADER record, const BYTE* path, DWORD pathBytes);

// Text that a following command ends carries no ESC: each becomes a space.
void BlankEscapes(BYTE* text, DWORD length);
