// Windows: classes, creation and destruction, window longs, text, state,
// focus and geometry.
#include <algorithm>

#include "platform/core/error.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace qx::ui::detail {

namespace {

// Keeps every window as a shared Window record in UiState: a map by handle, a child list for each
// parent and a list of top-level windows, all guarded by Locked(). The Win32 window calls are
// built over these records. Creation finds the class (the built-in ones are registered on first
// use), fills and links the record, then sends WM_NCCREATE and WM_CREATE. Destruction walks owned
// windows, the window itself and its children, and purges focus, active window, timers and posted
// messages that refer to it. Focus and the active window are held in each thread's queue. State is
// read or changed under the lock, and messages are sent after it is released, because a window
// procedure may call back into these functions.
void RegisterBuiltInClasses() {
    // call_once lets every entry point call this cheaply and fills the table exactly once,
    // whichever thread comes first.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Entry {
            const char16_t* name;
            WNDPROC proc;
            Kind kind;
        };
        const Entry entries[] = {
            {u"Button", ButtonProc, Kind::Button},
            {u"Edit", EditProc, Kind::Edit},
            {u"Static", StaticProc, Kind::Static},
            {u"ListBox", ListBoxProc, Kind::ListBox},
            {u"ComboBox", ComboBoxProc, Kind::ComboBox},
            {u"msctls_updown32", UpDownProc, Kind::UpDown},
            {u"msctls_progress32", ProgressProc, Kind::Progress},
            {u"SysTabControl32", TabProc, Kind::Tab},
            {u"#32770", DialogClassProc, Kind::Dialog},
        };
        auto lock = Locked();
        for (const auto& e : entries) {
            ClassInfo info;
            info.name = e.name;
            info.proc = e.proc;
            info.kind = e.kind;
            // The builtIn mark lets RegisterClassW replace one of these classes once; the
            // replacement is no longer built in.
            info.builtIn = true;
            // Dialog windows get DLGWINDOWEXTRA bytes of window longs.
            info.wndExtra = e.kind == Kind::Dialog ? DLGWINDOWEXTRA : 0;
            // Keys pass through Fold, as every lookup below does.
            UiState().classes[Fold(e.name)] = info;
        }
    });
}

// Called only under the lock. Each call advances the counter by 4 and returns it as the new
// handle.
HWND NewHandle() {
    UiState().nextHandle += 4;
    return reinterpret_cast<HWND>(UiState().nextHandle);
}

void DestroyTree(HWND hwnd);

}  // namespace

// Shared by CreateWindowExW and CreateWindowExA; ansi records which one created the window. On
// failure it returns null with the last error set, and nothing is left in UiState.
HWND CreateWindowInternal(DWORD exStyle, const std::u16string& className, const std::u16string& title,
                          DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                          HINSTANCE instance, LPVOID param, bool ansi) {
    RegisterBuiltInClasses();
    MyQueue();
    auto w = std::make_shared<Window>();
    {
        auto lock = Locked();
        auto it = UiState().classes.find(Fold(className));
        // An unknown class fails with 1407 before any handle is taken.
        if (it == UiState().classes.end()) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        const ClassInfo& cls = it->second;
        if (parent && !Get(parent)) {
            SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
            return nullptr;
        }
        w->hwnd = NewHandle();
        w->className = cls.name;
        w->kind = cls.kind;
        w->proc = cls.proc;
        w->style = style;
        w->exStyle = exStyle;
        w->instance = instance;
        w->text = title;
        w->thread = std::this_thread::get_id();
        w->ansi = ansi;
        // Extra bytes are kept as 8-byte slots, rounded up: cbWndExtra 12 gives 2 slots, addressed
        // by indexes 0 and 8.
        w->extra.assign(static_cast<size_t>((cls.wndExtra + 7) / 8), 0);
        // A negative width or height becomes 0.
        w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
        if (style & WS_CHILD) {
            // A child without a parent fails with 1406. The handle counter has already advanced,
            // but the record is never inserted.
            if (!parent) {
                SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
                return nullptr;
            }
            w->parent = parent;
            // For a child, the menu argument is its control id. The child is appended last among
            // its siblings, which is the order GetWindow walks.
            w->id = reinterpret_cast<LONG_PTR>(menu);
            UiState().windows[parent]->children.push_back(w->hwnd);
        } else {
            // For a top-level window, the parent argument becomes its owner, raised to that
            // window's top-level ancestor.
            w->owner = parent ? TopLevelOf(parent) : nullptr;
            UiState().topLevel.push_back(w->hwnd);
        }
        w->needsPaint = (style & WS_VISIBLE) != 0;
        // The record is inserted last, so every earlier failure leaves no trace.
        UiState().windows[w->hwnd] = w;
    }
    HWND hwnd = w->hwnd;
    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    // The pointers in cs point into the record's own strings, which stay alive because w is held
    // for the whole call.
    cs.lpszName = w->text.c_str();
    cs.lpszClass = w->className.c_str();
    cs.dwExStyle = exStyle;
    // WM_NCCREATE answering 0, or WM_CREATE answering -1, destroys the half-made window (sending
    // the destroy messages) and yields null.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (w->parent && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        // Not needed by anything here; left out on purpose (no WM_PARENTNOTIFY).
    }
    return hwnd;
}

