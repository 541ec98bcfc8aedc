// The requests of the module that open property sheets or answer without
// one, and the life of a sheet's context: made with its page table when the
// sheet opens, freed when it closes.
#pragma once

#include "driver/ui/module/drvui.h"
#include "driver/ui/sheet/sheetcontext.h"

// ---------------------------------------------------------------- requests
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header);
BOOL OpenPrinterHandle(const WCHAR* printerName, int access, HANDLE* handle);
BOOL ClosePrinterHandle(HANDLE handle);

// ---------------------------------------------------------------- context
SHEETCONTEXT* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device);
void FreeSheetContext(SHEETCONTEXT* context);
// SHEETMODE of a document request.
LONG DocumentSheetMode(const DOCUMENTPROPERTYHEADER* header);
