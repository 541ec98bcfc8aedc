// The module's instance handle, kept when the module is loaded.
#include "driver/ui/sheet/sheetcontext.h"

namespace {

HINSTANCE g_instance = nullptr;

}  // namespace

HINSTANCE GetDriverInstance() { return g_instance; }

void KeepDriverInstance(HINSTANCE instance) { g_instance = instance; }
