// Message maps: each class that handles messages has a static table of
// entries {message, notification code, first id, last id, handler} and a link
// to its base class's table. Dispatch walks the tables from the most derived
// class to CCmdTarget and calls the first entry that matches. Handlers are
// member functions; each entry holds a small function generated for the
// member's signature, so no member pointers are converted.
#pragma once

#include "platform/ui/commctrl.h"

// Only declared here: the thunks are templates, so each static_cast to a handler's class is
// checked where a map instantiates it, after that class is complete.
class CCmdTarget;
class CWnd;

namespace qx::mfc {

// Calls a handler for one message; answers the message's result.
using Thunk = LRESULT (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam);

// Left undefined, so a handler that is not a plain non-const member function fails to compile. A
// const member function matches no specialisation.
template <class>
struct MemberClass;
template <class C, class R, class... A>
struct MemberClass<R (C::*)(A...)> {
    using type = C;
};
// ClassOf<&CMyDlg::OnOK> is CMyDlg. The thunks downcast the target to it unchecked, so an entry
// must only be reached through the map chain of an object of that class.
template <auto F>
using ClassOf = typename MemberClass<decltype(F)>::type;

// void OnX()
template <auto F>
LRESULT VoidThunk(CCmdTarget* t, UINT, WPARAM, LPARAM) {
    (static_cast<ClassOf<F>*>(t)->*F)();
    return 0;
}
// void OnX(UINT id): command ranges.
template <auto F>
LRESULT RangeThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM) {
    (static_cast<ClassOf<F>*>(t)->*F)(LOWORD(w));
    // LOWORD(wParam) of WM_COMMAND is the control id, so wParam 0x00010405 calls the handler with
    // 0x0405 and drops the code 1.
    return 0;
}
// void OnX(NMHDR*, LRESULT*): WM_NOTIFY.
template <auto F>
LRESULT NotifyThunk(CCmdTarget* t, UINT, WPARAM, LPARAM l) {
    // Starts at 0, so a handler that leaves *pResult untouched answers 0.
    LRESULT result = 0;
    (static_cast<ClassOf<F>*>(t)->*F)(reinterpret_cast<NMHDR*>(l), &result);
    return result;
}
// LRESULT OnX(WPARAM, LPARAM): ON_MESSAGE.
template <auto F>
LRESULT MessageThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM l) {
    // The handler's value is the message result unchanged.
    return (static_cast<ClassOf<F>*>(t)->*F)(w, l);
}
// void OnTimer(UINT_PTR)
template <auto F>
LRESULT TimerThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM) {
    (static_cast<ClassOf<F>*>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}
// void OnSysCommand(UINT, LPARAM)
template <auto F>
LRESULT SysCommandThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM l) {
    (static_cast<ClassOf<F>*>(t)->*F)(static_cast<UINT>(w), l);
    return 0;
}
// HCURSOR OnQueryDragIcon()
template <auto F>
LRESULT QueryDragIconThunk(CCmdTarget* t, UINT, WPARAM, LPARAM) {
    // The handler's cursor handle is the message result.
    return reinterpret_cast<LRESULT>((static_cast<ClassOf<F>*>(t)->*F)());
}
// void OnChar(UINT ch, UINT repeat, UINT flags)
template <auto F>
LRESULT CharThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM l) {
    (static_cast<ClassOf<F>*>(t)->*F)(static_cast<UINT>(w), static_cast<UINT>(l & 0xFFFF),
                                      static_cast<UINT>((l >> 16) & 0xFFFF));
    // lParam was split above into the repeat count (low 16 bits) and the flags (high 16 bits), so
    // 0x001E0001 gives repeat 1 and flags 0x1E. WM_CHAR answers 0.
    return 0;
}
// void OnShowWindow(BOOL, UINT)
template <auto F>
LRESULT ShowWindowThunk(CCmdTarget* t, UINT, WPARAM w, LPARAM l) {
    (static_cast<ClassOf<F>*>(t)->*F)(static_cast<BOOL>(w), static_cast<UINT>(l));
    return 0;
}

}  // namespace qx::mfc

// A table ends with the all-zero entry that END_MESSAGE_MAP adds, whose pfn is null.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;  // notification code of WM_COMMAND and WM_NOTIFY
    // nID through nLastID is an inclusive range. Single-id entries repeat the id, and
    // plain-message entries leave both 0.
    UINT nID;
    UINT nLastID;
    qx::mfc::Thunk pfn;
};

struct AFX_MSGMAP {
    // A function rather than the base's table, so every table is a function-local static made on
    // first use and never depends on another translation unit's statics being ready.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Ends in private:, so the class's following members are private until a new access label appears.
// The override requires a CCmdTarget base.
#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

// ThisClass lets the ON_WM_ entries name handlers without a class; it is maybe_unused because a
// map may hold none. TheBaseClass is for END_MESSAGE_MAP. The macro leaves the function and the
// array open.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        using ThisClass [[maybe_unused]] = theClass;                                    \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY entries[] = {
// Closes what BEGIN_MESSAGE_MAP opened, so the two must pair. It links the table to the base
// class's map.
#define END_MESSAGE_MAP()                                                     \
    {0, 0, 0, 0, nullptr}};                                                   \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                              \
    }

// WM_COMMAND from controls and menus.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), &::qx::mfc::VoidThunk<fn>},
// The handler receives the id that fired, from anywhere in id..idLast.
#define ON_COMMAND_RANGE(id, idLast, fn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), &::qx::mfc::RangeThunk<fn>},
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), &::qx::mfc::VoidThunk<fn>},
#define ON_CONTROL_RANGE(code, id, idLast, fn) \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), &::qx::mfc::RangeThunk<fn>},
// BN_CLICKED is 0, so this builds the same entry as ON_COMMAND(id, fn). Whichever comes first in
// the table wins.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// WM_NOTIFY from common controls.
#define ON_NOTIFY(code, id, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), &::qx::mfc::NotifyThunk<fn>},
// Unlike ON_CONTROL_RANGE, the handler gets no id argument; the sender's id is in the NMHDR's
// idFrom.
#define ON_NOTIFY_RANGE(code, id, idLast, fn) \
    {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), &::qx::mfc::NotifyThunk<fn>},

// Plain messages.
#define ON_MESSAGE(message, fn) {static_cast<UINT>(message), 0, 0, 0, &::qx::mfc::MessageThunk<fn>},
// The ON_WM_ macros need ThisClass, so they work only inside BEGIN_MESSAGE_MAP and
// END_MESSAGE_MAP. The handler names are fixed.
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &::qx::mfc::TimerThunk<&ThisClass::OnTimer>},
// An inherited handler such as CWnd::OnPaint is named by its declaring class, so the thunk casts
// the target to that base.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &::qx::mfc::VoidThunk<&ThisClass::OnPaint>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, &::qx::mfc::SysCommandThunk<&ThisClass::OnSysCommand>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, 0, &::qx::mfc::QueryDragIconThunk<&ThisClass::OnQueryDragIcon>},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, &::qx::mfc::CharThunk<&ThisClass::OnChar>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &::qx::mfc::VoidThunk<&ThisClass::OnClose>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &::qx::mfc::VoidThunk<&ThisClass::OnDestroy>},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, &::qx::mfc::ShowWindowThunk<&ThisClass::OnShowWindow>},
