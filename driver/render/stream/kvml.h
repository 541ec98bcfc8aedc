// The KVML command stream: the five blocks of a job (job header, page
// header, page body, page trailer, job trailer), the commands inside them,
// the raster image that carries the band bitmap, and the transform from band
// positions to printer positions. Every command is appended with WriteOutput.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "driver/common/devmode_values.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

struct PDEV;

inline constexpr char KVML_ESC = '\x1B';

// Label size limits in dots.
inline constexpr LONG LABEL_WIDTH_MAX = 1248;
inline constexpr LONG LABEL_LENGTH_MAX = 2400;
// Job names and overlay comments are cut to this many bytes of code page 932.
inline constexpr int KVML_NAME_BYTES = 16;
inline constexpr int KVML_NAME_CHARS = 32;     // characters of the name converted
// Bytes reserved beside each raster block when the scratch buffer fills.
inline constexpr DWORD RASTER_BLOCK_SLACK = 256;
inline constexpr int RASTER_GROUP_ROWS = 8;
inline constexpr int RASTER_GAP_COLUMNS = 8;   // this many empty columns end a run

// ---------------------------------------------------------------------------
// Blocks.

void WriteJobHeader(PDEV* pdev);
void WritePageHeader(PDEV* pdev);
void WritePageBody(PDEV* pdev);
void WritePageTrailer(PDEV* pdev);
void WriteJobTrailer(PDEV* pdev);
// At a reset: when the job trailer would apply, one job-end packet of what
// is buffered (no commands).
void FlushJobTrailer(PDEV* pdev);

// ---------------------------------------------------------------------------
// Commands.

void WriteBlockStart(PDEV* pdev);
void WriteBlockEnd(PDEV* pdev);
void WriteSpeedCommand(PDEV* pdev);
void WriteDensityCommand(PDEV* pdev);
void WriteBasePointCommand(PDEV* pdev);
void WriteMoveModeCommand(PDEV* pdev);
void WriteOffsetCommand(PDEV* pdev);
void WriteSensorCommand(PDEV* pdev);
void WriteLabelSizeCommand(PDEV* pdev);
void WriteGapCommand(PDEV* pdev);
void WriteJobNameCommand(PDEV* pdev);
void WriteKC1Command(PDEV* pdev);
void WriteRotationCommand(PDEV* pdev);
void WriteRotationReset(PDEV* pdev);
void WriteOverlayCallCommand(PDEV* pdev);
void WriteCopiesCommand(PDEV* pdev);
void WriteCutCommand(PDEV* pdev);
void WriteLabelStopCommand(PDEV* pdev);
void WriteOverlayRegisterCommand(PDEV* pdev);
void WriteOverlayMessage(PDEV* pdev);
void WriteEndCutCommand(PDEV* pdev);

// Positions and rules with printer coordinates (already transformed). A
// negative position is written as 0.
void WriteHPosition(PDEV* pdev, LONG column);
void WriteVPosition(PDEV* pdev, LONG row);
void WriteVLine(PDEV* pdev, LONG width, LONG length);
void WriteHLine(PDEV* pdev, LONG width, LONG length);
void WriteBox(PDEV* pdev, LONG width, LONG verticalLength, LONG horizontalLength);

// ---------------------------------------------------------------------------
// Command formatters: the bytes of each command from plain arguments. Each
// writes a terminated text into `dest` (`size` bytes) and answers its
// length; 0 and an empty text when the command is not sent for these
// arguments. Every writer above is one of these applied to the device's
// settings.

struct LABELSIZE;

// Job header. 255 (SETTING_FOLLOW_PRINTER) sends no speed, density, issue
// mode or sensor command; a negative option value takes the command's first
// character '0' (speed, density level, issue mode), 'A' (density letter) or
// '2' (sensor).
int FormatSpeedCommand(char* dest, size_t size, int printSpeed, int headDensity);       // ESC CS n
int FormatDensityCommand(char* dest, size_t size, int paperKind, int thickness);        // ESC #E level letter
int FormatBasePointCommand(char* dest, size_t size, int verticalBase, int horizonBase); // ESC A3V±nnnH±nnn
int FormatMoveModeCommand(char* dest, size_t size, int moveMode, int mecha);            // ESC PM c
// ESC PO0/PO1/PO2 (the stop offset of the mechanism, none for continuous)
// and ESC PO3 (the pitch offset).
int FormatOffsetCommands(char* dest, size_t size, int mecha, const DRVEXTRA& ext);
int FormatSensorCommand(char* dest, size_t size, int sensorKind);                       // ESC IG c
int FormatLabelSizeCommand(char* dest, size_t size, const LABELSIZE& label);            // ESC A1 llll wwww
int FormatGapCommand(char* dest, size_t size, int gapDots);                             // ESC TG nn
// Page header and body.
int FormatJobNameCommand(char* dest, size_t size, const WCHAR* documentName, size_t chars);  // ESC WK name
int FormatRotationCommand(char* dest, size_t size, PageRotation rotation);              // ESC % n
int FormatRotationReset(char* dest, size_t size, int orient, int flip);                 // ESC %0 after a turned page
// Page trailer.
int FormatOverlayCallCommand(char* dest, size_t size, int callKey);                     // ESC / nn
int FormatCopiesCommand(char* dest, size_t size, DWORD copyCount);                      // ESC Q n
int FormatLabelStopCommand(char* dest, size_t size, int yoshi);                         // ESC EP
int FormatOverlayRegisterCommand(char* dest, size_t size, int saveKey, const WCHAR* comment,
                                 size_t chars);                                         // ESC & nn comment
