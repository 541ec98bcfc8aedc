// The band surface of a device: its creation and deletion, the work and
// extra buffers, the brush helpers the drawing hooks share, and the driver's
// grey fill. The records are in device/surface_types.h, the halftone in
// device/halftone.h, the band table in page/bands.h.
#pragma once

#include "driver/render/device/halftone.h"
#include "driver/render/device/surface_types.h"
#include "driver/render/page/bands.h"
#include "platform/engine/winddi.h"

struct PDEV;

// ---------------------------------------------------------------------------
// Surface objects.

// Band surface, work memory (with the dither cells) and extra buffers; on
// the first failure everything made is deleted and FALSE returned.
BOOL CreateSurfaceObjects(PDEV* pdev);
// Deletes whatever exists of them; always TRUE.
BOOL DeleteSurfaceObjects(PDEV* pdev);

BOOL CreateBandSurface(PDEV* pdev);

// Cell g of a table (work slot 7 or 8), or null while the work memory does
// not exist.
const DITHERCELL* GetDitherCell(PDEV* pdev, int slot, ULONG grey);

// ---------------------------------------------------------------------------
// Brushes.

BOOL IsSolidBrush(const PDEV* pdev, const BRUSHOBJ* pbo);
// The brush's grey level through the driver's realisation; FALSE when it
// has none.
BOOL GetBrushGray(PDEV* pdev, BRUSHOBJ* pbo, BYTE* grey);

// ---------------------------------------------------------------------------
// Drawing.

// The driver's grey fill: the rectangle (inclusive edges), limited to the
// current band, takes the FillCells pattern of grey g tiled from the page
// origin. The surface is the band surface of a device of this driver.
void FillRectPattern(SURFOBJ* pso, const RECTL* rect, ULONG grey);

// The grey paint of a clipped area: every rectangle of a DC_RECT or
// DC_COMPLEX clip (cut to `limit` when given; exclusive edges) is filled
// with the brush's grey. FALSE, with nothing drawn, for a trivial or
// unknown clip or a brush without a grey level.
BOOL PaintGreyInClip(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, const RECTL* limit);

// A black PATCOPY rectangle without clip becomes a ruled line command when
// the line conversion is on; TRUE when it was written.
BOOL BitBltToBox(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                 XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                 BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// The centre line of a rectangle (exclusive edges) and its width.
LONG RectToLine(const RECTL* rect, POINTL points[2]);

// Ruled lines as printer commands (used by the box conversion).
// Line attributes with the transform their width is measured in.
struct LINEATTRSX {
    const LINEATTRS* Attrs;  // null: none
    XFORMOBJ* Xform;         // null: width taken as given
};
// A page point in printer dots (label centring and rotation).
void TransformLinePosition(const PDEV* pdev, const POINTL* point, POINTL* out);
// A segment of DrvLineTo (width 1) as rule commands; TRUE when written.
BOOL LineToCommand(SURFOBJ* pso, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2);
// Every subpath of a stroked path as commands: TRUE when all were written.
// Subpaths written before a declined one stay in the output.
BOOL PathToCommands(SURFOBJ* pso, PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, LINEATTRS* plineattrs);
