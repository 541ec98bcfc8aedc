// The KVML command stream: the five blocks of a job (job header, page
// header, page body, page trailer, job trailer), the commands inside them,
// the raster image that carries the band bitmap, and the transform from band
// positions to printer positions. Every command is appended with WriteOutput.
#pragma once

#include <cstddef>
#include <functional>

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
// Whether the job trailer (end cut) applies to the job so far.
bool JobTrailerApplies(const PDEV* pdev);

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
int FormatHPosition(char* dest, size_t size, LONG column);
int FormatVPosition(char* dest, size_t size, LONG row);

// ---------------------------------------------------------------------------
// Helpers the writers share (pure, so they can be checked on their own).

// The first 32 characters of `text` (at most `chars`, stopping at a
// terminator) in code page 932, cut to 16 bytes, or to 15 when a double-byte
// character starts at the 16th byte. Answers the byte count; `dest` holds at
// least 17 bytes and is terminated.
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

// ---------------------------------------------------------------------------
// Raster image.

// Inverts every bit of the band bitmap (black is 0 in the band and 1 for the
// printer).
void InvertBitmap(PDEV* pdev);
// Writes the band bitmap as raster blocks in '0' packets (PacketMode 'P').
void WriteRasterImage(PDEV* pdev);

// Length of a row without its trailing zero bytes.
DWORD TrimTrailingZeros(const BYTE* row, DWORD length);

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
