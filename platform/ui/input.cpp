// The test-side hooks: input as a person gives it, the loop hooks, looking at
// windows without messages, and the reset between tests.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace qx::ui {

// Each Set* hook replaces its stored value under the state lock; Reset puts every one back to
// empty, and the stall timeout back to 10000.
void SetIdleHandler(IdleHandler handler) {
    auto lock = Locked();
    UiState().idle = std::move(handler);
}

void SetDialogObserver(DialogObserver observer) {
    auto lock = Locked();
    UiState().dialogObserver = std::move(observer);
}

void SetCommandObserver(CommandObserver observer) {
    auto lock = Locked();
    UiState().commandObserver = std::move(observer);
}

void SetFailureHandler(FailureHandler handler) {
    auto lock = Locked();
    UiState().failure = std::move(handler);
}

void SetStallTimeout(DWORD ms) {
    auto lock = Locked();
    UiState().stallMs = ms;
}

void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// A missing control id is reported through Fail rather than clicking a null handle.
void ClickItem(HWND dialog, int id) {
    HWND h = GetDlgItem(dialog, id);
    if (!h) {
        Fail("no control " + std::to_string(id) + " to click");
        return;
    }
    Click(h);
}

// Focus moves only on the thread that owns the control; a disabled or hidden control leaves focus
// where it was, with no failure reported.
void FocusControl(HWND control) {
    auto w = Get(control);
    if (!w) return;
    if (w->thread != std::this_thread::get_id()) {
        Fail("FocusControl called from a thread that does not own the window");
        return;
    }
    if (IsWindowEnabled(control) && IsWindowVisible(control)) SetFocus(control);
}

// A null edit types into whatever has focus. A hidden but enabled edit still gets the characters
// even though focus did not move to it. Each character is sent as its own WM_CHAR with lParam 1.
void TypeText(HWND edit, const std::u16string& text) {
    HWND target = edit ? edit : GetFocus();
    if (!target) return;
    if (edit && GetFocus() != edit) FocusControl(edit);
    if (!IsWindowEnabled(target)) return;
    for (char16_t c : text) SendMessageW(target, WM_CHAR, c, 1);
}

// Selecting everything (0 to -1) first makes the typed text replace the old text; empty text sends
// one backspace (0x08) to delete the selection instead.
void ReplaceText(HWND edit, const std::u16string& text) {
    FocusControl(edit);
    if (!IsWindowEnabled(edit)) return;
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageW(edit, WM_CHAR, 0x08, 1);
    else TypeText(edit, text);
}

namespace {

// A person can click only an item that is there, of a control of the kind
// the click is for: a control of another kind, or an index below 0 or past
// the control's items (asked with its own count message), fails as a
// missing control does.
bool HasItem(HWND control, Kind kind, UINT countMessage, int index) {
    // The name is built before the kind check so that every failure names the control id and its
    // dialog's template id.
    const std::string name = "control " + std::to_string(GetDlgCtrlID(control)) + " of dialog " +
                             std::to_string(DialogTemplateId(GetParent(control)));
    const auto w = Get(control);
    if (!w || w->kind != kind) {
        Fail(name + " is no " + (kind == Kind::ComboBox ? "combo box" : kind == Kind::ListBox ? "list box" : "tab"));
        return false;
    }
    // A negative count clamps to 0, so every index fails. With 3 items, index 3 fails as "has no
    // item 3 (it has 3)".
    const int count = std::max(static_cast<int>(SendMessageW(control, countMessage, 0, 0)), 0);
    if (index >= 0 && index < count) return true;
    Fail(name + " has no item " + std::to_string(index) + " (it has " + std::to_string(count) + ")");
    return false;
}

}  // namespace