namespace {

// Order: owned top-level windows (recursively), the observer's Destroyed event, WM_DESTROY, the
// children (recursively), WM_NCDESTROY, then the unlinking. A child therefore gets WM_DESTROY
// after its parent but is gone before the parent's WM_NCDESTROY.
void DestroyTree(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w) return;
    // Owned top-level windows go first, then the window, then its children.
    std::vector<HWND> owned;
    {
        auto lock = Locked();
        for (HWND t : UiState().topLevel) {
            auto o = Get(t);
            if (o && o->owner == hwnd) owned.push_back(t);
        }
    }
    for (HWND o : owned) DestroyTree(o);
    bool observed;
    {
        auto lock = Locked();
        observed = w->observed;
    }
    if (observed) NotifyDialogObserver({qx::ui::DialogEvent::Phase::Destroyed, hwnd, w->templateId, w->modal, {}});
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        auto lock = Locked();
        children = w->children;
    }
    for (HWND c : children) DestroyTree(c);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    auto lock = Locked();
    // Once the window is unlinked, every thread's focus, active window, timers and posted messages
    // that name it are cleared. The map entry is erased last, so Get fails from here on; the
    // record itself lives until its last shared_ptr is released.
    w->destroyed = true;
    if (auto p = UiState().windows.count(w->parent) ? UiState().windows[w->parent] : nullptr) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    }
    auto& top = UiState().topLevel;
    top.erase(std::remove(top.begin(), top.end(), hwnd), top.end());
    for (auto& [tid, q] : UiState().queues) {
        if (q->focus == hwnd) q->focus = nullptr;
        if (q->active == hwnd) q->active = nullptr;
        auto& t = q->timers;
        t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
        auto& p = q->posted;
        p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), p.end());
    }
    UiState().windows.erase(hwnd);
}

}  // namespace

}  // namespace qx::ui::detail

// ---------------------------------------------------------------- classes

