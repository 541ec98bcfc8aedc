// Objects, the message-map dispatch and CWnd: attaching objects to windows,
// subclassing, the default handling and the window helpers.
#include <cstring>
#include <strings.h>
#include <memory>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/wndmap.h"

// ---------------------------------------------------------------- run-time classes

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // A map with only its terminator and no base ends every base-map walk in FindEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// ---------------------------------------------------------------- the window map

namespace qx::mfc {

namespace {

// permanent points at objects the program owns, one per window; temporary owns objects made on
// demand for windows without a permanent object.
struct WndMap {
    std::mutex mu;
    std::map<HWND, CWnd*> permanent;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

WndMap& Map() {
    static WndMap* map = new WndMap;  // outlives every static object
    return *map;
}

// A temporary object of the class that matches the window's class, so a
// program may treat GetDlgItem's answer as the control class it is.
std::unique_ptr<CWnd> MakeTemporary(HWND hwnd) {
    // Class names are compared without case; a name longer than 63 characters is cut off and falls
    // through to a plain CWnd.
    char name[64] = {};
    ::GetClassNameA(hwnd, name, sizeof name);
    auto is = [&](const char* n) { return ::strcasecmp(name, n) == 0; };
    if (is("Button")) return std::make_unique<CButton>();
    if (is("Edit")) return std::make_unique<CEdit>();
    if (is("Static")) return std::make_unique<CStatic>();
    if (is("ComboBox")) return std::make_unique<CComboBox>();
    if (is("ListBox")) return std::make_unique<CListBox>();
    if (is("msctls_updown32")) return std::make_unique<CSpinButtonCtrl>();
    if (is("msctls_progress32")) return std::make_unique<CProgressCtrl>();
    if (is("SysTabControl32")) return std::make_unique<CTabCtrl>();
    return std::make_unique<CWnd>();
}

void MapAttach(HWND hwnd, CWnd* wnd) {
    // Declared before the lock guard, so a replaced temporary object is destroyed after the mutex
    // is released; std::mutex is not recursive, and a destructor reaching back into the map would
    // otherwise deadlock.
    std::unique_ptr<CWnd> old;  // destroyed after the lock is let go
    auto& m = Map();
    std::lock_guard lock(m.mu);
    // Attaching a permanent object retires any temporary object for the same window and replaces
    // any earlier permanent entry.
    m.permanent[hwnd] = wnd;
    auto it = m.temporary.find(hwnd);
    if (it != m.temporary.end()) {
        old = std::move(it->second);
        m.temporary.erase(it);
    }
}

void MapDetach(HWND hwnd, CWnd* wnd) {
    auto& m = Map();
    std::lock_guard lock(m.mu);
    auto it = m.permanent.find(hwnd);
    // Only the entry naming this object is erased, so detaching a stale object cannot unmap a
    // window now attached to another object.
    if (it != m.permanent.end() && it->second == wnd) m.permanent.erase(it);
}

}  // namespace

CWnd* MapPermanent(HWND hwnd) {
    auto& m = Map();
    std::lock_guard lock(m.mu);
    auto it = m.permanent.find(hwnd);
    return it == m.permanent.end() ? nullptr : it->second;
}

CWnd* MapTemporary(HWND hwnd) {
    auto& m = Map();
    std::lock_guard lock(m.mu);
    // Made on first request and kept until a permanent object is attached to the same handle;
    // repeated requests return the same object.
    auto& slot = m.temporary[hwnd];
    if (!slot) {
        slot = MakeTemporary(hwnd);
        slot->m_hWnd = hwnd;
        slot->m_temporary = true;
    }
    return slot.get();
}

}  // namespace qx::mfc

using namespace qx::mfc;

// ---------------------------------------------------------------- CWnd

CWnd::~CWnd() {
    // Temporary objects leave the map alone, because the map owns them and is the one destroying
    // them.
    if (m_temporary) return;
    if (m_hWnd && MapPermanent(m_hWnd) == this) {
        // A subclassed window gets its earlier procedure back before the object detaches, so the
        // window stops calling into the object.
        if (m_pfnSuper) UnsubclassWindow();
        else Detach();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    // A null or dead handle gives null; otherwise a permanent object is preferred over a temporary
    // one.
    if (!hWnd || !::IsWindow(hWnd)) return nullptr;
    if (CWnd* w = MapPermanent(hWnd)) return w;
    return MapTemporary(hWnd);
}

BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd || m_hWnd) return FALSE;
    m_hWnd = hWnd;
    MapAttach(hWnd, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) MapDetach(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Refuses windows that already have a permanent object. The object is attached before the
    // procedure is swapped, so the first message reaching AfxWndProc finds it, and
    // PreSubclassWindow sees the window before any message goes through the object.
    if (!hWnd || m_hWnd || MapPermanent(hWnd)) return FALSE;
    Attach(hWnd);
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The earlier procedure is restored only while the window still exists; the object is detached
    // either way.
    if (m_hWnd && m_pfnSuper && ::IsWindow(m_hWnd))
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // The buffer has room for the terminator, and ReleaseBuffer cuts the string to the characters
    // actually copied.
    LPSTR buf = text.GetBufferSetLength(n + 1);
    ::GetWindowTextA(m_hWnd, buf, n + 1);
    text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& text) const {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    text.Empty();
    // A missing control answers 0 and leaves the text empty.
    if (!h) return 0;
    CWnd::FromHandle(h)->GetWindowText(text);
    return text.GetLength();
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    BOOL ok = ::DestroyWindow(h);
    // WM_NCDESTROY has detached the object when its procedure saw it.
    if (m_hWnd == h) Detach();
    return ok;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        // Only DataExchangeFailure, thrown by CDataExchange::Fail, turns into FALSE; any other
        // exception passes on to the caller.
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---------------------------------------------------------------- dispatch

namespace {

const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    // Walks from the class's own map to its bases, so a derived class's entry hides a base entry
    // for the same message.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                // Commands and notifications match on the notification code and an id range; any
                // other message takes the first entry for it, whatever its id.
                if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
            } else {
                return e;
            }
        }
    }
    return nullptr;
}

}  // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // WM_COMMAND packs the notification code in HIWORD and the control or command id in LOWORD;
    // the handler's return value is discarded.
    const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
    if (!e) return FALSE;
    e->pfn(this, WM_COMMAND, wParam, 0);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    const AFX_MSGMAP_ENTRY* e =
        FindEntry(GetMessageMap(), WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    *pResult = e->pfn(this, WM_NOTIFY, 0, lParam);
    return TRUE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
    } else if (message == WM_NOTIFY) {
        handled = OnNotify(wParam, lParam, &result);
    } else if (const AFX_MSGMAP_ENTRY* e = FindEntry(GetMessageMap(), message, 0, 0)) {
        result = e->pfn(this, message, wParam, lParam);
        handled = TRUE;
    }
    // pResult may be null; an unhandled message leaves 0 in it.
    if (pResult) *pResult = result;
    return handled;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages without an entry fall to DefWindowProc, whose default depends on how the window is
    // attached.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window passes the message to the procedure it had before. An attached dialog
    // only flags the request and answers 0, and AfxDlgProc then answers FALSE. Any other window
    // gets the system default.
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    if (CDialog* d = dynamic_cast<CDialog*>(this); d && d->m_hWnd) {
        // Inside a dialog procedure the default handling is the dialog
        // manager's, which runs when the procedure answers "not handled".
        m_defaultWanted = true;
        return 0;
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the message being handled, as AfxWndProc or AfxDlgProc saved it; outside a handler it
// replays whatever m_current held last.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = MapPermanent(hWnd);
    // A window whose object has been detached gets the system default.
    if (!wnd) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
    CurrentMessage saved = wnd->m_current;
    wnd->m_current = {msg, wParam, lParam};
    LRESULT r = wnd->WindowProc(msg, wParam, lParam);
    wnd->m_current = saved;
    // After WM_NCDESTROY the window is gone and there is no procedure to restore, so m_pfnSuper is
    // cleared before detaching; PostNcDestroy runs last, and the object is not touched after it.
    if (msg == WM_NCDESTROY && MapPermanent(hWnd) == wnd) {
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return r;
}

// ---------------------------------------------------------------- menus

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu) return nullptr;
    static std::mutex mu;
    // One CMenu per menu handle, made on first request and kept for the rest of the process; the
    // map itself is never freed.
    static auto* menus = new std::map<HMENU, std::unique_ptr<CMenu>>;
    std::lock_guard lock(mu);
    auto& slot = (*menus)[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) {
    // The first call measures the converted text including its terminator, so "Open" needs 5; a
    // failed conversion leaves a one-character empty string.
    int n = text ? MultiByteToWideChar(932, 0, text, -1, nullptr, 0) : 0;
    std::u16string wide(static_cast<size_t>(n > 0 ? n : 1), u'\0');
    if (text && n > 0) MultiByteToWideChar(932, 0, text, -1, wide.data(), n);
    return ::AppendMenuW(m_hMenu, flags, id, text ? wide.c_str() : nullptr);
}
