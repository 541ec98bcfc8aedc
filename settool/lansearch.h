// The LAN print-server search of the LAN port dialog: CLanSearch over the
// network client library KPXAPI32.DLL, and the worker that reports what it
// finds to the dialog by the search messages.
#pragma once

#include <cstdint>

#include "platform/core/module.h"
#include "settool/app.h"

// Sent by the search worker to the LAN dialog, blocking, lParam 0.
inline constexpr UINT WM_SEARCH_STATUS = WM_USER + 1;    // wParam: string id 556 or 557
inline constexpr UINT WM_SEARCH_ADDRESS = WM_USER + 2;   // wParam: the address text
inline constexpr UINT WM_SEARCH_NOTFOUND = WM_USER + 3;
inline constexpr UINT WM_SEARCH_END = WM_USER + 4;

// One print server found: its number and its dotted address.
struct LanSearchResult {
    int32_t Index;
    char Address[17];
};
inline constexpr int kMaxPrintServers = 32;
// The library fills 62-byte entries; the server's octets are bytes 10 to 13.
inline constexpr size_t kPrintServerEntrySize = 62;
inline constexpr size_t kPrintServerAddressAt = 10;
inline constexpr DWORD kPrintServerSearchKind = 0x4C55;

class CLanSearch {
public:
    virtual ~CLanSearch();
    // 1 when the library is loaded and all nine functions were found; else
    // nothing stays loaded and the answer is 0.
    int LoadApi();
    // The number of print servers found (at most kMaxPrintServers), their
    // addresses in `results`; 0 when the library is missing or does not
    // start, a negative number when its search failed.
    int SearchPrintServers(LanSearchResult (&results)[kMaxPrintServers]);

    HMODULE m_hModule = nullptr;
    int (*m_pKPXStartupSocket)() = nullptr;
    int (*m_pKPXCleanupSocket)() = nullptr;
    FARPROC m_pKPXOpen = nullptr;
    FARPROC m_pKPXSend = nullptr;
    FARPROC m_pKPXRecv = nullptr;
    FARPROC m_pKPXClose = nullptr;
    FARPROC m_pKPXSetRecvTimeout = nullptr;
    int (*m_pKPXSearchPServer)(DWORD kind, void* entries, int capacity) = nullptr;
    FARPROC m_pKPXSetSearchTimeout = nullptr;

private:
    void Release();
};

