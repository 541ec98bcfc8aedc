// Messages: sending (direct on the owning thread, marshalled and waited for
// from another thread), posting, the per-thread queue with its paint and
// timer messages, the idle hook and the A forms of text messages.
#include <algorithm>
#include <chrono>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Delivers window messages through per-thread queues kept in the shared UI state. A send to a
// window on the caller's thread calls its procedure directly; a send to another thread goes onto
// that thread's sent list, and the sender waits on the shared condition variable while serving
// anything sent to it, so two threads sending to each other can still make progress. FetchMessage
// looks in a fixed order: sent messages, posted messages, a pending quit, one window needing
// paint, then a due timer. When asked to wait, it gives the idle handler a turn, then sleeps on
// the clock or the condition variable and reports a stall through Fail. Code that changes a queue
// calls Wake so waiting threads check again.
uint64_t Now() { return qx::core::CurrentClock()->NowMs(); }

// Tells FetchMessage whether the current clock is the manual kind; with one and no idle handler,
// timer waits fall back to the stall wait.
bool IsManualClock() {
    return dynamic_cast<qx::core::ManualClock*>(qx::core::CurrentClock().get()) != nullptr;
}

// The procedure pointer is read under the lock but called without it, so a procedure can send
// messages and take the lock itself; an unknown window answers 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        auto w = Get(hwnd);
        if (!w) return 0;
        auto lock = Locked();
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Serves every message that other threads have sent to this one.
void ServeSent(const QueuePtr& me) {
    for (;;) {
        std::shared_ptr<SentMessage> sm;
        {
            auto lock = Locked();
            if (me->sent.empty()) return;
            sm = me->sent.front();
            me->sent.pop_front();
            // inSend counts messages from other threads whose procedure is running on this thread.
            ++me->inSend;
        }
        LRESULT r = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
        {
            auto lock = Locked();
            --me->inSend;
            // result is stored before done, both under the lock, and Wake lets the waiting sender
            // see them.
            sm->result = r;
            sm->done = true;
        }
        Wake();
    }
}

// Sends to a window of another thread and waits, serving messages sent to
// this thread meanwhile. timeoutMs is real time; 0 means the stall timeout,
// after which the failure handler is told.
LRESULT SendAcross(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, bool* timedOut) {
    auto target = QueueOf(w->thread);
    // A window whose thread has no queue answers 0 without waiting.
    if (!target) return 0;
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = w->hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    {
        auto lock = Locked();
        target->sent.push_back(sm);
    }
    // The receiving thread may be asleep in FetchMessage, and Wake rouses it to serve the new
    // entry.
    Wake();
    auto me = MyQueue();
    // A zero timeout selects stall mode: the wait is bounded by the larger of the session stall
    // time and the floor, so stallMs 3000 waits 10000 ms, and running out calls Fail.
    bool failOnStall = timeoutMs == 0;
    // A thread that does not serve the message for this long is taken to be
    // stuck. The bound is generous whatever stall time a session sets for
    // idle dialogs: a busy machine can keep the receiving thread from
    // running for a good while without anything being wrong.
    constexpr DWORD kSendStallFloorMs = 10000;
    DWORD limit;
    {
        auto lock = Locked();
        limit = failOnStall ? std::max(UiState().stallMs, kSendStallFloorMs) : timeoutMs;
    }
    // The deadline is fixed once, so time spent serving incoming sends counts against it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        ServeSent(me);
        auto lock = Locked();
        if (sm->done) return sm->result;
        // Wakes when this message is done or when new sends arrive for this thread, which the loop
        // serves before checking again.
        bool ok = UiState().cv.wait_until(lock, deadline, [&] { return sm->done || !me->sent.empty(); });
        if (ok) continue;
        auto& q = target->sent;
        // On timeout the message is withdrawn so it never runs later; if the target has already
        // taken it, removal finds nothing and its result is dropped.
        q.erase(std::remove(q.begin(), q.end(), sm), q.end());
        lock.unlock();
        if (timedOut) *timedOut = true;
        if (failOnStall) Fail("a message sent to another thread was not served (message " + std::to_string(msg) + ")");
        return 0;
    }
}