ATOM RegisterClassW(const WNDCLASSW* c) {
    // A class name and a procedure are both required.
    if (!c || !c->lpszClassName || !c->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    RegisterBuiltInClasses();
    auto lock = Locked();
    std::u16string key = Fold(c->lpszClassName);
    auto it = UiState().classes.find(key);
    // A class the program registered cannot be registered again (1410); a built-in class may be
    // replaced.
    if (it != UiState().classes.end() && !it->second.builtIn) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    ClassInfo info;
    info.name = c->lpszClassName;
    info.proc = c->lpfnWndProc;
    info.wndExtra = c->cbWndExtra;
    info.instance = c->hInstance;
    info.background = c->hbrBackground;
    // A replaced built-in class keeps its kind, so a program's own "Button" procedure still makes
    // button-kind windows.
    info.kind = it != UiState().classes.end() ? it->second.kind : Kind::Generic;
    UiState().classes[key] = info;
    // The atom comes from the map size. With the 9 built-in classes, the first new class gets
    // 0xC00A, and replacing a built-in class answers the current size without growing it.
    return static_cast<ATOM>(0xC000 + UiState().classes.size());
}

int GetClassNameA(HWND hWnd, LPSTR buf, int n) {
    auto w = Get(hWnd);
    return w ? CopyOutA(ToAnsi(w->className), buf, n) : 0;
}

// ---------------------------------------------------------------- creation

HWND CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    // A null class name gives null without setting an error.
    if (!cls) return nullptr;
    return CreateWindowInternal(exStyle, ResourceName(cls), FromWide(name), style, x, y, cx, cy, parent, menu,
                                inst, param, false);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    if (!cls) return nullptr;
    return CreateWindowInternal(exStyle, FromAnsi(cls), FromAnsi(name), style, x, y, cx, cy, parent, menu, inst,
                                param, true);
}

// Only the thread that created the window may destroy it; another thread gets ERROR_ACCESS_DENIED.
BOOL DestroyWindow(HWND hWnd) {
    auto w = Get(hWnd);
    if (!w) {
        SetLastError(1400);
        return FALSE;
    }
    if (w->thread != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Destroying a window that holds the focus moves the focus away first.
    auto q = MyQueue();
    HWND focus;
    {
        auto lock = Locked();
        focus = q->focus;
    }
    // The focus is cleared through SetFocus so the focus window receives WM_KILLFOCUS while it
    // still exists.
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    // Only for an owned top-level window, and only if it was the active window of the calling
    // thread.
    if (w->owner && !w->parent && IsWindow(w->owner)) {
        // The owner becomes the active window again.
        auto lock = Locked();
        if (q->active == hWnd) q->active = w->owner;
    }
    DestroyTree(hWnd);
    Wake();
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Get(hWnd) ? TRUE : FALSE; }

// Walks the parent chain to any depth; owners do not count, and a window is not its own child.
BOOL IsChild(HWND parent, HWND hWnd) {
    auto lock = Locked();
    for (auto w = Get(hWnd); w && w->parent; w = Get(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// Answers the parent for a child and the owner for a top-level window.
HWND GetParent(HWND hWnd) {
    auto w = Get(hWnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// Siblings come from the parent's child list, or from the top-level list for a top-level window,
// in the order they were added. GW_HWNDPREV of the first sibling and GW_HWNDNEXT of the last are
// null.
HWND GetWindow(HWND hWnd, UINT cmd) {
    auto w = Get(hWnd);
    if (!w) return nullptr;
    auto lock = Locked();
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    const std::vector<HWND>* list = nullptr;
    if (w->parent) {
        auto p = Get(w->parent);
        if (!p) return nullptr;
        list = &p->children;
    } else {
        list = &UiState().topLevel;
    }
    auto it = std::find(list->begin(), list->end(), hWnd);
    switch (cmd) {
        case GW_HWNDFIRST: return list->empty() ? nullptr : list->front();
        case GW_HWNDLAST: return list->empty() ? nullptr : list->back();
        case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV: return (it == list->begin() || it == list->end()) ? nullptr : *(it - 1);
        default: return nullptr;
    }
}

// Works on the calling thread's queue only, sends no messages and checks nothing; it answers the
// previous active window.
HWND SetActiveWindow(HWND hWnd) {
    auto q = MyQueue();
    auto lock = Locked();
    HWND old = q->active;
    q->active = hWnd;
    return old;
}

// The process id is always 1. The thread id comes from the owning thread's queue, or is 0 when
// that thread has none.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD pid) {
    auto w = Get(hWnd);
    if (!w) return 0;
    if (pid) *pid = 1;
    auto q = QueueOf(w->thread);
    return q ? q->threadId : 0;
}

// ---------------------------------------------------------------- window longs

LONG_PTR GetWindowLongPtrW(HWND hWnd, int index) {
    // The named indexes are the negative GWL and GWLP constants. Other indexes address the extra
    // slots, so they must be non-negative multiples of 8 within range: with cbWndExtra 16, indexes
    // 0 and 8 work and 4 or 16 fail with 1413.
    auto w = Get(hWnd);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    auto lock = Locked();
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA: return w->userData;
        default: break;
    }
    if (index < 0 || index % 8 != 0 || static_cast<size_t>(index / 8) >= w->extra.size()) {
        SetLastError(1413);  // ERROR_INVALID_INDEX
        return 0;
    }
    return w->extra[static_cast<size_t>(index / 8)];
}

// Values are replaced without any message or repaint. Replacing GWLP_WNDPROC subclasses the
// window, and the returned procedure can be chained with CallWindowProcW.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    auto w = Get(hWnd);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    auto lock = Locked();
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        // Only a top-level window's owner changes. For a child it answers the owner field and
        // changes nothing.
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->owner);
            if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID: old = w->id; w->id = value; return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_USERDATA: old = w->userData; w->userData = value; return old;
        default: break;
    }
    if (index < 0 || index % 8 != 0 || static_cast<size_t>(index / 8) >= w->extra.size()) {
        SetLastError(1413);
        return 0;
    }
    old = w->extra[static_cast<size_t>(index / 8)];
    w->extra[static_cast<size_t>(index / 8)] = value;
    return old;
}

// Truncates the pointer-sized value to 32 bits.
LONG GetWindowLongW(HWND h, int i) { return static_cast<LONG>(GetWindowLongPtrW(h, i)); }

// ---------------------------------------------------------------- text

namespace {

// Windows of the calling thread are asked with WM_GETTEXT (a subclass may
// answer); those of other threads are read directly, as Windows does.
std::u16string ReadText(HWND hWnd) {
    auto w = Get(hWnd);
    if (!w) return {};
    if (w->thread != std::this_thread::get_id()) {
        auto lock = Locked();
        return w->text;
    }
    // The length is asked first and the buffer gets one extra slot for the terminator. The result
    // is cut to the smaller of the copied and announced counts: length 5 with 3 copied gives 3
    // characters, and a negative reply gives empty.
    LRESULT len = SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
    if (len <= 0) return {};
    std::u16string buf(static_cast<size_t>(len) + 1, u'\0');
    LRESULT got = SendMessageW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(std::max<LRESULT>(0, std::min<LRESULT>(got, len))));
    return buf;
}

}  // namespace

