// Dialogs: creation from registered templates, the dialog manager
// (DefDlgProcW, default button, Enter, Esc, Tab, close box), modal loops with
// the owner disabled, modeless dialogs, and the dialog-item helpers.
#include <algorithm>
#include <cstdio>

#include "platform/core/error.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// The last-error codes this file sets when a template, menu or control is missing.
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

// Converts dialog units to pixels: horizontal values scale by kBaseUnitX/4 and vertical ones by
// kBaseUnitY/8, with integer division truncating. If kBaseUnitX were 8, a left of 10 would give
// 10*8/4 = 20. right and bottom are passed on as width and height, not as edges.
RECT ToPixels(const RECT& du) {
    int x = du.left * qx::ui::kBaseUnitX / 4, y = du.top * qx::ui::kBaseUnitY / 8;
    int cx = du.right * qx::ui::kBaseUnitX / 4, cy = du.bottom * qx::ui::kBaseUnitY / 8;
    return RECT{x, y, cx, cy};
}

// Reads the procedure that CreateDialogFromTemplate stored under DWLP_DLGPROC.
DLGPROC ProcOf(HWND dlg) { return reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC)); }

// A control the dialog manager moves the focus to: visible and enabled by its
// own style, whether or not the dialog is shown yet (a modal dialog gets its
// first focus before it is shown).
bool Usable(HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(h); }

// Returns a copy taken under the lock, so callers iterate a snapshot even if children change while
// they send messages.
std::vector<HWND> Children(HWND h) {
    auto w = Get(h);
    if (!w) return {};
    auto lock = Locked();
    return w->children;
}

// Picks the first child, in child order, that has WS_TABSTOP and is Usable; null when there is
// none.
HWND FirstTabStop(HWND dlg) {
    for (HWND c : Children(dlg)) {
        auto w = Get(c);
        if (w && (w->style & WS_TABSTOP) && Usable(c)) return c;
    }
    return nullptr;
}

// Set while DialogBoxParam makes its dialog, so the observer hears it is modal.
thread_local bool g_nextDialogModal = false;

// Focus that a dialog manager gives: edits get their whole text selected.
void DialogFocus(HWND control) {
    // A null control is ignored, so callers may pass FirstTabStop's result unchecked.
    if (!control) return;
    SetFocus(control);
    // EM_SETSEL with 0 and -1 selects the whole text.
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

// The dialog class's window procedure and the focus moves, defined below.
LRESULT DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL previous);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL previous);

}  // namespace

