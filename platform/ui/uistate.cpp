/*
 * Holds the single process-wide State that Locked() guards and gives each thread a message queue
 * on demand. It also provides helpers shared by the window code: handle lookup, text conversion
 * and copying into caller buffers, parent notifications, and walks up the parent chain. MyQueue
 * makes queues lazily, and a queue leaves the table when its thread exits. Get treats destroyed
 * windows as absent. Fail hands reasons to an installed handler, or prints them and aborts.
 */
#include "platform/ui/uistate.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace qx::ui::detail {

State& UiState() {
    static State* state = new State();  // lives to process exit; threads may outlive main
    return *state;
}

WindowPtr Get(HWND hwnd) {
    auto lock = Locked();
    auto it = UiState().windows.find(hwnd);
    // Destroyed windows may still have table entries, but they look like no window.
    if (it == UiState().windows.end() || it->second->destroyed) return nullptr;
    return it->second;
}

namespace {

// Removes the thread's queue when the thread ends.
struct QueueHolder {
    QueuePtr queue;
    // Thread exit erases only the table entry; other holders of the QueuePtr keep the object
    // alive.
    ~QueueHolder() {
        if (!queue) return;
        auto lock = Locked();
        UiState().queues.erase(queue->thread);
    }
};
thread_local QueueHolder t_queue;

}  // namespace

QueuePtr MyQueue() {
    if (t_queue.queue) return t_queue.queue;
    auto lock = Locked();
    auto q = std::make_shared<ThreadQueue>();
    q->thread = std::this_thread::get_id();
    // Thread ids count up from State's starting value, one per thread that asks.
    q->threadId = UiState().nextThreadId++;
    UiState().queues[q->thread] = q;
    t_queue.queue = q;
    return q;
}

QueuePtr QueueOf(std::thread::id thread) {
    auto lock = Locked();
    auto it = UiState().queues.find(thread);
    return it == UiState().queues.end() ? nullptr : it->second;
}

void Wake() {
    UiState().cv.notify_all();
    core::CurrentClock()->WakeWaiters();
}

void Fail(const std::string& reason) {
    FailureHandler handler;
    {
        auto lock = Locked();
        // The handler is copied under the lock and called outside it, so it may take the lock or
        // replace itself.
        handler = UiState().failure;
    }
    if (handler) {
        handler(reason);
        return;
    }
    std::fprintf(stderr, "window system: %s\n", reason.c_str());
    std::fflush(stderr);
    std::abort();
}

std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

std::u16string ResourceName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        // Example: integer id 12 becomes "#12".
        std::string digits = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return std::u16string(digits.begin(), digits.end());
    }
    return std::u16string(name);
}

std::u16string FromWide(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string FromAnsi(LPCSTR s) { return s ? core::FromAnsi(s) : std::u16string(); }
std::string ToAnsi(const std::u16string& s) { return core::ToAnsi(s); }
std::string Utf8(const std::u16string& s) { return core::ToUtf8(s); }

int CopyOut(const std::u16string& text, LPWSTR buffer, int cch) {
    if (!buffer || cch <= 0) return 0;
    // Example: a 10-unit text with cch 4 gives n = 3, then the terminator at buffer[3].
    int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(cch - 1)));
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

int CopyOutA(const std::string& text, LPSTR buffer, int cch) {
    if (!buffer || cch <= 0) return 0;
    // Never split a double-byte character.
    int n = static_cast<int>(core::CutAnsi(text, static_cast<size_t>(cch - 1)));
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

void NotifyParent(HWND control, WORD code) {
    HWND parent = nullptr;
    LONG_PTR id = 0;
    {
        auto w = Get(control);
        if (!w) return;
        // Top-level windows notify their owner instead of a parent.
        parent = w->parent ? w->parent : w->owner;
        id = w->id;
    }
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                             reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentNm(HWND control, NMHDR* header) {
    auto w = Get(control);
    if (!w) return 0;
    HWND parent = w->parent ? w->parent : w->owner;
    // The header's hwndFrom and idFrom are filled in even when there is no parent and 0 is
    // answered.
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(w->id);
    if (!parent) return 0;
    return SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

// Any dead window on the way up answers null. Get locks again, which the recursive mutex allows.
HWND TopLevelOf(HWND hwnd) {
    auto lock = Locked();
    for (;;) {
        auto w = Get(hwnd);
        if (!w) return nullptr;
        if (!w->parent) return hwnd;
        hwnd = w->parent;
    }
}

HWND DialogOf(HWND hwnd) {
    auto lock = Locked();
    for (auto w = Get(hwnd); w; w = Get(w->parent)) {
        // Dialogs made as controls (DS_CONTROL) are passed over in favour of the dialog holding
        // them. At the top, any dialog is answered, and a window that is not a dialog gives null.
        if (w->kind == Kind::Dialog && !(w->style & DS_CONTROL)) return w->hwnd;
        if (!w->parent) return w->kind == Kind::Dialog ? w->hwnd : nullptr;
    }
    return nullptr;
}

}  // namespace qx::ui::detail
