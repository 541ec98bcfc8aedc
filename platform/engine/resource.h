// Resources of a driver module, as EngFindResource serves them.
//
// A module built for this platform carries its resources as data inside the
// shared library: it exports the C symbol `QxResourceTable`, an array of
// QXRESOURCE records ending with a record whose data pointer is null. Each
// record names a resource by its numeric type and id and points at its bytes.
// EngLoadModule opens the module file, EngFindResource looks the symbol up
// and searches the table, so the data EngFindResource answers lives in the
// module itself and stays valid until the module is freed.
//
//     extern "C" const QXRESOURCE QxResourceTable[] = {
//         {260, 6, kGlyphSet, sizeof kGlyphSet},
//         {0, 0, nullptr, 0},
//     };
#pragma once

#include "platform/core/wintypes.h"

struct QXRESOURCE {
    ULONG type;
    ULONG id;
    const void* data;
    ULONG size;
};
static_assert(sizeof(QXRESOURCE) == 24);

// Name of the exported table.
inline constexpr const char* QX_RESOURCE_TABLE_SYMBOL = "QxResourceTable";
