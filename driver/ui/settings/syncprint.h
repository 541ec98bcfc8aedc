// "SyncPrint", the printer's value in the registry beside its driver data
// that the operation page shows and the settings file carries.
#pragma once

#include "driver/ui/sheet/sheetcontext.h"

// 1 for any nonzero stored value, 0 when missing or unreadable.
SHORT ReadSyncPrint(const SHEETCONTEXT* context);
// Writes the value of the sheet's printer (1 for a non-zero value, else 0),
// creating its key when needed.
void WriteSyncPrint(const SHEETCONTEXT* context, SHORT syncPrint);
