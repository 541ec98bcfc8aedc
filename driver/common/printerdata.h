// The two primitives through which the driver reads and writes its printer
// data values.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/sim/registry.h"

// Reads a printer data value into `buffer` of `size` bytes; true when the
// spooler answered success. `needed` (optional) receives the value's size
// whatever the outcome. A value larger than the buffer fails; a smaller one
// leaves the bytes after it untouched. The value's type is ignored.
BOOL GetPrinterDataValue(HANDLE hPrinter, const WCHAR* printerName, const WCHAR* valueName, void* buffer,
                         DWORD size, DWORD* needed);

// Reads a value that must be exactly `size` bytes long; true only then.
BOOL GetPrinterDataExact(HANDLE hPrinter, const WCHAR* valueName, void* buffer, DWORD size);

// Writes a printer data value of the given type (REG_BINARY unless told
// otherwise); true when the spooler accepted it.
BOOL SetPrinterDataValue(HANDLE hPrinter, const WCHAR* valueName, const void* data, DWORD size,
                         DWORD type = REG_BINARY);