LRESULT SendInternal(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, bool* timedOut) {
    auto w = Get(hWnd);
    if (!w) {
        SetLastError(1400);
        return 0;
    }
    // Same-thread sends bypass the queue and run at once, whatever timeout was given.
    if (w->thread == std::this_thread::get_id()) return CallProc(hWnd, msg, wParam, lParam);
    return SendAcross(w, msg, wParam, lParam, timeoutMs, timedOut);
}

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    // A filter of -1 selects only messages posted with no window, such as thread messages.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
        return false;
    }
    // A range of 0 to 0 matches every message id.
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

bool HasPosted(const QueuePtr& q, HWND filter, UINT min, UINT max) {
    for (const MSG& m : q->posted)
        if (Matches(m, filter, min, max)) return true;
    return false;
}

// Picks the first visible window of this thread that needs painting, in the map's order, skipping
// destroyed windows and those of other threads.
HWND PaintCandidate(const QueuePtr& q, HWND filter) {
    for (auto& [h, w] : UiState().windows) {
        if (w->destroyed || !w->needsPaint || w->thread != q->thread) continue;
        if (filter && h != filter && !IsChild(filter, h)) continue;
        if (!IsWindowVisible(h)) continue;
        return h;
    }
    return nullptr;
}

// Answers the first due timer in list order that passes the filter.
Timer* DueTimer(const QueuePtr& q, uint64_t now, HWND filter) {
    for (auto& t : q->timers)
        if (t.due <= now && (!filter || t.hwnd == filter || IsChild(filter, t.hwnd))) return &t;
    return nullptr;
}

MSG MakeMsg(HWND h, UINT m, WPARAM w, LPARAM l) {
    MSG msg{};
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    // time is the clock's millisecond count truncated to 32 bits.
    msg.time = static_cast<DWORD>(Now());
    return msg;
}

// Names the waiting dialog in the stall failure message.
std::string Describe(HWND hwnd) {
    if (!hwnd) return "no modal dialog";
    auto w = Get(hwnd);
    if (!w) return "a destroyed window";
    return "dialog \"" + Utf8(w->text) + "\"";
}

}  // namespace

namespace qx::ui::detail {

Fetch FetchMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    auto me = MyQueue();
    for (;;) {
        // Messages sent from other threads are served on every pass, before any posted message is
        // looked at.
        ServeSent(me);
        bool haveTimers = false;
        uint64_t nextDue = 0;
        {
            auto lock = Locked();
            auto& posted = me->posted;
            for (auto it = posted.begin(); it != posted.end(); ++it) {
                if (!Matches(*it, filter, min, max)) continue;
                *out = *it;
                // Without remove the message stays queued, as a peek without PM_REMOVE needs.
                if (remove) posted.erase(it);
                me->lastMessageTime = out->time;
                return Fetch::Message;
            }
            // A quit is reported only when no matching posted message remains, so messages posted
            // before it are delivered first.
            if (me->quit) {
                *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(me->quitCode), 0);
                // Peeking leaves the flag set, so a later GetMessage still sees the quit.
                if (remove) me->quit = false;
                return Fetch::Quit;
            }
            if (HWND h = PaintCandidate(me, filter)) {
                *out = MakeMsg(h, WM_PAINT, 0, 0);
                // Delivered once; BeginPaint or a new invalidation decides again.
                if (remove) UiState().windows[h]->needsPaint = false;
                return Fetch::Message;
            }
            uint64_t now = Now();
            if (Timer* t = DueTimer(me, now, filter)) {
                *out = MakeMsg(t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc));
                // A fetched timer is rescheduled a full interval from now, not from its old due
                // time, so missed ticks collapse into one.
                if (remove) t->due = now + t->interval;
                return Fetch::Message;
            }
            // The earliest due time bounds the sleep below.
            haveTimers = !me->timers.empty();
            if (haveTimers) {
                nextDue = me->timers.front().due;
                for (auto& t : me->timers) nextDue = std::min(nextDue, t.due);
            }
        }
        // A non-waiting fetch ends here when nothing is ready.
        if (!wait) return Fetch::Empty;

        IdleHandler idle;
        HWND active = nullptr;
        DWORD stall;
        {
            auto lock = Locked();
            idle = UiState().idle;
            active = me->modalStack.empty() ? nullptr : me->modalStack.back();
            stall = UiState().stallMs;
        }
        // An idle handler that answers true has done work, so the queue is checked again at once;
        // it is handed the innermost modal dialog, or null.
        if (idle && idle(active)) continue;

        auto ready = [&] {
            auto lock = Locked();
            return !me->sent.empty() || HasPosted(me, filter, min, max) || me->quit ||
                   PaintCandidate(me, filter) != nullptr || (haveTimers && Now() >= nextDue);
        };
        // With timers pending the thread sleeps on the clock until the earliest due time or until
        // ready turns true; a manual clock with no idle handler skips this wait.
        if (haveTimers && (idle || !IsManualClock())) {
            uint64_t now = Now();
            // The span is the time left, capped to fit a DWORD: nextDue 1500 at now 1200 gives
            // 300, and an overdue timer gives 0.
            DWORD span = nextDue > now ? static_cast<DWORD>(std::min<uint64_t>(nextDue - now, 0x7FFFFFFF)) : 0;
            qx::core::CurrentClock()->WaitUntil(ready, span);
            continue;
        }
        bool got;
        {
            auto lock = Locked();
            // Otherwise the thread waits up to the stall time for sent, posted, quit or paint
            // work; timers are not checked in this wait.
            got = UiState().cv.wait_for(lock, std::chrono::milliseconds(stall), [&] {
                return !me->sent.empty() || HasPosted(me, filter, min, max) || me->quit ||
                       PaintCandidate(me, filter) != nullptr;
            });
        }
        if (got) continue;
        // Nothing arrived within the stall time, so Fail names the waiting dialog and says whether
        // an idle handler was set, and the caller gets Failed.
        Fail("message loop stalled: " + Describe(active) + " is waiting and nothing drives it" +
             (idle ? "" : " (no idle handler)"));
        return Fetch::Failed;
    }
}

}  // namespace qx::ui::detail