int GetWindowTextW(HWND hWnd, LPWSTR buf, int n) {
    // The buffer is emptied before the window check, so a caller sees "" on failure.
    if (!buf || n <= 0) return 0;
    buf[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(1400);
        return 0;
    }
    return CopyOut(ReadText(hWnd), buf, n);
}

int GetWindowTextA(HWND hWnd, LPSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    buf[0] = 0;
    if (!IsWindow(hWnd)) {
        SetLastError(1400);
        return 0;
    }
    return CopyOutA(ToAnsi(ReadText(hWnd)), buf, n);
}

int GetWindowTextLengthW(HWND hWnd) { return static_cast<int>(ReadText(hWnd).size()); }
// Measures the converted text, so the count is in converted units rather than UTF-16 units.
int GetWindowTextLengthA(HWND hWnd) { return static_cast<int>(ToAnsi(ReadText(hWnd)).size()); }

// Goes through WM_SETTEXT so subclasses and controls see the change. A null string is sent as an
// empty one, and the procedure's reply is the result.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR s) {
    if (!IsWindow(hWnd)) {
        SetLastError(1400);
        return FALSE;
    }
    static const char16_t empty[] = u"";
    return static_cast<BOOL>(SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : empty)));
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR s) {
    std::u16string w = FromAnsi(s);
    return SetWindowTextW(hWnd, w.c_str());
}

