// Text capture: text drawn in a device font, or in a TrueType face that the
// barcode or outline table replaces, becomes text items in the font
// module's text queues, where pieces that continue one another are joined.
// The page output writes the queued items as printer commands.
#pragma once

#include "driver/render/fonts/fontmodule.h"
#include "platform/engine/winddi.h"

struct PDEV;

// Where characters may lie: the band, or the clip rectangle of a DC_RECT clip.
struct CAPTURESTATE {
    int Angle;
    RECTL Clip;
};

// Flags of ClassifyCharPosition.
inline constexpr int CHARPOS_BEFORE_ACROSS = 0x1;    // before the area across the direction
inline constexpr int CHARPOS_AFTER_ACROSS = 0x10;    // past it across the direction
inline constexpr int CHARPOS_BEFORE_START = 0x100;   // before its start along the direction
inline constexpr int CHARPOS_PAST_END = 0x1000;      // past its end along the direction

// Answer of DeviceTextOut and CaptureTextRun for device text that the
// page's text queues cannot hold (a full page, or no memory for a new
// queue): the text is neither queued nor drawable, so the call fails.
inline constexpr int TEXTCAPTURE_NO_ROOM = -2;

// The device-font path of DrvTextOut: 1 when the text was captured, -1 when
// it is to be dropped (a font without metrics), TEXTCAPTURE_NO_ROOM when
// the queues cannot hold it, 0 when it is no device text and goes to the
// band.
int DeviceTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco);

// Places an item in the queues, joined with the items it continues or that
// continue it. 1 when it is queued, 0 when there is no room for it.
int QueueTextItem(FONTMODULE* module, TEXTITEM* item);
// Appends a piece to an item, whole characters only.
void AddTextToItem(TEXTITEM* item, const TEXTITEM& piece);

int ClassifyCharPosition(const RECTL& clip, LONG x, LONG y, LONG width, LONG height, int direction);

// Moves a position a distance along a direction (tenths of a degree,
// counter-clockwise, y down).
void AdvancePosition(LONG* x, LONG* y, LONG distance, int direction);
// The distance from one position to the next along a direction.
LONG DistanceAlong(LONG x, LONG y, LONG nextX, LONG nextY, int direction);