// ---------------------------------------------------------------- sending

LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A broadcast goes to a snapshot of the top-level windows taken under the lock, with a
    // real-time wait of 1000 ms each, and always answers 0.
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            auto lock = Locked();
            tops = UiState().topLevel;
        }
        for (HWND h : tops) {
            bool timedOut = false;
            SendInternal(h, msg, wParam, lParam, 1000, &timedOut);
        }
        return 0;
    }
    return SendInternal(hWnd, msg, wParam, lParam, 0, nullptr);
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
    // A zero timeout becomes 1 ms, because 0 would select stall mode in SendAcross.
    DWORD t = timeout ? timeout : 1;
    if (hWnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            auto lock = Locked();
            tops = UiState().topLevel;
        }
        for (HWND h : tops) {
            bool timedOut = false;
            SendInternal(h, msg, wParam, lParam, t, &timedOut);
        }
        if (result) *result = 0;
        // A broadcast answers success with a result of 0 whatever each window returned.
        return 1;
    }
    // Checking the handle first makes an unknown window fail here instead of answering success
    // with a zero result.
    if (!IsWindow(hWnd)) {
        SetLastError(1400);
        return 0;
    }
    bool timedOut = false;
    LRESULT r = SendInternal(hWnd, msg, wParam, lParam, t, &timedOut);
    // Only a timeout counts as failure here.
    if (timedOut) {
        SetLastError(1460);  // ERROR_TIMEOUT
        return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

// ---------------------------------------------------------------- posting

BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QueuePtr q;
    // A null window posts to the caller's own queue, and the message carries a null hwnd.
    if (!hWnd) {
        q = MyQueue();
    } else {
        auto w = Get(hWnd);
        if (!w) {
            SetLastError(1400);
            return FALSE;
        }
        q = QueueOf(w->thread);
        // A window whose thread has no queue cannot be posted to; no error code is set.
        if (!q) return FALSE;
    }
    {
        auto lock = Locked();
        q->posted.push_back(MakeMsg(hWnd, msg, wParam, lParam));
    }
    Wake();
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    QueuePtr q;
    {
        auto lock = Locked();
        // Finds the queue by its numeric thread id; the message carries no window.
        for (auto& [id, queue] : UiState().queues)
            if (queue->threadId == threadId) q = queue;
        if (!q) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        q->posted.push_back(MakeMsg(nullptr, msg, wParam, lParam));
    }
    Wake();
    return TRUE;
}

// Quit is a flag rather than a queued message, so FetchMessage reports it after matching posted
// messages; a second call replaces the code.
void PostQuitMessage(int code) {
    auto me = MyQueue();
    {
        auto lock = Locked();
        me->quit = true;
        me->quitCode = code;
    }
    Wake();
}

// ---------------------------------------------------------------- receiving

