// The flow of a device's documents and pages: when each KVML block is
// written, and the per-device events that keep the paper state and the font
// module current. The hooks themselves are declared in device/hooks.h.
#pragma once

#include "driver/render/device/fontmodule_types.h"
#include "platform/engine/winddi.h"

struct PDEV;

// The paper-state event and then, with DeviceFonts, the font-module event.
BOOL RaisePdevEvent(PDEV* pdev, PdevEvent event);

// At a reset: the old block closes its open page (page trailer), ends its
// job's packets (job-end packet, no commands) and flushes.
void CloseOutputForReset(PDEV* pdev);
