// The driver's stored settings records: the label record PAPERINFO, the
// private devmode DRVDEVMODE (public DEVMODEW plus DRVEXTRA), the printer-wide
// block PRINTEREXTRA kept in printer data "Private DevMode", and the in-memory
// DEVMODEIMAGE that joins them. All fields are little-endian; the layouts are
// fixed and checked below.
#pragma once

#include <cstddef>

#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"

inline constexpr WORD DRIVER_VERSION = 0x0B00;
inline constexpr DWORD DRVEXTRA_SIGNATURE = 0x28116119;

// Paper numbering.
inline constexpr SHORT PAPERID_FREE = 257;
inline constexpr SHORT PAPERID_BASE = 258;
inline constexpr int MAX_PAPERS = 20;
inline constexpr int MAX_OVERLAYS = 99;
inline constexpr int PAPERNAME_CHARS = 64;
inline constexpr int PAPERNAME_READ_CHARS = 31;  // readers take at most this many
inline constexpr int SAVECOMMENT_CHARS = 16;
// The most bytes a paper name and an overlay comment take in code page 932,
// as the dialogs that take them from a person allow.
inline constexpr int PAPERNAME_BYTES = 63;
inline constexpr int SAVECOMMENT_BYTES = 16;

// Units of paper sizes.
inline constexpr SHORT UNIT_MM = 0;     // 0.1 mm
inline constexpr SHORT UNIT_INCH = 1;   // 0.001 inch
inline constexpr SHORT UNIT_DOT = 2;    // dots of HeadDensity
inline constexpr SHORT UNIT_PLAIN = 3;  // a plain number (dialog toolkit)

// One label (paper): 158 bytes.
struct PAPERINFO {
    WCHAR PaperName[PAPERNAME_CHARS];
    SHORT PaperKind;      // media kind, the density letter A-F as 0-5 (255: the printer's own)
    SHORT Thickness;      // print density level 1-5
    SHORT LabelWidth;
    SHORT LabelHeight;    // label length in the feed direction
    SHORT GapSize;        // gap between labels
    SHORT Unit;           // UNIT_* of every size in this record
    SHORT PrintableLeft;
    SHORT PrintableTop;
    SHORT PrintableWidth;
    SHORT PrintableHeight;  // printable length
    SHORT Yoshi;          // non-zero: the label stops at its length (ESC "EP")
    SHORT Reserved[3];
    SHORT UserDef;        // non-zero: a paper the user registered
};
static_assert(sizeof(PAPERINFO) == 158);
static_assert(offsetof(PAPERINFO, PaperKind) == 128);
static_assert(offsetof(PAPERINFO, Thickness) == 130);
static_assert(offsetof(PAPERINFO, LabelWidth) == 132);
static_assert(offsetof(PAPERINFO, LabelHeight) == 134);
static_assert(offsetof(PAPERINFO, GapSize) == 136);
static_assert(offsetof(PAPERINFO, Unit) == 138);
static_assert(offsetof(PAPERINFO, PrintableLeft) == 140);
static_assert(offsetof(PAPERINFO, PrintableTop) == 142);
static_assert(offsetof(PAPERINFO, PrintableWidth) == 144);
static_assert(offsetof(PAPERINFO, PrintableHeight) == 146);
static_assert(offsetof(PAPERINFO, Yoshi) == 148);
static_assert(offsetof(PAPERINFO, Reserved) == 150);
static_assert(offsetof(PAPERINFO, UserDef) == 156);

// The private part of the driver's devmode: 288 bytes after the DEVMODEW.
struct DRVEXTRA {
    SHORT PaperID;        // PAPERID_FREE: FreePaper; PAPERID_BASE + n: registered paper n
    PAPERINFO FreePaper;
    SHORT Copies;
    SHORT VerticalBase;   // base-point shift, vertical, signed (ESC "A3V")
    SHORT HorizonBase;    // base-point shift, horizontal, signed
    SHORT Orient;         // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
    SHORT Flip;           // non-zero: the page is turned by 180 degrees
    SHORT CutOffset;      // stop offset of the cutter mechanisms (ESC "PO0")
    SHORT PeelOffset;     // stop offset of the peel mechanism (ESC "PO1")
    SHORT TearOffset;     // stop offset of tear-off (ESC "PO2")
    SHORT PitchOffset;    // print-position offset (ESC "PO3")
    SHORT ControlCut;     // non-zero: no cut command and no job trailer
    SHORT EndCut;         // non-zero: cut at the end of the job (ESC "YC")
    SHORT CutNum;         // cut after every CutNum labels
    SHORT Cutting;        // non-zero: cut by CutNum
    SHORT Overlay;        // OverlayUse: none, call CallKey, register SaveKey
    SHORT SaveKey;        // overlay slot a registering job stores into
    WCHAR SaveComment[SAVECOMMENT_CHARS];
    SHORT CallKey;        // overlay slot every page calls
    SHORT PrintMethod;    // kept and merged; no command is written for it
    SHORT PrintSpeed;     // speed table value (255: the printer's own)
    SHORT SensorKind;     // SensorKind value (255: the printer's own)
    SHORT MoveMode;       // issue-mode table value of the mechanism (255: the printer's own)
    SHORT Dither;         // row of the halftone table
    SHORT ColorText;      // non-zero: the driver fills grey brushes and halftones colour itself
    DWORD Reserved1;
    COLORADJUSTMENT ColorAdjust;
    SHORT LineByCommand;  // non-zero: ruled lines and boxes become printer commands
    SHORT SyncPrint;      // kept; the rendering driver does not act on it
    SHORT Reserved2;
    SHORT Position;       // PositionRule of the coordinate transform
    SHORT CompulsorySet;  // non-zero in the printer default: a job cannot override the private settings
    SHORT Reserved3[5];
    DWORD Signature;
};
static_assert(sizeof(DRVEXTRA) == 288);