// ---------------------------------------------------------------- state

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    // Answers the previous disabled state: TRUE when the window was disabled.
    auto w = Get(hWnd);
    if (!w) return FALSE;
    bool wasDisabled;
    {
        auto lock = Locked();
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // If nothing changes, nothing is sent: enabling an enabled window answers FALSE with no
    // messages.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (!enable) {
        // A disabled window loses the focus.
        auto q = QueueOf(w->thread);
        bool hadFocus = false;
        if (q) {
            auto lock = Locked();
            hadFocus = q->focus == hWnd;
        }
        // The focus is cleared only on the owning thread, because SetFocus works on the caller's
        // queue.
        if (hadFocus && w->thread == std::this_thread::get_id()) SetFocus(nullptr);
    }
    SendMessageW(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hWnd, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    auto w = Get(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Answers the previous visibility. WM_SHOWWINDOW is sent only on a real change, and before the
// style flips.
BOOL ShowWindow(HWND hWnd, int cmd) {
    auto w = Get(hWnd);
    if (!w) return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    if (wasVisible != show) SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        auto lock = Locked();
        if (show) w->style |= WS_VISIBLE;
        else w->style &= ~WS_VISIBLE;
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->style |= WS_MINIMIZE;
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->style &= ~WS_MINIMIZE;
        // Children are marked for painting only when they are themselves visible.
        w->needsPaint = show;
        for (HWND c : w->children)
            if (auto cw = Get(c)) cw->needsPaint = show && (cw->style & WS_VISIBLE);
        // Showing a top-level window makes it the active window of its thread, except with
        // SW_SHOWNA or SW_SHOWNOACTIVATE.
        if (show && !w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
            if (auto q = QueueOf(w->thread)) q->active = hWnd;
        }
    }
    Wake();
    return wasVisible ? TRUE : FALSE;
}

// The window and every ancestor must have WS_VISIBLE. A chain that runs into a missing parent
// answers FALSE.
BOOL IsWindowVisible(HWND hWnd) {
    auto lock = Locked();
    for (auto w = Get(hWnd); w; w = Get(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hWnd) {
    auto w = Get(hWnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

// The rectangle and erase flag are ignored; the window and its direct children are marked,
// grandchildren are not.
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    auto w = Get(hWnd);
    if (!w) return FALSE;
    {
        auto lock = Locked();
        w->needsPaint = true;
        for (HWND c : w->children)
            if (auto cw = Get(c)) cw->needsPaint = true;
    }
    Wake();
    return TRUE;
}

// Clears only the window itself; its children stay marked.
BOOL ValidateRect(HWND hWnd, const RECT*) {
    auto w = Get(hWnd);
    if (!w) return FALSE;
    auto lock = Locked();
    w->needsPaint = false;
    return TRUE;
}

// ---------------------------------------------------------------- focus

HWND SetFocus(HWND hWnd) {
    auto q = MyQueue();
    HWND old;
    {
        auto lock = Locked();
        // A stale handle left in the queue is reported as no focus.
        old = Get(q->focus) ? q->focus : nullptr;
    }
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(1400);
        return nullptr;
    }
    // Focusing the window that already has the focus sends nothing.
    if (hWnd == old) return old;
    {
        auto lock = Locked();
        q->focus = hWnd;
        if (hWnd) {
            HWND top = TopLevelOf(hWnd);
            // The focus window's top-level ancestor becomes the active window.
            q->active = top;
            // A dialog remembers its focus control for when it is activated again.
            if (HWND dlg = DialogOf(hWnd); dlg && dlg != hWnd)
                if (auto d = Get(dlg)) d->lastFocus = hWnd;
        }
    }
    // WM_KILLFOCUS goes out after the queue already names the new window, with that window in
    // wParam.
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd) {
        // The kill-focus handler may have moved the focus on; respect that.
        bool still;
        {
            auto lock = Locked();
            still = q->focus == hWnd;
        }
        if (still) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

// Answers only the calling thread's focus.
HWND GetFocus() {
    auto q = MyQueue();
    auto lock = Locked();
    return Get(q->focus) ? q->focus : nullptr;
}

// ---------------------------------------------------------------- geometry

namespace {

// Sums the offsets up the parent chain, including the top-level window's own position. A top-level
// window at (100,50) holding a child at (10,20) gives the child (110,70).
POINT Origin(HWND hWnd) {
    POINT p{0, 0};
    auto lock = Locked();
    for (auto w = Get(hWnd); w; w = Get(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        if (!w->parent) break;
    }
    return p;
}

}  // namespace

BOOL GetWindowRect(HWND hWnd, LPRECT r) {
    auto w = Get(hWnd);
    if (!w || !r) return FALSE;
    POINT o = Origin(hWnd);
    auto lock = Locked();
    *r = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// There is no frame, so the client area has the full window size.
BOOL GetClientRect(HWND hWnd, LPRECT r) {
    auto w = Get(hWnd);
    if (!w || !r) return FALSE;
    auto lock = Locked();
    *r = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

// The insert-after window is ignored. SWP_NOMOVE keeps the position and SWP_NOSIZE keeps the size.
BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    auto w = Get(hWnd);
    if (!w) return FALSE;
    {
        auto lock = Locked();
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            int width = r.right - r.left, height = r.bottom - r.top;
            // Moving keeps the width and height.
            r = RECT{x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        w->rect = r;
    }
    // SWP_SHOWWINDOW shows the window without activating it.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    if (!(flags & SWP_NOSIZE)) {
        RECT rc;
        GetClientRect(hWnd, &rc);
        // WM_SIZE goes out on every size request, even one that changes nothing, with wParam 0 and
        // the client width and height.
        SendMessageW(hWnd, WM_SIZE, 0, MAKELPARAM(rc.right, rc.bottom));
    }
    if (!(flags & SWP_NOREDRAW)) InvalidateRect(hWnd, nullptr, TRUE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint) {
    // No SWP_NOMOVE or SWP_NOSIZE is passed, so both the move and the size apply; repaint FALSE
    // only skips the invalidation.
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!IsWindow(hWnd) || !p) return FALSE;
    POINT o = Origin(hWnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

// Null stands for the screen. From a child at screen (110,70) to null, each point shifts by
// (110,70), and the packed offsets are returned. pts must hold n points.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
    POINT a = from ? Origin(from) : POINT{0, 0};
    POINT b = to ? Origin(to) : POINT{0, 0};
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < n; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Fixed values: a 1920 x 1080 screen, 32-pixel icons and 16-pixel small icons; any other index
// answers 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return 1920;
        case SM_CYSCREEN: return 1080;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        default: return 0;
    }
}

namespace {

BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r) return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}

}  // namespace
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
// Null, or a zero or negative width or height, counts as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// ---------------------------------------------------------------- default procedure

LRESULT DefWindowProcW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hWnd);
    if (!w) return 0;
    switch (msg) {
        // Answering TRUE lets creation go on to WM_CREATE.
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT: {
            auto lock = Locked();
            w->text = FromWide(reinterpret_cast<LPCWSTR>(lParam));
            w->needsPaint = true;
            return TRUE;
        }
        case WM_GETTEXT: {
            auto lock = Locked();
            // wParam is the caller's buffer size in characters.
            return CopyOut(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
        }
        case WM_GETTEXTLENGTH: {
            auto lock = Locked();
            return static_cast<LRESULT>(w->text.size());
        }
        case WM_CLOSE: DestroyWindow(hWnd); return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are masked off, as in Win32, before comparing with
            // SC_CLOSE.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                auto lock = Locked();
                auto it = w->sysMenu.find(static_cast<UINT>(SC_CLOSE));
                // A grayed or disabled close item in the system menu makes the close box do
                // nothing. The lock is released before WM_CLOSE, whose handler may destroy the
                // window.
                if (it != w->sysMenu.end() && (it->second & (MF_GRAYED | MF_DISABLED))) return 0;
                lock.unlock();
                SendMessageW(hWnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_PAINT: PaintControl(hWnd); return 0;
        // The background erase is reported as done without drawing anything.
        case WM_ERASEBKGND: return 1;
        case WM_ICONERASEBKGND: {
            // A minimised window's icon background: the desktop colour.
            RECT rc{};
            GetClientRect(hWnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BACKGROUND));
            return 1;
        }
        case WM_SETFONT: {
            auto lock = Locked();
            w->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            auto lock = Locked();
            return reinterpret_cast<LRESULT>(w->font);
        }
        case WM_SETICON: {
            auto lock = Locked();
            // ICON_BIG selects the big slot; any other wParam selects the small one.
            HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON: {
            auto lock = Locked();
            return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
        }
        default: return 0;
    }
}

// A null procedure answers 0.
LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) { return proc ? proc(h, m, w, l) : 0; }

// ---------------------------------------------------------------- system menu, icons, cursors

HMENU GetSystemMenu(HWND hWnd, BOOL) {
    // The revert flag is ignored. The menu handle is the window handle, and the first call adds an
    // enabled SC_CLOSE item.
    auto w = Get(hWnd);
    if (!w) return nullptr;
    auto lock = Locked();
    if (!w->sysMenu.count(static_cast<UINT>(SC_CLOSE))) w->sysMenu[static_cast<UINT>(SC_CLOSE)] = MF_ENABLED;
    return reinterpret_cast<HMENU>(hWnd);  // the menu is known by its window
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    // A handle that is not a window is a menu resource and goes to SetMenuItemState. For a system
    // menu, only the gray and disabled bits are kept, and a missing item answers -1.
    auto w = Get(reinterpret_cast<HWND>(menu));
    if (!w) {
        UINT old = 0;
        return SetMenuItemState(menu, item, enable, enable, &old) ? static_cast<BOOL>(old) : -1;
    }
    auto lock = Locked();
    auto it = w->sysMenu.find(item);
    if (it == w->sysMenu.end()) return -1;
    UINT old = it->second;
    it->second = enable & (MF_GRAYED | MF_DISABLED);
    return static_cast<BOOL>(old);
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR) {
    auto w = Get(reinterpret_cast<HWND>(menu));
    if (!w) return FALSE;
    auto lock = Locked();
    // Separators are not recorded; other items are added or replaced with their gray and disabled
    // bits.
    if (!(flags & MF_SEPARATOR)) w->sysMenu[static_cast<UINT>(id)] = flags & (MF_GRAYED | MF_DISABLED);
    return TRUE;
}

// Handles that are not windows go to MenuItemState. A system menu item that is missing answers -1.
UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    auto w = Get(reinterpret_cast<HWND>(menu));
    if (!w) {
        UINT state = 0;
        return MenuItemState(menu, id, flags, &state) ? state : static_cast<UINT>(-1);
    }
    auto lock = Locked();
    auto it = w->sysMenu.find(id);
    return it == w->sysMenu.end() ? static_cast<UINT>(-1) : it->second;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    // The module is ignored, and the handle is a token built from the name alone, so two loads of
    // one name compare equal.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<ULONG_PTR>(name) | 0x10000);
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The cursor is kept per thread; the previous one is returned.
    static thread_local HCURSOR current = nullptr;
    HCURSOR old = current;
    current = cursor;
    return old;
}

namespace {

HICON LoadIconW(HINSTANCE inst, LPCWSTR name) {
    // Icons are tokens: the module and the id, enough to compare and record.
    return reinterpret_cast<HICON>((reinterpret_cast<ULONG_PTR>(inst) << 16) ^
                                   (reinterpret_cast<ULONG_PTR>(name) & 0xFFFF) ^ 0x20000);
}

}  // namespace
// Passes the id through unchanged, so the A and W loads of one module and id give the same token.
HICON LoadIconA(HINSTANCE inst, LPCSTR name) { return LoadIconW(inst, reinterpret_cast<LPCWSTR>(name)); }
