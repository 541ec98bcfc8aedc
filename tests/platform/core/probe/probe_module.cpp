// A small module for the loader tests. Its entry point records what the
// loader handed it and asks the loader for its own path, as drivers do.
#include "platform/core/module.h"

namespace {
HINSTANCE g_self = nullptr;
int g_attaches = 0;
WCHAR g_pathSeen[MAX_PATH] = {};
int* g_detachFlag = nullptr;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        g_self = hinstDLL;
        ++g_attaches;
        GetModuleFileNameW(hinstDLL, g_pathSeen, MAX_PATH);
    } else if (fdwReason == DLL_PROCESS_DETACH && g_detachFlag) {
        *g_detachFlag = 1;
        g_detachFlag = nullptr;  // the watcher's variable may not outlive this call
    }
    return TRUE;
}

__attribute__((visibility("default"))) int ProbeAdd(int a, int b) { return a + b; }
__attribute__((visibility("default"))) HINSTANCE ProbeSelf() { return g_self; }
__attribute__((visibility("default"))) int ProbeAttachCount() { return g_attaches; }
__attribute__((visibility("default"))) const WCHAR* ProbePathSeen() { return g_pathSeen; }
__attribute__((visibility("default"))) void ProbeWatchDetach(int* flag) { g_detachFlag = flag; }

}
