// The shell's standard folders, its memory allocator and its change
// notification. Every machine has the common Programs folder
// (C:\ProgramData\Microsoft\Windows\Start Menu\Programs) and its Startup
// sub-folder; the shell answers their paths and never creates them.
#pragma once

#include <vector>

#include "platform/core/wintypes.h"
#include "platform/setup/com.h"

inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;

// The folder's path (at most MAX_PATH bytes) and TRUE; FALSE for a folder
// this shell does not know. `fCreate` is ignored: nothing is created.
BOOL SHGetSpecialFolderPathA(HWND hwndOwner, LPSTR lpszPath, int csidl, BOOL fCreate);

// The shell's task allocator.
struct IMalloc {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

// S_OK with the allocator; E_FAIL while a test withholds it.
HRESULT SHGetMalloc(LPMALLOC* ppMalloc);

inline constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
inline constexpr UINT SHCNF_IDLIST = 0x0000;

// Tells the shell that something changed; recorded for tests.
void SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);

namespace qx::setup {

struct ShellNotification {
    LONG eventId;
    UINT flags;
    bool hasItems;
};
// The notifications of this process, oldest first; Reset empties them.
std::vector<ShellNotification> ShellNotifications();
void ResetShellNotifications();

// While set, SHGetMalloc fails.
void WithholdShellMalloc(bool withhold);

}  // namespace qx::setup