// A number in decimal (a minus sign first when negative), at least
// `minDigits` digits with leading zeros, unterminated; answers its length
// (at most 11 + minDigits bytes). For the commands sent most often, written
// without the general formatter.
int PutDecimal(char* dest, int32_t value, int minDigits = 1);
// Positions and rules.
int FormatHPosition(char* dest, size_t size, LONG column);                              // ESC H n (column + 1)
int FormatVPosition(char* dest, size_t size, LONG row);                                 // ESC V n (row + 1)
int FormatVLine(char* dest, size_t size, LONG width, LONG length);                      // ESC FW ww V llll
int FormatHLine(char* dest, size_t size, LONG width, LONG length);                      // ESC FW ww H llll
int FormatBox(char* dest, size_t size, LONG width, LONG verticalLength, LONG horizontalLength);

// ---------------------------------------------------------------------------
// Helpers the writers share (pure, so they can be checked on their own).

// The first 32 characters of `text` (at most `chars`, stopping at a
// terminator) in code page 932, cut to 16 bytes, or to 15 when a double-byte
// character starts at the 16th byte, with control characters blanked (the
// name ends at the next command, so it must not start one). Answers the byte
// count; `dest` holds at least 17 bytes and is terminated.
int CutNameForPrinter(const WCHAR* text, size_t chars, char* dest);

// Label length and width in dots for the label-size command.
struct LABELSIZE {
    LONG Length;
    LONG Width;
};
LABELSIZE ClampLabelSize(LONG pageWidthDots, LONG pageHeightDots, int orient, int headDensity);

// The cut command for one page trailer; an empty text when none applies.
// `cutNum` below 1 counts as 1.
int FormatCutCommand(char* dest, size_t size, int controlCut, int cutting, int cutNum, DWORD copyCount,
                     DWORD jobPageCount);

// Everything TransformPosition reads, in dots.
struct TRANSFORMINPUT {
    LONG PrintableLeft;
    LONG PrintableTop;
    LONG PrintableWidth;
    LONG LabelWidth;
    LONG LabelHeight;
    LONG GapSize;
    LONG MaxPrintWidth;
    int Position;
    int SensorKind;
    int RotationMode;
    int HeadDensity;
};
void TransformPoint(const TRANSFORMINPUT& in, LONG* x, LONG* y);
// Maps a band position to printer coordinates in place, with the device's
// paper, settings and rotation.
void TransformPosition(PDEV* pdev, LONG* x, LONG* y);
// The page position of the band bitmap's first pixel: the band's origin,
// counted from 0 where it lies above or left of the page.
POINTL BandPagePosition(const PDEV* pdev);

// The printer positions a page's drawing may reach, after the transform:
// x below Width and y below Length, both at least 0. An axis on which the
// job header announces a label cut to the printer's maximum is bounded by
// it; an axis it did not cut is PRINTERBOUNDS_OPEN (the page is the label
// there).
inline constexpr LONG PRINTERBOUNDS_OPEN = INT32_MAX;
struct PRINTERBOUNDS {
    LONG Width;
    LONG Length;
};
PRINTERBOUNDS GetPrinterBounds(PDEV* pdev);
// Clears the pixels of the band bitmap whose printer positions lie outside
// the bounds, so no raster goes past the announced label.
void ClearOutsidePrinterBounds(PDEV* pdev);

// ---------------------------------------------------------------------------
// Raster image.

// The raster encoding itself: walks a 1-bit bitmap (1 = printed dot) and
// gathers raster blocks into `scratch`; `send` receives each gathered run of
// blocks. `transform` maps a band position to printer coordinates.
struct RASTERSOURCE {
    const BYTE* Bits;
    DWORD Width;      // pixels
    DWORD Height;     // rows
    DWORD RowBytes;   // distance between rows
};
void EncodeRaster(const RASTERSOURCE& source, BYTE* scratch, DWORD scratchSize,
                  const std::function<void(LONG*, LONG*)>& transform,
                  const std::function<void(const BYTE*, DWORD)>& send);