// The driver's devmode: 508 bytes.
struct DRVDEVMODE {
    DEVMODEW dm;
    DRVEXTRA ext;
};
static_assert(sizeof(DRVDEVMODE) == 508);
static_assert(offsetof(DRVDEVMODE, ext) == 220);
#define QX_DRVEXTRA_AT(field, off) \
    static_assert(offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, field) == (off))
QX_DRVEXTRA_AT(PaperID, 220);
QX_DRVEXTRA_AT(FreePaper, 222);
QX_DRVEXTRA_AT(Copies, 380);
QX_DRVEXTRA_AT(VerticalBase, 382);
QX_DRVEXTRA_AT(HorizonBase, 384);
QX_DRVEXTRA_AT(Orient, 386);
QX_DRVEXTRA_AT(Flip, 388);
QX_DRVEXTRA_AT(CutOffset, 390);
QX_DRVEXTRA_AT(PeelOffset, 392);
QX_DRVEXTRA_AT(TearOffset, 394);
QX_DRVEXTRA_AT(PitchOffset, 396);
QX_DRVEXTRA_AT(ControlCut, 398);
QX_DRVEXTRA_AT(EndCut, 400);
QX_DRVEXTRA_AT(CutNum, 402);
QX_DRVEXTRA_AT(Cutting, 404);
QX_DRVEXTRA_AT(Overlay, 406);
QX_DRVEXTRA_AT(SaveKey, 408);
QX_DRVEXTRA_AT(SaveComment, 410);
QX_DRVEXTRA_AT(CallKey, 442);
QX_DRVEXTRA_AT(PrintMethod, 444);
QX_DRVEXTRA_AT(PrintSpeed, 446);
QX_DRVEXTRA_AT(SensorKind, 448);
QX_DRVEXTRA_AT(MoveMode, 450);
QX_DRVEXTRA_AT(Dither, 452);
QX_DRVEXTRA_AT(ColorText, 454);
QX_DRVEXTRA_AT(Reserved1, 456);
QX_DRVEXTRA_AT(ColorAdjust, 460);
QX_DRVEXTRA_AT(LineByCommand, 484);
QX_DRVEXTRA_AT(SyncPrint, 486);
QX_DRVEXTRA_AT(Reserved2, 488);
QX_DRVEXTRA_AT(Position, 490);
QX_DRVEXTRA_AT(CompulsorySet, 492);
QX_DRVEXTRA_AT(Reserved3, 494);
QX_DRVEXTRA_AT(Signature, 504);
#undef QX_DRVEXTRA_AT

// One overlay the printer holds: 34 bytes.
struct OVERLAYINFO {
    SHORT Key;
    WCHAR Comment[SAVECOMMENT_CHARS];
};
static_assert(sizeof(OVERLAYINFO) == 34);

// The printer-wide block, stored whole as "Private DevMode": 6668 bytes.
struct PRINTEREXTRA {
    SHORT PaperNum;
    PAPERINFO Papers[MAX_PAPERS];
    SHORT HeadDensity;    // dots per inch of the head
    SHORT Mecha;          // Mechanism: continuous, tear-off, cutter, peel, non-separate
    SHORT OverlayNum;     // valid entries of Overlays
    SHORT OverlayMax;     // highest overlay slot the printer accepts
    OVERLAYINFO Overlays[MAX_OVERLAYS];
    DEVHTINFO HTInfo;
};
static_assert(sizeof(PRINTEREXTRA) == 6668);
static_assert(offsetof(PRINTEREXTRA, Papers) == 2);
static_assert(offsetof(PRINTEREXTRA, HeadDensity) == 3162);
static_assert(offsetof(PRINTEREXTRA, Mecha) == 3164);
static_assert(offsetof(PRINTEREXTRA, OverlayNum) == 3166);
static_assert(offsetof(PRINTEREXTRA, OverlayMax) == 3168);
static_assert(offsetof(PRINTEREXTRA, Overlays) == 3170);
static_assert(offsetof(PRINTEREXTRA, HTInfo) == 6536);

// The working image of both driver libraries: 7176 bytes.
struct DEVMODEIMAGE {
    DRVDEVMODE dev;
    PRINTEREXTRA prn;
};
static_assert(sizeof(DEVMODEIMAGE) == 7176);
static_assert(offsetof(DEVMODEIMAGE, prn) == 508);

inline constexpr DWORD DRVDEVMODE_SIZE = sizeof(DRVDEVMODE);
inline constexpr DWORD PRINTEREXTRA_SIZE = sizeof(PRINTEREXTRA);
inline constexpr WORD PUBLIC_DEVMODE_SIZE = sizeof(DEVMODEW);
inline constexpr WORD DRVEXTRA_SIZE = sizeof(DRVEXTRA);

// Halftone table rows that exist (the devmode's Dither selects one).
inline constexpr SHORT DITHER_MIN = 0;
inline constexpr SHORT DITHER_MAX = 4;
