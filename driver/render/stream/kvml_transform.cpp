// From band positions to printer positions. The band's origin is the
// printable area's corner; the printer counts from the label's corner in its
// feed direction, so the transform adds the printable offsets (or places a
// label wider than the head against the head's reach), turns the position by
// the page rotation and, with the reflective sensor, moves it past the gap.
#include <algorithm>

#include "driver/render/stream/kvml.h"

namespace {

// Head reach kept free beside a label wider than the head.
LONG WideLabelMargin(int headDensity) { return (headDensity == 300 || headDensity == 305) ? 36 : 24; }

// Left edge shift of a label narrower than the head when the position
// follows the printable area.
constexpr LONG kNarrowLabelShift = 36;
// The widest printer x; a mirrored position on it is pulled in by one.
constexpr LONG kMirrorEdge = LABEL_WIDTH_MAX;

}  // namespace

void TransformPoint(const TRANSFORMINPUT& in, LONG* px, LONG* py) {
    const LONG x = *px;
    const LONG y = *py;
    LONG X = x, Y = y;
    LONG reference = in.LabelWidth;
    const bool byArea = in.Position == POSITION_PRINTABLE_AREA;
    if (in.Position == POSITION_LABEL) {
        LONG ox = in.PrintableLeft;
        if (in.LabelWidth > in.MaxPrintWidth) {
            ox = std::max<LONG>(in.PrintableLeft - in.LabelWidth + WideLabelMargin(in.HeadDensity) + in.MaxPrintWidth,
                                0);
            reference = in.MaxPrintWidth;
        }
        X = ox + x;
        Y = in.PrintableTop + y;
    } else if (byArea) {
        X = in.PrintableLeft + x;
        Y = in.PrintableTop + y;
    }

    const bool gapForReflective = byArea && in.SensorKind == SENSOR_REFLECTIVE;
    const bool gapForTransmissive = byArea && in.SensorKind == SENSOR_TRANSMISSIVE;
    const LONG mirrorWidth = in.PrintableWidth + 2 * in.PrintableLeft;
    LONG outX = X, outY = Y;
    switch (in.RotationMode) {
    case ROTATION_LANDSCAPE:
        outX = Y;
        outY = gapForReflective ? in.LabelHeight + in.GapSize - X - 1 : in.LabelHeight - X - 1;
        break;
    case ROTATION_PORTRAIT_FLIPPED:
        outX = byArea ? mirrorWidth - X - 1 : reference - X - 1;
        outY = gapForTransmissive ? std::max<LONG>(in.LabelHeight - in.GapSize - Y - 1, 0) : in.LabelHeight - Y - 1;
        if (outX == kMirrorEdge) outX = kMirrorEdge - 1;
        break;
    case ROTATION_LANDSCAPE_FLIPPED:
        if (byArea) {
            outX = mirrorWidth - Y - 1;
            outY = gapForTransmissive ? std::max<LONG>(X - in.GapSize, 0) : X;
        } else {
            outX = reference - Y - 1;
            outY = X;
        }
        break;
    default:  // ROTATION_PORTRAIT
        outX = X;
        outY = gapForReflective ? Y + in.GapSize : Y;
        break;
    }
    if (byArea && reference <= in.MaxPrintWidth) outX += kNarrowLabelShift;
    *px = outX;
    *py = outY;
}
