// The flow of a device's documents and pages: when each KVML block is
// written, and the per-device events that keep the paper state and the font
// module current. The hooks themselves are declared in device/hooks.h.
#pragma once

#include "driver/render/device/fontmodule_types.h"
#include "platform/engine/winddi.h"

struct PDEV;

// The paper-state event and then, with DeviceFonts, the font-module event.
BOOL RaisePdevEvent(PDEV* pdev, PdevEvent event);

// The page header, and the page marked open.
void StartPageOutput(PDEV* pdev);
// Renders the current band when it is a plain raster band: the surface's
// bits become the band bitmap and the page body is written.
void RenderBand(PDEV* pdev, SURFOBJ* pso);
// At a reset: the old block closes its open page (page trailer), ends its
// job's packets (job-end packet, no commands) and flushes.
void CloseOutputForReset(PDEV* pdev);
