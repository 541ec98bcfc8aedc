// The shell's standard folders, allocator and change notifications.
#include "platform/setup/shlobj.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr const char* kCommonStartup = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";

// One static instance serves every caller: AddRef and Release always answer 1 and free nothing,
// and QueryInterface hands out itself only for IID_IUnknown, null with E_NOINTERFACE for any other
// IID.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_INVALIDARG;
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // A zero-byte request asks malloc for one byte, so a size of 0 does not by itself yield a
    // null.
    void* Alloc(SIZE_T cb) override { return std::malloc(cb ? cb : 1); }
    void Free(void* pv) override { std::free(pv); }
};

TaskAllocator g_allocator;
// Guards both g_withholdMalloc and g_notifications.
std::mutex g_mutex;
bool g_withholdMalloc = false;
std::vector<qx::setup::ShellNotification> g_notifications;

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR lpszPath, int csidl, BOOL) {
    if (!lpszPath) return FALSE;
    // Only these two folder ids are known; the path is copied with strcpy, so lpszPath must hold
    // it and its terminator.
    const char* path = csidl == CSIDL_COMMON_PROGRAMS ? kCommonPrograms
                       : csidl == CSIDL_COMMON_STARTUP ? kCommonStartup
                                                       : nullptr;
    if (!path) return FALSE;
    std::strcpy(lpszPath, path);
    return TRUE;
}

HRESULT SHGetMalloc(LPMALLOC* ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    std::lock_guard lock(g_mutex);
    *ppMalloc = g_withholdMalloc ? nullptr : &g_allocator;
    return g_withholdMalloc ? E_FAIL : S_OK;
}

void SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2) {
    std::lock_guard lock(g_mutex);
    // Only whether either item pointer was non-null is kept; the items themselves are never read.
    g_notifications.push_back({wEventId, uFlags, dwItem1 != nullptr || dwItem2 != nullptr});
}

namespace qx::setup {

std::vector<ShellNotification> ShellNotifications() {
    std::lock_guard lock(g_mutex);
    return g_notifications;
}

void ResetShellNotifications() {
    std::lock_guard lock(g_mutex);
    g_notifications.clear();
}

void WithholdShellMalloc(bool withhold) {
    std::lock_guard lock(g_mutex);
    g_withholdMalloc = withhold;
}

}  // namespace qx::setup