void ChooseComboItem(HWND combo, int index) {
    if (HasItem(combo, Kind::ComboBox, CB_GETCOUNT, index)) SendMessageW(combo, kMsgComboChoose, static_cast<WPARAM>(index), 0);
}
// extend sends lParam 1 and ShiftClickListItem sends 2, so kMsgListClick sees three distinct click
// modes: 0, 1 and 2.
void ClickListItem(HWND list, int index, bool extend) {
    if (HasItem(list, Kind::ListBox, LB_GETCOUNT, index)) SendMessageW(list, kMsgListClick, static_cast<WPARAM>(index), extend ? 1 : 0);
}
void ShiftClickListItem(HWND list, int index) {
    if (HasItem(list, Kind::ListBox, LB_GETCOUNT, index)) SendMessageW(list, kMsgListClick, static_cast<WPARAM>(index), 2);
}
// No item check here. The delta is widened through intptr_t, so a step of -1 keeps its sign across
// the WPARAM cast.
void ClickUpDown(HWND updown, int delta) {
    SendMessageW(updown, kMsgUpDownClick, static_cast<WPARAM>(static_cast<intptr_t>(delta)), 0);
}
void ClickTab(HWND tab, int index) {
    if (HasItem(tab, Kind::Tab, TCM_GETITEMCOUNT, index)) SendMessageW(tab, kMsgTabClick, static_cast<WPARAM>(index), 0);
}

// The key goes to the thread's focused window, else its active window, else the given one; only
// handles that still resolve through Get are taken. It is posted, so it is handled when that
// thread's loop fetches it.
void PressKey(HWND anyWindowOfThread, UINT vk) {
    auto w = Get(anyWindowOfThread);
    if (!w) return;
    HWND target = anyWindowOfThread;
    if (auto q = QueueOf(w->thread)) {
        auto lock = Locked();
        if (Get(q->focus)) target = q->focus;
        else if (Get(q->active)) target = q->active;
    }
    PostMessageW(target, WM_KEYDOWN, vk, 1);
}

void CloseBox(HWND window) { SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The loop stops at the first fetch that yields no message. A message whose window has a dialog
// goes first to IsDialogMessageW, and only messages it refuses are translated and dispatched, as a
// dialog loop does.
void ProcessPending() {
    MSG msg;
    while (FetchMessage(&msg, nullptr, 0, 0, true, false) == Fetch::Message) {
        HWND dlg = DialogOf(msg.hwnd);
        if (!dlg || !IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Text and items are copied under the lock, while the class name is read without it.
std::u16string Text(HWND window) {
    auto w = Get(window);
    if (!w) return {};
    auto lock = Locked();
    return w->text;
}

std::u16string ClassName(HWND window) {
    auto w = Get(window);
    return w ? w->className : std::u16string();
}

std::vector<std::u16string> Items(HWND listOrCombo) {
    auto w = Get(listOrCombo);
    std::vector<std::u16string> out;
    if (!w) return out;
    auto lock = Locked();
    for (const auto& i : w->items) out.push_back(i.text);
    return out;
}

// Windows are marked destroyed before the table is dropped, so anyone still holding one sees it as
// dead. Pending sent messages are marked done, and queues are emptied but kept. GDI reset and Wake
// run after the lock is released.
void Reset() {
    {
        auto lock = Locked();
        for (auto& [h, w] : UiState().windows) w->destroyed = true;
        UiState().windows.clear();
        UiState().topLevel.clear();
        for (auto& [id, q] : UiState().queues) {
            q->posted.clear();
            for (auto& sm : q->sent) sm->done = true;
            q->sent.clear();
            q->timers.clear();
            q->modalStack.clear();
            q->quit = false;
            q->focus = nullptr;
            q->active = nullptr;
        }
        UiState().idle = nullptr;
        UiState().dialogObserver = nullptr;
        UiState().commandObserver = nullptr;
        UiState().failure = nullptr;
        UiState().stallMs = 10000;
        UiState().msgBoxAnswers.clear();
        UiState().msgBoxHandler = nullptr;
        UiState().msgBoxLog.clear();
        UiState().fileAnswers.clear();
        UiState().fileHandler = nullptr;
        UiState().fileLog.clear();
    }
    ResetGdi();
    Wake();
}

}  // namespace qx::ui

namespace qx::ui::detail {

// The observer is copied under the lock and called after it is released. The window's observed
// flag is true for each phase but Destroyed; count avoids inserting a null entry.
void NotifyDialogObserver(const DialogEvent& event) {
    DialogObserver observer;
    {
        auto lock = Locked();
        observer = UiState().dialogObserver;
        if (auto w = UiState().windows.count(event.hwnd) ? UiState().windows[event.hwnd] : nullptr)
            w->observed = event.phase != DialogEvent::Phase::Destroyed;
    }
    if (observer) observer(event);
}

}  // namespace qx::ui::detail
