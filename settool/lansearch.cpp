// The print-server search and the LAN dialog's side of it.
#include "settool/lansearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/sim/files.h"
#include "settool/dialogs.h"
#include "settool/resource.h"

// ---------------------------------------------------------------- CLanSearch

CLanSearch::~CLanSearch() { Release(); }

// Frees the library only when one is loaded and always clears the handle, so calling it twice, or
// from the destructor after a search has already released it, does nothing more.
void CLanSearch::Release() {
    if (m_hModule) FreeLibrary(m_hModule);
    m_hModule = nullptr;
}

// A handle that is already loaded is reused. The nine function pointers are looked up again on
// every call. Any missing one unloads the library, so a 0 answer never leaves a half-usable
// object.
int CLanSearch::LoadApi() {
    if (!m_hModule) {
        // The library is the one installed in the system folder, never one
        // that happens to lie beside the program or in the current folder.
        char path[MAX_PATH] = {};
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        // sizeof of the literal counts the terminator: 13 characters plus 1 make 14, so the joined
        // path fits only when the folder length n is at most 260 - 14 = 246.
        if (n == 0 || n + sizeof "\\KPXAPI32.DLL" > MAX_PATH) return 0;
        std::strcat(path, "\\KPXAPI32.DLL");
        m_hModule = LoadLibraryA(path);
        if (!m_hModule) return 0;
    }
    using qx::core::ProcAs;
    m_pKPXStartupSocket = ProcAs<int()>(GetProcAddress(m_hModule, "KPXStartupSocket"));
    m_pKPXCleanupSocket = ProcAs<int()>(GetProcAddress(m_hModule, "KPXCleanupSocket"));
    m_pKPXOpen = GetProcAddress(m_hModule, "KPXOpen");
    m_pKPXSend = GetProcAddress(m_hModule, "KPXSend");
    m_pKPXRecv = GetProcAddress(m_hModule, "KPXRecv");
    m_pKPXClose = GetProcAddress(m_hModule, "KPXClose");
    m_pKPXSetRecvTimeout = GetProcAddress(m_hModule, "KPXSetRecvTimeout");
    m_pKPXSearchPServer = ProcAs<int(DWORD, void*, int)>(GetProcAddress(m_hModule, "KPXSearchPServer"));
    m_pKPXSetSearchTimeout = GetProcAddress(m_hModule, "KPXSetSearchTimeout");
    if (m_pKPXStartupSocket && m_pKPXCleanupSocket && m_pKPXOpen && m_pKPXSend && m_pKPXRecv && m_pKPXClose &&
        m_pKPXSetRecvTimeout && m_pKPXSearchPServer && m_pKPXSetSearchTimeout)
        return 1;
    Release();
    return 0;
}

// Order: load, start the sockets, search, clean up the sockets, unload. A failed start unloads
// without cleanup, since nothing was started.
int CLanSearch::SearchPrintServers(LanSearchResult (&results)[kMaxPrintServers]) {
    if (!LoadApi()) return 0;
    if (!m_pKPXStartupSocket()) {
        Release();
        return 0;
    }
    BYTE entries[kMaxPrintServers * kPrintServerEntrySize] = {};
    // The library may count more servers than the entries it was given.
    int n = std::min(m_pKPXSearchPServer(kPrintServerSearchKind, entries, kMaxPrintServers), kMaxPrintServers);
    for (int i = 0; i < n; ++i) {
        const BYTE* octets = entries + size_t(i) * kPrintServerEntrySize + kPrintServerAddressAt;
        char text[32];
        std::snprintf(text, sizeof text, "%3u.%3u.%3u.%3u", octets[0], octets[1], octets[2], octets[3]);
        LanSearchResult& r = results[i];
        // Zeroing the record first gives the copied address its terminator, because the loop below
        // writes no '\0'.
        r = LanSearchResult{};
        r.Index = i;
        char* out = r.Address;
        for (const char* c = text; *c; ++c)
            if (*c != ' ') *out++ = *c;
    }
    m_pKPXCleanupSocket();
    Release();
    return n;
}

// ---------------------------------------------------------------- the worker

