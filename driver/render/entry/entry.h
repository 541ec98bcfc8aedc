// The hook table the driver hands the graphics engine. It names the hooks of
// every layer, so it sits above them all.
#pragma once

#include "driver/render/device/hooks.h"

// Number of rows of the hook table and the driver interface version answered.
inline constexpr ULONG DRIVER_HOOK_COUNT = 36;
inline constexpr ULONG DRIVER_DDI_VERSION = 0x00030101;

// The hook table handed to the engine.
extern const DRVFN g_DriverHooks[DRIVER_HOOK_COUNT];