BOOL GetMessageW(LPMSG msg, HWND hWnd, UINT min, UINT max) {
    // A null MSG pointer answers -1, the Win32 error return for GetMessage.
    if (!msg) return -1;
    Fetch f = FetchMessage(msg, hWnd, min, max, true, true);
    if (f == Fetch::Message) return TRUE;
    // A stall failure becomes a WM_QUIT with code 0, so the caller's loop ends as it would on
    // quit.
    if (f == Fetch::Failed) *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT min, UINT max) { return GetMessageW(msg, hWnd, min, max); }

BOOL PeekMessageW(LPMSG msg, HWND hWnd, UINT min, UINT max, UINT flags) {
    if (!msg) return FALSE;
    Fetch f = FetchMessage(msg, hWnd, min, max, (flags & PM_REMOVE) != 0, false);
    // Peeking reports a pending quit as a message too.
    return f == Fetch::Message || f == Fetch::Quit;
}

// Maps only Enter, Escape, Backspace, Tab, Space, digits and the letters A to Z, as uppercase,
// with no regard to shift state or keyboard layout.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    WPARAM vk = msg->wParam;
    char16_t ch = 0;
    if (vk == VK_RETURN) ch = u'\r';
    else if (vk == VK_ESCAPE) ch = 0x1B;
    else if (vk == VK_BACK) ch = 0x08;
    else if (vk == VK_TAB) ch = u'\t';
    else if (vk == VK_SPACE) ch = u' ';
    else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) ch = static_cast<char16_t>(vk);
    if (!ch) return FALSE;
    auto w = Get(msg->hwnd);
    if (!w) return FALSE;
    auto q = QueueOf(w->thread);
    if (!q) return FALSE;
    {
        auto lock = Locked();
        // WM_CHAR goes to the front of the target queue, so the next fetch returns it ahead of
        // every message already posted.
        q->posted.push_front(MakeMsg(msg->hwnd, WM_CHAR, ch, msg->lParam));
    }
    Wake();
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) {
        // A timer message with a callback in lParam runs that callback, passing the current time,
        // instead of a window procedure.
        if (msg && msg->message == WM_TIMER && msg->lParam)
            reinterpret_cast<TIMERPROC>(msg->lParam)(nullptr, WM_TIMER, msg->wParam, static_cast<DWORD>(Now()));
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(Now()));
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessageW(msg); }

// Makes no sound and answers success.
BOOL MessageBeep(UINT) { return TRUE; }

// ---------------------------------------------------------------- timers

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    QueuePtr q;
    if (hWnd) {
        auto w = Get(hWnd);
        if (!w) {
            SetLastError(1400);
            return 0;
        }
        // Timers live on the caller's queue, so a window timer may be set only from the window's
        // own thread.
        if (w->thread != std::this_thread::get_id()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    q = MyQueue();
    // Windows raises intervals below 10 ms to 10 ms.
    UINT interval = std::max<UINT>(elapse, 10);
    {
        auto lock = Locked();
        // For a thread timer, an id that names an existing thread timer is reused; any other id, 0
        // included, is replaced by a fresh one from a counter shared by all threads.
        if (!hWnd) {
            static UINT_PTR nextId = 0x7000;
            bool exists = false;
            for (auto& t : q->timers) exists |= (!t.hwnd && t.id == id);
            if (!exists) id = ++nextId;
        }
        uint64_t due = Now() + interval;
        bool replaced = false;
        // Setting an existing window and id pair restarts that timer with the new interval and
        // callback instead of adding a second one.
        for (auto& t : q->timers) {
            if (t.hwnd == hWnd && t.id == id) {
                t.interval = interval;
                t.due = due;
                t.proc = proc;
                replaced = true;
            }
        }
        if (!replaced) q->timers.push_back(Timer{hWnd, id, interval, due, proc});
    }
    Wake();
    // A window timer answers its id, or 1 when the id was 0; a thread timer answers the id it now
    // uses.
    return hWnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    // Only the caller's queue is searched, so a timer set from another thread is not found.
    auto q = MyQueue();
    auto lock = Locked();
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hWnd && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    // A WM_TIMER already queued for it is dropped too.
    auto& p = q->posted;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == id; }),
            p.end());
    return TRUE;
}

// ---------------------------------------------------------------- A forms of text messages

namespace {

// Unknown windows and other kinds count as holding strings, so their text messages are converted.
bool ListHasStrings(HWND hWnd) {
    auto w = Get(hWnd);
    if (!w) return true;
    if (w->kind == Kind::ComboBox)
        return !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w->style & CBS_HASSTRINGS);
    if (w->kind == Kind::ListBox)
        return !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
    return true;
}