namespace {

// The search worker (the LAN dialog's ThreadParam): status, the search, the
// wait of the search time, each address, status, end. Exit code 1.
UINT ServerSearchThread(LPVOID param) {
    // The parameter is copied at once, so the worker does not read the dialog's member again while
    // it runs.
    const ThreadParam p = *static_cast<ThreadParam*>(param);
    ::SendMessageA(p.hWnd, WM_SEARCH_STATUS, IDS_SEARCHING, 0);
    LanSearchResult results[kMaxPrintServers] = {};
    int count = CLanSearch().SearchPrintServers(results);
    // The wait comes after the search and before any address is reported; the search time is
    // clamped to 0 to 30 seconds, e.g. 45 waits 30 000 ms.
    Sleep(static_cast<DWORD>(std::clamp<int32_t>(p.pApp->m_nSearchTime, 0, 30)) * 1000);
    for (int i = 0; i < count; ++i)
        ::SendMessageA(p.hWnd, WM_SEARCH_ADDRESS, reinterpret_cast<WPARAM>(results[i].Address), 0);
    if (count == 0) {
        ::SendMessageA(p.hWnd, WM_SEARCH_NOTFOUND, 0, 0);
        ::SendMessageA(p.hWnd, WM_SEARCH_ADDRESS, reinterpret_cast<WPARAM>("0.0.0.0"), 0);
    }
    ::SendMessageA(p.hWnd, WM_SEARCH_STATUS, IDS_SEARCH_DONE, 0);
    ::SendMessageA(p.hWnd, WM_SEARCH_END, 0, 0);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- the LAN dialog's side

namespace {
// The controls a search disables until it ends.
constexpr int kSearchLocked[] = {IDC_LAN_SEARCH, IDOK, IDCANCEL, IDC_LAN_ADDRESS, IDC_LAN_SEARCHTIME,
                                 IDC_LAN_SEARCHTIME_SPIN};
}  // namespace

// The search time is checked and stored in theApp before the worker starts, because the worker
// reads m_nSearchTime from the application object. The address list is emptied so it holds only
// this search's results.
void CpcLanDlg::OnBnClickedSearch() {
    SetDlgItemText(IDC_LAN_HELP, LoadStr(IDS_HELP_PORT_GENERAL));
    if (!CheckSearchTime()) return;
    for (int id : kSearchLocked) GetDlgItem(id)->EnableWindow(FALSE);
    int seconds = 0;
    SpinPosition(this, IDC_LAN_SEARCHTIME_SPIN, seconds);
    theApp.m_nSearchTime = seconds;
    SendDlgItemMessage(IDC_LAN_ADDRESS, CB_RESETCONTENT);
    SetDlgItemText(IDC_LAN_ADDRESS, "");
    m_pSearchThread = AfxBeginThread(ServerSearchThread, &m_SearchParam);
}

LRESULT CpcLanDlg::OnSearchStatus(WPARAM wParam, LPARAM) {
    SetDlgItemText(IDC_LAN_HELP, LoadStr(static_cast<UINT>(wParam)));
    return 1;
}

LRESULT CpcLanDlg::OnSearchAddress(WPARAM wParam, LPARAM) {
    SendDlgItemMessage(IDC_LAN_ADDRESS, CB_ADDSTRING, 0, static_cast<LPARAM>(wParam));
    return 1;
}

LRESULT CpcLanDlg::OnSearchNotFound(WPARAM, LPARAM) {
    ToolMessage(m_hWnd, LoadStr(IDS_NO_PRINT_SERVER), IDS_CAPTION_LAN_SEARCH, MB_ICONHAND);
    return 1;
}

LRESULT CpcLanDlg::OnSearchEnd(WPARAM, LPARAM) {
    if (m_pSearchThread) m_pSearchThread->PostThreadMessage(WM_QUIT, 0, 0);
    SendDlgItemMessage(IDC_LAN_ADDRESS, CB_SETCURSEL, 0);
    EnableSearchControls();
    return 1;
}

void CpcLanDlg::EnableSearchControls() {
    for (int id : kSearchLocked) GetDlgItem(id)->EnableWindow(TRUE);
}