// Accepts only integer resource names; a string name fails with ERROR_RESOURCE_NAME_NOT_FOUND. The
// steps run in order: window, menu, procedure, font, controls, WM_INITDIALOG, focus, show.
HWND qx::ui::detail::CreateDialogFromTemplate(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc,
                                              LPARAM param, bool ansi, DWORD addStyle, DWORD removeStyle) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const qx::ui::DialogTemplate* found =
        qx::ui::FindDialogTemplate(inst, static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Taken at once: a dialog that its initialisation creates is not modal
    // because this one is.
    const bool modal = g_nextDialogModal;
    g_nextDialogModal = false;
    qx::ui::DialogTemplate t = *found;  // a copy: registrations may change meanwhile
    // removeStyle is cleared before addStyle is set, so a bit named in both ends up set.
    t.style = (t.style & ~removeStyle) | addStyle;
    RECT r = ToPixels(t.rect);
    // The window is created hidden, so WM_INITDIALOG runs before anything appears. WS_VISIBLE from
    // the template is honoured only at the end.
    HWND dlg = CreateWindowInternal(t.exStyle, u"#32770", t.title, t.style & ~WS_VISIBLE, r.left, r.top, r.right,
                                    r.bottom, parent, nullptr, inst, nullptr, ansi);
    if (!dlg) return nullptr;
    if (auto w = qx::ui::detail::Get(dlg)) {
        auto lock = qx::ui::detail::Locked();
        // templateId is what CallDialogProc reports to the command observer and what
        // DialogTemplateId answers.
        w->templateId = t.id;
    }
    if (t.menu && !AttachMenu(dlg, inst, t.menu)) {
        DestroyWindow(dlg);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The procedure is stored before WM_SETFONT and the controls, so every later message to the
    // dialog already reaches it through DefDlgProcW.
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = DialogFont(t);
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const auto& c : t.controls) {
        RECT cr = ToPixels(c.rect);
        // Each control is forced to WS_CHILD, and its id travels in the HMENU argument.
        HWND h = CreateWindowInternal(c.exStyle, c.className, c.text, c.style | WS_CHILD, cr.left, cr.top, cr.right,
                                      cr.bottom, dlg, reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), inst,
                                      nullptr, ansi);
        if (!h) {
            // With DS_NOFAILCREATE, a control that fails is skipped; without it, the whole dialog
            // is destroyed and creation fails.
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(dlg);
            return nullptr;
        }
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // This first tab stop goes to WM_INITDIALOG as wParam.
    HWND first = FirstTabStop(dlg);
    // Dialogs created with WS_CHILD are not reported to the dialog observer.
    const bool observed = !(t.style & WS_CHILD);
    using Phase = qx::ui::DialogEvent::Phase;
    if (observed) NotifyDialogObserver({Phase::InitBegin, dlg, t.id, modal, {}});
    LRESULT init = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may destroy the dialog during initialisation; creation then answers null.
    if (!IsWindow(dlg)) return nullptr;
    if (observed) NotifyDialogObserver({Phase::InitEnd, dlg, t.id, modal, {}});
    // A nonzero answer asks for default focus. The first tab stop is looked up again, since
    // initialisation may have changed the controls.
    if (init) DialogFocus(FirstTabStop(dlg));
    if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

namespace {

HWND CreateDialogInternal(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool ansi) {
    return CreateDialogFromTemplate(inst, name, parent, proc, param, ansi, 0, 0);
}

// The dialog is owned by the top-level window of parent. The focus at entry is restored after the
// dialog ends.
INT_PTR DialogBoxInternal(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool ansi) {
    HWND owner = parent ? TopLevelOf(parent) : nullptr;
    HWND previousFocus = GetFocus();
    // The flag is also cleared after creation, because creation can fail before
    // CreateDialogFromTemplate consumes it.
    g_nextDialogModal = true;
    HWND dlg = CreateDialogInternal(inst, name, owner, proc, param, ansi);
    g_nextDialogModal = false;
    if (!dlg) return -1;
    {
        auto w = Get(dlg);
        auto lock = Locked();
        w->modal = true;
    }
    bool disabledOwner = false;
    bool ended;
    {
        auto w = Get(dlg);
        auto lock = Locked();
        // EndDialog called during WM_INITDIALOG has already set ended. The dialog is then never
        // shown, its owner is never disabled and the loop is skipped.
        ended = w->ended;
    }
    if (!ended) {
        // Only an owner that is enabled gets disabled, so an owner that was already disabled stays
        // that way afterwards.
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            disabledOwner = true;
        }
        ShowWindow(dlg, SW_SHOWNORMAL);
        RunModalLoop(dlg);
    }
    // Stays -1 if the dialog window no longer exists.
    INT_PTR result = -1;
    if (auto w = Get(dlg)) {
        auto lock = Locked();
        result = w->endResult;
    }
    // The owner is enabled again before the dialog goes, as Windows does.
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    // Reactivates the owner and, if it still exists, the window that had focus before the dialog.
    if (owner && IsWindow(owner)) {
        SetActiveWindow(owner);
        if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
    }
    return result;
}

}  // namespace