// Asks for the length first, then fetches into a buffer one larger for the terminator; a negative
// answer from either step sets ok to false.
std::u16string ItemText(HWND hWnd, UINT lenMsg, UINT textMsg, WPARAM index, bool* ok) {
    LRESULT len = SendMessageW(hWnd, lenMsg, index, 0);
    if (len < 0) {
        *ok = false;
        return {};
    }
    std::u16string buf(static_cast<size_t>(len) + 1, u'\0');
    LRESULT got = SendMessageW(hWnd, textMsg, index, reinterpret_cast<LPARAM>(buf.data()));
    *ok = got >= 0;
    // The buffer is trimmed to the count the control reported, which drops the terminator.
    buf.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
    return buf;
}

}  // namespace

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SETTEXT:
        case EM_REPLACESEL: {
            // The converted string lives until the inner send returns; a null lParam stays null.
            std::u16string s = FromAnsi(reinterpret_cast<LPCSTR>(lParam));
            return SendMessageW(hWnd, msg, wParam, lParam ? reinterpret_cast<LPARAM>(s.c_str()) : 0);
        }
        case WM_GETTEXT: {
            // The text is fetched as UTF-16 and converted, so lengths and the copy are in ANSI
            // bytes, and CopyOutA clips to wParam.
            std::u16string buf(static_cast<size_t>(std::max<LRESULT>(0, SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0))) + 1,
                               u'\0');
            LRESULT got = SendMessageW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
            buf.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
            return CopyOutA(ToAnsi(buf), reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        }
        case WM_GETTEXTLENGTH: {
            std::u16string buf(static_cast<size_t>(std::max<LRESULT>(0, SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0))) + 1,
                               u'\0');
            LRESULT got = SendMessageW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
            buf.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
            // The answer is the byte count after conversion, which can differ from the UTF-16
            // length.
            return static_cast<LRESULT>(ToAnsi(buf).size());
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING:
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            // In a data-only list lParam is not a string and passes through unchanged.
            if (!ListHasStrings(hWnd) || !lParam) break;
            std::u16string s = FromAnsi(reinterpret_cast<LPCSTR>(lParam));
            return SendMessageW(hWnd, msg, wParam, reinterpret_cast<LPARAM>(s.c_str()));
        }
        case CB_GETLBTEXT:
        case LB_GETTEXT: {
            if (!ListHasStrings(hWnd)) break;
            bool ok = true;
            std::u16string s = msg == CB_GETLBTEXT ? ItemText(hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, wParam, &ok)
                                                   : ItemText(hWnd, LB_GETTEXTLEN, LB_GETTEXT, wParam, &ok);
            if (!ok) return msg == CB_GETLBTEXT ? CB_ERR : LB_ERR;
            std::string a = ToAnsi(s);
            if (lParam) {
                // The caller's buffer must hold the converted bytes plus a terminator, since these
                // messages carry no size.
                std::copy(a.begin(), a.end(), reinterpret_cast<LPSTR>(lParam));
                reinterpret_cast<LPSTR>(lParam)[a.size()] = 0;
            }
            return static_cast<LRESULT>(a.size());
        }
        case CB_GETLBTEXTLEN:
        case LB_GETTEXTLEN: {
            if (!ListHasStrings(hWnd)) break;
            bool ok = true;
            std::u16string s = msg == CB_GETLBTEXTLEN ? ItemText(hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, wParam, &ok)
                                                      : ItemText(hWnd, LB_GETTEXTLEN, LB_GETTEXT, wParam, &ok);
            if (!ok) return msg == CB_GETLBTEXTLEN ? CB_ERR : LB_ERR;
            return static_cast<LRESULT>(ToAnsi(s).size());
        }
        case WM_CHAR:
            // Bytes 0x80 to 0xFF are converted through the ANSI code page; if conversion yields
            // nothing the byte value passes through, and lower values are sent as they are.
            if (wParam >= 0x80 && wParam <= 0xFF) {
                char b[2] = {static_cast<char>(wParam), 0};
                std::u16string s = FromAnsi(b);
                return SendMessageW(hWnd, msg, s.empty() ? wParam : s[0], lParam);
            }
            break;
        default: break;
    }
    return SendMessageW(hWnd, msg, wParam, lParam);
}
