// The guard of a sheet context.
#include "driver/ui/sheet/sheetcontext.h"

BOOL IsValidSheetContext(const SHEETCONTEXT* context) {
    if (context == nullptr) return FALSE;
    return context->Self == context && context->SelfEnd == context && context->Size == sizeof(SHEETCONTEXT);
}
