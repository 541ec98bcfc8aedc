// The halftone library's dialogs for colour adjustment and device halftone
// settings, loaded for each call.
#include "driver/ui/device/htui.h"
#include "platform/core/module.h"

namespace {

template <class F>
LONG CallHalftone(const char* function, F&& call) {
    HMODULE library = LoadLibraryW(u"htui");
    if (library == nullptr) return -1;
    FARPROC proc = GetProcAddress(library, function);
    LONG result = proc ? call(proc) : -1;
    FreeLibrary(library);
    return result;
}

}  // namespace

LONG RunColorAdjustmentDialog(SHEETCONTEXT* context, COLORADJUSTMENT* adjustment, BOOL permission) {
    return CallHalftone("HTUI_ColorAdjustmentW", [&](FARPROC proc) {
        auto fn = qx::core::ProcAs<LONG(LPWSTR, HANDLE, LPWSTR, COLORADJUSTMENT*, BOOL, BOOL)>(proc);
        return fn(context->Printer.Name, nullptr, nullptr, adjustment, TRUE, permission);
    });
}

LONG RunHalftoneDialog(SHEETCONTEXT* context, const DEVHTADJDATA* data, BOOL permission) {
    return CallHalftone("HTUI_DeviceColorAdjustmentW", [&](FARPROC proc) {
        DEVHTADJDATA copy = *data;
        copy.DeviceFlags = 0;
        if (!permission) {
            // Shown, not edited: the values come in as defaults with nothing to adjust.
            copy.pDefHTInfo = data->pAdjHTInfo;
            copy.pAdjHTInfo = nullptr;
        }
        auto fn = qx::core::ProcAs<LONG(LPWSTR, PDEVHTADJDATA)>(proc);
        return fn(context->Printer.Name, &copy);
    });
}