namespace qx::ui::detail {

// Pumps this thread's messages until the dialog is ended or gone, with the dialog on the thread's
// modalStack meanwhile. Answers false only when fetching fails.
bool RunModalLoop(HWND dlg) {
    auto me = MyQueue();
    {
        auto lock = Locked();
        me->modalStack.push_back(dlg);
    }
    bool ok = true;
    for (;;) {
        auto w = Get(dlg);
        if (!w) break;
        {
            auto lock = Locked();
            if (w->ended) break;
        }
        MSG msg;
        Fetch f = FetchMessage(&msg, nullptr, 0, 0, true, true);
        // The dialog's result becomes 0 unless EndDialog already set one.
        if (f == Fetch::Quit) {
            // The quit message ends the dialog and stays for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            auto lock = Locked();
            if (!w->ended) {
                w->ended = true;
                w->endResult = 0;
            }
            break;
        }
        // A failed fetch ends the dialog with -1.
        if (f == Fetch::Failed) {
            auto lock = Locked();
            w->ended = true;
            w->endResult = -1;
            ok = false;
            break;
        }
        // Messages for windows outside the dialog are translated and dispatched here.
        if (!IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    auto lock = Locked();
    auto& stack = me->modalStack;
    // Removes by value, so nested modal dialogs leave each other's entries alone.
    stack.erase(std::remove(stack.begin(), stack.end(), dlg), stack.end());
    return ok;
}

LRESULT DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }

}  // namespace qx::ui::detail

namespace {

// The dialog procedure's answer; a button's click is told to the command
// observer before and after it.
INT_PTR CallDialogProc(DLGPROC proc, HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // With no procedure the answer is FALSE, so DefDlgProcW applies its defaults.
    if (!proc) return FALSE;
    qx::ui::CommandObserver observer;
    int templateId = -1;
    // Only button clicks are reported, and only for windows whose templateId is 0 or more.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        auto lock = Locked();
        observer = UiState().commandObserver;
        if (auto w = Get(hDlg)) templateId = w->templateId;
    }
    if (!observer || templateId < 0) return proc(hDlg, msg, wParam, lParam);
    using Phase = qx::ui::CommandEvent::Phase;
    const int control = LOWORD(wParam);
    observer({Phase::Begin, hDlg, templateId, control});
    const INT_PTR r = proc(hDlg, msg, wParam, lParam);
    observer({Phase::End, hDlg, templateId, control});
    return r;
}

LRESULT DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The dialog procedure sees every message first. If it destroys the dialog, its answer is
    // returned unchanged.
    INT_PTR r = CallDialogProc(ProcOf(hDlg), hDlg, msg, wParam, lParam);
    if (!IsWindow(hDlg)) return r;
    // A nonzero answer means handled. The listed messages return the procedure's value itself;
    // every other message returns what the procedure put in DWLP_MSGRESULT.
    if (r) {
        switch (msg) {
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_INITDIALOG:
            case WM_QUERYDRAGICON:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC: return r;
            default: return GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
        }
    }
    auto w = Get(hDlg);
    switch (msg) {
        // Answering 0 here makes CreateDialogFromTemplate skip the default focus.
        case WM_INITDIALOG: return 0;
        case WM_CLOSE: {
            // The close box acts as Cancel, but only when that control is
            // absent or enabled.
            HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            // The close box is ignored when an IDCANCEL control exists but is disabled.
            if (!cancel || IsWindowEnabled(cancel))
                SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        // The id set by DM_SETDEFID wins; otherwise it is the first child button styled
        // BS_DEFPUSHBUTTON. A defId of 1 answers MAKELRESULT(1, DC_HASDEFID); finding no default
        // answers 0.
        case DM_GETDEFID: {
            int id = 0;
            {
                auto lock = Locked();
                id = w->defId;
            }
            if (!id) {
                for (HWND c : Children(hDlg)) {
                    auto cw = Get(c);
                    if (cw && cw->kind == Kind::Button && (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                        id = static_cast<int>(cw->id);
                        break;
                    }
                }
            }
            return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
        }
        // Demotes the current default button to a plain push button and promotes the new one if it
        // is a plain push button. A wParam of 0 clears defId, so DM_GETDEFID falls back to
        // scanning.
        case DM_SETDEFID: {
            LRESULT cur = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
            if (HIWORD(cur) == DC_HASDEFID) {
                HWND old = GetDlgItem(hDlg, LOWORD(cur));
                if (old && (GetWindowLongPtrW(old, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            }
            HWND now = GetDlgItem(hDlg, static_cast<int>(wParam));
            if (now && (GetWindowLongPtrW(now, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
                SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            auto lock = Locked();
            w->defId = static_cast<int>(wParam);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target;
            // A nonzero low word of lParam means wParam is the target control; otherwise a nonzero
            // wParam moves to the previous tab stop.
            if (LOWORD(lParam)) target = reinterpret_cast<HWND>(wParam);
            else target = GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
            DialogFocus(target);
            return 0;
        }
        case WM_SETFOCUS: {
            HWND last;
            {
                auto lock = Locked();
                last = w->lastFocus;
            }
            // Focus returns to the last focused control while it is still a child; otherwise it
            // goes to the first tab stop.
            if (last && IsWindow(last) && IsChild(hDlg, last)) SetFocus(last);
            else DialogFocus(FirstTabStop(hDlg));
            return 0;
        }
        default: return DefWindowProcW(hDlg, msg, wParam, lParam);
    }
}

}  // namespace

BOOL IsDialogMessageW(HWND hDlg, LPMSG msg) {
    // FALSE only for messages aimed outside the dialog. Every other message is consumed as a
    // dialog key or dispatched here, so the answer is TRUE.
    if (!msg || !hDlg || (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        // The target gets the message itself in lParam, so it can claim this particular key.
        LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wants = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
        if (msg->message == WM_KEYDOWN && !wants) {
            HWND focus = GetFocus();
            switch (msg->wParam) {
                case VK_RETURN: {
                    int id;
                    HWND ctl;
                    // A focused push button clicks itself. Otherwise the default id is used, or
                    // IDOK when there is none; a missing control still gets WM_COMMAND with a null
                    // lParam.
                    LRESULT fcode = focus && IsChild(hDlg, focus) ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
                    if (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                        ctl = focus;
                        id = GetDlgCtrlID(focus);
                    } else {
                        LRESULT d = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
                        id = HIWORD(d) == DC_HASDEFID ? LOWORD(d) : IDOK;
                        ctl = GetDlgItem(hDlg, id);
                    }
                    // A disabled target beeps and sends nothing.
                    if (ctl && !IsWindowEnabled(ctl)) {
                        MessageBeep(0);
                        return TRUE;
                    }
                    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
                    return TRUE;
                }
                case VK_ESCAPE: {
                    // Escape follows the same rule as the close box in DefDlgProcW.
                    HWND cancel = GetDlgItem(hDlg, IDCANCEL);
                    if (!cancel || IsWindowEnabled(cancel))
                        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                case VK_TAB:
                    // A control that wants Tab gets the key through normal dispatch.
                    if (code & DLGC_WANTTAB) break;
                    DialogFocus(GetNextDlgTabItem(hDlg, focus, FALSE));
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    // Left and Up move backwards within the group, Right and Down forwards. An
                    // auto radio button reached this way is clicked, which checks it.
                    HWND next = GetNextDlgGroupItem(hDlg, focus, back ? TRUE : FALSE);
                    if (next && next != focus) {
                        SetFocus(next);
                        auto nw = Get(next);
                        if (nw && nw->kind == Kind::Button && (nw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                            SendMessageW(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                default: break;
            }
        } else if (msg->message == WM_CHAR && !wants && !(code & DLGC_WANTCHARS)) {
            // These characters are swallowed because their key-down was already handled above.
            if (msg->wParam == u'\r' || msg->wParam == 0x1B || msg->wParam == u'\t') return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

BOOL IsDialogMessageA(HWND hDlg, LPMSG msg) { return IsDialogMessageW(hDlg, msg); }

INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    return DialogBoxInternal(inst, name, parent, proc, param, false);
}

INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    // Only integer resource names are accepted, so the id passes through the cast unchanged.
    return DialogBoxInternal(inst, reinterpret_cast<LPCWSTR>(name), parent, proc, param, true);
}

HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateDialogInternal(inst, name, parent, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateDialogInternal(inst, reinterpret_cast<LPCWSTR>(name), parent, proc, param, true);
}

// Only flags the dialog; the modal loop notices the flag and ends. An unknown window fails with
// last error 1400.
BOOL EndDialog(HWND hDlg, INT_PTR result) {
    auto w = Get(hDlg);
    if (!w) {
        SetLastError(1400);
        return FALSE;
    }
    {
        auto lock = Locked();
        w->ended = true;
        w->endResult = result;
    }
    // Wakes the modal loop, wherever it waits.
    PostMessageW(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------- dialog items

HWND GetDlgItem(HWND hDlg, int id) {
    // Returns the first direct child, in child order, with a matching id; grandchildren are not
    // searched.
    for (HWND c : Children(hDlg)) {
        auto w = Get(c);
        if (w && static_cast<int>(w->id) == id) return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// Answers 0 for unknown windows and for windows without a parent.
int GetDlgCtrlID(HWND hWnd) {
    auto w = Get(hWnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

namespace {

// hCtl is kept among the candidates even without WS_TABSTOP, so that its position anchors the
// search, which then wraps. With stops [A,B,C], from B forward gives C, from B backward gives A,
// and from C forward gives A. An hCtl outside the candidates gives the first stop, or the last
// when moving backwards. With no other tab stop, the answer is hCtl.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND c : Children(hDlg)) {
        auto w = Get(c);
        if (w && ((w->style & WS_TABSTOP) || c == hCtl) && Usable(c)) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), hCtl);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    for (size_t k = 1; k <= n; ++k) {
        HWND c = stops[(previous ? i + n - k : i + k) % n];
        auto w = Get(c);
        if (w && (w->style & WS_TABSTOP)) return c;
    }
    return hCtl;
}

// The dialog argument is unused. The neighbour in GroupOf's order wraps around: with group
// [R1,R2,R3], forward from R3 gives R1. If hCtl is not in its group, the answer is hCtl.
HWND GetNextDlgGroupItem(HWND, HWND hCtl, BOOL previous) {
    std::vector<HWND> group;
    for (HWND c : GroupOf(hCtl))
        if (c == hCtl || Usable(c)) group.push_back(c);
    auto it = std::find(group.begin(), group.end(), hCtl);
    if (it == group.end()) return hCtl;
    size_t i = static_cast<size_t>(it - group.begin()), n = group.size();
    return group[(previous ? i + n - 1 : i + 1) % n];
}

}  // namespace

// Each item wrapper answers 0 or FALSE when no control has the id.
LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SendMessageW(h, msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SendMessageA(h, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR s) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SetWindowTextW(h, s) : FALSE;
}

BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR s) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? SetWindowTextA(h, s) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int cch) {
    HWND h = GetDlgItem(hDlg, id);
    // When the control is missing, the buffer is still emptied if it has room.
    if (!h) {
        if (buf && cch > 0) buf[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(h, buf, cch));
}

UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR buf, int cch) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h) {
        if (buf && cch > 0) buf[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(h, buf, cch));
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
    char buf[16];
    // In signed mode the bits are read as int, so 0xFFFFFFFF shows as "-1". The 16-byte buffer
    // holds the longest text, "-2147483648".
    if (isSigned) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    else std::snprintf(buf, sizeof buf, "%u", value);
    std::u16string s(buf, buf + std::char_traits<char>::length(buf));
    return SetDlgItemTextW(hDlg, id, s.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
    // Parsing skips spaces (not tabs) at either end, accepts a minus only in signed mode, and
    // fails on any other character or on no digits. Accumulation stops past 0xFFFFFFFF, so
    // "4294967296" fails. Signed, " -42 " gives -42, returned as 0xFFFFFFD6.
    if (translated) *translated = FALSE;
    HWND h = GetDlgItem(hDlg, id);
    if (!h) return 0;
    int n = GetWindowTextLengthW(h);
    std::u16string t(static_cast<size_t>(n) + 1, u'\0');
    // The string is cut back to the length actually copied.
    t.resize(static_cast<size_t>(GetWindowTextW(h, t.data(), n + 1)));
    size_t i = 0;
    while (i < t.size() && t[i] == u' ') ++i;
    bool neg = false;
    if (isSigned && i < t.size() && t[i] == u'-') {
        neg = true;
        ++i;
    }
    size_t digits = 0;
    long long v = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++digits) {
        v = v * 10 + (t[i] - u'0');
        if (v > 0xFFFFFFFFLL) return 0;
    }
    while (i < t.size() && t[i] == u' ') ++i;
    if (digits == 0 || i != t.size()) return 0;
    if (isSigned) {
        // 2147483648 is allowed only with a minus sign, which gives INT_MIN.
        if ((!neg && v > 0x7FFFFFFF) || (neg && v > 0x80000000LL)) return 0;
        if (translated) *translated = TRUE;
        return static_cast<UINT>(static_cast<int>(neg ? -v : v));
    }
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h) return FALSE;
    SendMessageW(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    return h ? static_cast<UINT>(SendMessageW(h, BM_GETCHECK, 0, 0)) : 0;
}

// Each existing id from first to last is set, checked only when it equals check; missing ids are
// skipped. The answer is TRUE even when no control exists. A check outside the range unchecks them
// all.
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        HWND h = GetDlgItem(hDlg, id);
        if (h) SendMessageW(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// -1 when dialog is not a known window.
int qx::ui::DialogTemplateId(HWND dialog) {
    auto w = qx::ui::detail::Get(dialog);
    if (!w) return -1;
    auto lock = qx::ui::detail::Locked();
    return w->templateId;
}
