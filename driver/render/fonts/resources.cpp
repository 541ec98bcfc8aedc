// The driver's resources as EngFindResource serves them from the driver's
// own module: the Shift-JIS glyph set of the device fonts.
#include "driver/render/fonts/glyphset_932.h"
#include "driver/render/device/hooks.h"
#include "platform/engine/resource.h"

extern "C" QX_DRIVER_EXPORT const QXRESOURCE QxResourceTable[] = {
    {kGlyphSetResourceType, kGlyphSetResourceId, g_GlyphSet932, g_GlyphSet932Size},
    {0, 0, nullptr, 0},
};
