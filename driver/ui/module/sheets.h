// The requests of the module that open property sheets or answer without
// one, and the life of a sheet's context: made with its page table when the
// sheet opens, freed when it closes.
#pragma once

#include "driver/ui/module/drvui.h"
#include "driver/ui/sheet/sheetcontext.h"

// ---------------------------------------------------------------- requests
LONG DocumentPropertiesCommon(HWND window, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode);
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header);
LONG CallCommonPropertySheetUI(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result);
BOOL OpenPrinterHandle(const WCHAR* printerName, int access, HANDLE* handle);
BOOL ClosePrinterHandle(HANDLE handle);

// ---------------------------------------------------------------- context
SHEETCONTEXT* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device);
void FreeSheetContext(SHEETCONTEXT* context);
void BuildPageTable(SHEETCONTEXT* context, const WCHAR* printerName, LONG mode);
// SHEETMODE of a document request.
LONG DocumentSheetMode(const DOCUMENTPROPERTYHEADER* header);
