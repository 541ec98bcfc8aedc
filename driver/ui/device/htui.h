// The halftone library's dialogs (htui.dll): the colour adjustment of a
// document and the halftone settings of the device, with the records the
// library takes.
#pragma once

#include "driver/ui/sheet/sheetcontext.h"
#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"

struct DEVHTADJDATA {
    DWORD DeviceFlags;
    DWORD DeviceXDPI;
    DWORD DeviceYDPI;
    DEVHTINFO* pDefHTInfo;
    DEVHTINFO* pAdjHTInfo;
};
using PDEVHTADJDATA = DEVHTADJDATA*;
using PFN_HTUI_ColorAdjustmentW = LONG (*)(LPWSTR pCallerTitle, HANDLE hDefDIB, LPWSTR pDefDIBTitle,
                                           COLORADJUSTMENT* pColorAdjustment, BOOL ShowMonochromeOnly,
                                           BOOL UpdatePermission);
using PFN_HTUI_DeviceColorAdjustmentW = LONG (*)(LPWSTR pDeviceName, PDEVHTADJDATA pDevHTAdjData);

LONG RunColorAdjustmentDialog(SHEETCONTEXT* context, COLORADJUSTMENT* adjustment, BOOL permission);
LONG RunHalftoneDialog(SHEETCONTEXT* context, const DEVHTADJDATA* data, BOOL permission);
