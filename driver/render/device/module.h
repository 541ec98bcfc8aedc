// The driver module's handle and its own file.
#pragma once

#include "driver/render/device/hooks.h"

// The full path of the driver's own file (where the glyph-set resource
// lives) in a 260-character buffer (at most 259 characters kept); 0 when it
// cannot be had.
BOOL GetOwnModulePath(WCHAR* buffer);
