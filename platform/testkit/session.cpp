// The scripted session: the window system's idle, failure, message-box and
// file-dialog hooks and the class library's dialog observer, feeding one
// ordered list of steps and one transcript.
#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <nlohmann/json.hpp>

#include "platform/mfc/afxhooks.h"
#include "platform/testkit/testkit.h"
#include "platform/testkit/text.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitest.h"

namespace qx::testkit {

namespace {

// One scripted expectation, consumed from the front of the queue. Only some fields matter for each
// kind: id and actions for a dialog, actions for a sheet, fragment, answer and dump for a message
// box, and path or paths for a file dialog.
struct Step {
    enum class Kind { Dialog, Sheet, MessageBox, File };
    Kind kind = Kind::Dialog;
    int id = 0;
    std::vector<DialogAction> actions;
    std::u16string fragment;
    int answer = 0;
    bool dump = false;  // a message box step: dump its owner first
    std::optional<std::string> path;
    std::vector<std::string> paths;  // a file step answering several files
};

// Builds the JSON used in "the script expected ..." reasons. A file step with several paths shows
// "files". Otherwise it shows "file" with the path, or null when the step answers Cancel.
nlohmann::json Describe(const Step& s) {
    switch (s.kind) {
        case Step::Kind::Dialog: return {{"dialog", s.id}};
        case Step::Kind::Sheet: return {{"sheet", true}};
        case Step::Kind::MessageBox: return {{"messagebox", Utf8(s.fragment)}};
        case Step::Kind::File:
            if (!s.paths.empty()) return {{"files", s.paths}};
            return {{"file", s.path ? nlohmann::json(*s.path) : nlohmann::json()}};
    }
    return {};
}

// Takes the button group of a message box; any combination other than these six is reported as
// "OTHER".
const char* ButtonsName(UINT buttons) {
    switch (buttons) {
        case MB_OK: return "OK";
        case MB_OKCANCEL: return "OKCANCEL";
        case MB_YESNO: return "YESNO";
        case MB_YESNOCANCEL: return "YESNOCANCEL";
        case MB_RETRYCANCEL: return "RETRYCANCEL";
        case MB_ABORTRETRYIGNORE: return "ABORTRETRYIGNORE";
        default: return "OTHER";
    }
}

const char* IconName(UINT icon) {
    switch (icon) {
        case MB_ICONHAND: return "hand";
        case MB_ICONQUESTION: return "question";
        case MB_ICONEXCLAMATION: return "exclamation";
        case MB_ICONASTERISK: return "information";
        default: return "none";
    }
}

// The table is indexed by the standard button id, from IDOK (1) to IDCONTINUE (11). For example, 6
// gives "IDYES". Zero gives "0", and anything negative or above 11 gives "?".
const char* AnswerName(int answer) {
    static const char* names[] = {"0",     "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                  "IDYES", "IDNO", "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};
    return answer >= 0 && answer <= 11 ? names[answer] : "?";
}

// The button a dismissed message box gets: Cancel or No when there is one.
int DismissAnswer(UINT buttons) {
    // For example, MB_YESNO has no Cancel button, so it gets IDNO. MB_ABORTRETRYIGNORE gets
    // IDABORT, and MB_OK gets its only button. Every other group gets IDCANCEL.
    switch (buttons) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;
    }
}

// The run state of one open modal dialog. `next` indexes the action to run, and `idle` with
// `idleSince` form the stall clock that Stalled reads and restarts.
struct DialogRun {
    std::vector<DialogAction> actions;
    size_t next = 0;
    bool dismiss = false;  // unexpected: ends at the next chance
    std::chrono::steady_clock::time_point idleSince{};
    bool idle = false;
};

}  // namespace

// The shared state behind a Session. The hooks reach it through weak pointers, and every member is
// used under `mu`.
struct Session::State {
    SessionOptions options;
    // Recursive, so a call made while the lock is held, such as the sink called from Write, can
    // lock it again without deadlocking.
    mutable std::recursive_mutex mu;
    std::deque<Step> steps;
    // Keyed by window handle. An entry is added when a modal dialog or sheet comes up, or when an
    // unscripted dialog is seen idle, and it is erased when the window is destroyed.
    std::map<HWND, DialogRun> dialogs;
    std::vector<nlohmann::json> transcript;
    std::vector<std::string> unexpected;
    // A dialog entry waits for the end of its initialisation (for the title
    // it sets) unless something else happens first.
    std::optional<std::pair<HWND, nlohmann::json>> pendingDialog;
    bool finished = false;
    bool answered = false;  // the script has answered the program (onFirstAnswer)
    // Texts of the message boxes shown, and how many "await" has passed.
    std::vector<std::u16string> boxTexts;
    size_t boxCursor = 0;

    // Whether a dialog with nothing it can do has waited too long. Time
    // counts only while no worker thread of the class library runs: a
    // worker that talks to a device ends with a message to the dialog.
    bool Stalled(DialogRun& run) {
        // The first call after a reset (idle false), and every call while a worker runs, restarts
        // the clock and answers false. With stallMs 3000, a call at t=0 sets idleSince and a later
        // call at t=3000 ms with no worker answers true.
        auto now = std::chrono::steady_clock::now();
        if (qx::mfc::RunningWorkerCount() > 0 || !run.idle) {
            run.idle = true;
            run.idleSince = now;
            return false;
        }
        return now - run.idleSince >= std::chrono::milliseconds(options.stallMs);
    }

    // What an idle loop does with a dialog that waits: while a worker runs
    // the loop looks again shortly (true), so its own stall guard does not
    // end a dialog that a worker will wake; otherwise it waits (false).
    static bool KeepLooking() {
        if (qx::mfc::RunningWorkerCount() == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }

    void FlushPending() {
        if (!pendingDialog) return;
        // The pending entry is copied and cleared before Write. The title is read again because
        // the dialog's initialisation may have set it. If the window is already gone, the title
        // captured at creation stays.
        auto [hwnd, entry] = *pendingDialog;
        pendingDialog.reset();
        if (IsWindow(hwnd)) entry["title"] = Utf8(qx::ui::Text(hwnd));
        Write(entry);
    }

    void Answering() {
        // `exchange` returns the old value, so the callback runs only on the first answer.
        if (std::exchange(answered, true)) return;
        if (options.onFirstAnswer) options.onFirstAnswer();
    }

    // Callers hold `mu`, so transcript order and sink order are the same.
    void Write(const nlohmann::json& entry) {
        transcript.push_back(entry);
        if (options.sink) options.sink(entry);
    }

    // Records the entry; the program's handler may end the process here.
    void Unexpected(const std::string& reason) {
        // The pending dialog entry is flushed first so that it comes before the unexpected entry.
        // The handler is copied under the lock but called after it is released, because it may end
        // the process.
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(mu);
            FlushPending();
            unexpected.push_back(reason);
            Write({{"event", "unexpected"}, {"reason", reason}});
            handler = options.onUnexpected;
        }
        if (handler) handler(reason);
    }

    std::string Expected() const {
        return steps.empty() ? std::string("the script had no steps left") : "the script expected " + Describe(steps.front()).dump();
    }

    void OnDialog(const qx::ui::DialogEvent& e) {
        using Phase = qx::ui::DialogEvent::Phase;
        // The end of initialisation only completes a pending entry for the same window; an entry
        // for another window is left waiting.
        if (e.phase == Phase::InitEnd) {
            std::lock_guard lock(mu);
            if (pendingDialog && pendingDialog->first == e.hwnd) FlushPending();
            return;
        }
        if (e.phase == Phase::Destroyed) {
            std::lock_guard lock(mu);
            // Flushing before erasing keeps a dialog that closes during its own initialisation in
            // the transcript.
            if (pendingDialog && pendingDialog->first == e.hwnd) FlushPending();
            dialogs.erase(e.hwnd);
            return;
        }
        std::string reason;
        {
            std::lock_guard lock(mu);
            // Any earlier pending dialog is written before this one is recorded. A sheet is
            // written at once, while a dialog waits for its title.
            FlushPending();
            const bool sheet = e.phase == Phase::Sheet;
            if (sheet) {
                Write({{"event", "sheet"}, {"title", Utf8(qx::ui::Text(e.hwnd))}, {"pages", e.pages}});
            } else {
                pendingDialog = std::make_pair(e.hwnd, nlohmann::json{{"event", "dialog"},
                                                                      {"id", e.templateId},
                                                                      {"title", Utf8(qx::ui::Text(e.hwnd))},
                                                                      {"modal", e.modal}});
            }
            if (!e.modal) return;  // modeless windows are recorded, not scripted
            DialogRun run;
            const Step* next = steps.empty() ? nullptr : &steps.front();
            // A sheet step matches any property sheet, but a dialog step must have the same
            // template id. On a mismatch the step stays at the front for a later window.
            if (next && (sheet ? next->kind == Step::Kind::Sheet
                               : next->kind == Step::Kind::Dialog && next->id == e.templateId)) {
                run.actions = std::move(steps.front().actions);
                steps.pop_front();
            } else {
                // The run is still stored with `dismiss` set, so if the dialog survives the
                // EndDialog below, the idle loop keeps ending it.
                run.dismiss = true;
                reason = (sheet ? std::string("a property sheet") : "dialog " + std::to_string(e.templateId)) +
                         " came up; " + Expected();
            }
            dialogs[e.hwnd] = std::move(run);
        }
        // Reported and ended outside the lock, because the unexpected handler may end the process.
        if (!reason.empty()) {
            Unexpected(reason);
            EndDialog(e.hwnd, -1);
        }
    }

    // Called from the modal loop with its active window. True asks the loop to look again soon;
    // false lets it wait for messages.
    bool OnIdle(HWND active) {
        if (!active) return false;
        DialogAction action;
        std::string reason;
        {
            std::lock_guard lock(mu);
            FlushPending();
            auto it = dialogs.find(active);
            if (it == dialogs.end()) {
                reason = "a modal dialog without a script came up: \"" + Utf8(qx::ui::Text(active)) + "\"";
                // An unscripted dialog gets a dismissing run, so every later idle call goes
                // straight to EndDialog.
                dialogs[active].dismiss = true;
            } else if (it->second.dismiss) {
                EndDialog(active, -1);
                return true;
            } else if (it->second.next < it->second.actions.size() && IsWindowEnabled(active)) {
                // Actions wait while their dialog is disabled (an exchange runs).
                action = it->second.actions[it->second.next];
                // The action is copied under the lock but run after it is released. The action
                // drives the dialog, which can bring up message boxes or file dialogs whose hooks
                // take the lock themselves.
                Answering();
            } else if (!Stalled(it->second)) {
                return KeepLooking();
            } else {
                it->second.dismiss = true;
                reason = StallReason(active, it->second);
            }
        }
        if (!reason.empty()) {
            Unexpected(reason);
            EndDialog(active, -1);
            return true;
        }
        DialogDriver driver(active);
        action(driver);
        {
            std::lock_guard lock(mu);
            auto it = dialogs.find(active);
            // The action may have closed the dialog, and its Destroyed event then erased the run,
            // so nothing is left to advance.
            if (it == dialogs.end()) return true;
            // An action that is not held moves on. Clearing `idle` makes the next Stalled call
            // restart the clock for the following action.
            if (!driver.Held()) {
                ++it->second.next;
                it->second.idle = false;
                return true;
            }
            // A held action keeps its index and does not reset the clock. An action that keeps
            // holding for stallMs without a worker running is therefore reported as a stall.
            if (!Stalled(it->second)) return KeepLooking();
            it->second.dismiss = true;
            reason = StallReason(active, it->second);
        }
        Unexpected(reason);
        EndDialog(active, -1);
        return true;
    }

    static std::string StallReason(HWND dialog, const DialogRun& run) {
        std::string what = "dialog " + std::to_string(qx::mfc::TemplateIdOf(dialog)) + " \"" +
                           Utf8(qx::ui::Text(dialog)) + "\"";
        // Actions are numbered from 1 in the reason. For example, with next 1 of 3 actions and the
        // dialog enabled, the reason says "still waits at action 2".
        if (run.next >= run.actions.size()) return what + " is still open after its script's actions";
        return what + (IsWindowEnabled(dialog) ? " still waits at action " : " stays disabled before action ") +
               std::to_string(run.next + 1);
    }

    int OnMessageBox(const qx::ui::MessageBoxRecord& rec) {
        std::string reason;
        int answer = 0;
        bool dumpOwner = false;
        {
            std::lock_guard lock(mu);
            // Decided under the lock, but the owner's controls are read after it is released. The
            // step is checked again when the box is matched.
            dumpOwner = rec.owner && !steps.empty() && steps.front().kind == Step::Kind::MessageBox &&
                        steps.front().dump && rec.text.find(steps.front().fragment) != std::u16string::npos;
        }
        nlohmann::json ownerDump;
        if (dumpOwner) {
            nlohmann::json controls = nlohmann::json::array();
            // Each control of the owning dialog becomes one JSON object in the dump, collected
            // before the lock is taken again.
            for (const ControlState& c : DumpControls(rec.owner)) controls.push_back(ToJson(c));
            ownerDump = {{"event", "dump"},
                         {"dialog", qx::mfc::TemplateIdOf(rec.owner)},
                         {"title", Utf8(qx::ui::Text(rec.owner))},
                         {"controls", controls}};
        }
        {
            std::lock_guard lock(mu);
            FlushPending();
            if (!ownerDump.is_null()) Write(ownerDump);
            // Every box text is kept, matched or not, so that TakeMessageBox can later search them
            // from its cursor.
            boxTexts.push_back(rec.text);
            if (!steps.empty() && steps.front().kind == Step::Kind::MessageBox &&
                rec.text.find(steps.front().fragment) != std::u16string::npos) {
                answer = steps.front().answer;
                steps.pop_front();
                Answering();
            } else {
                reason = "message box \"" + Utf8(rec.text) + "\" came up; " + Expected();
                // An unmatched box still gets an answer, the dismiss button for its button group,
                // and that answer is logged in the entry below.
                answer = DismissAnswer(rec.Buttons());
            }
            Write({{"event", "messagebox"},
                   {"caption", Utf8(rec.caption)},
                   {"text", Utf8(rec.text)},
                   {"buttons", ButtonsName(rec.Buttons())},
                   {"icon", IconName(rec.Icon())},
                   {"answer", AnswerName(answer)}});
        }
        if (!reason.empty()) Unexpected(reason);
        return answer;
    }

    std::optional<std::u16string> OnFile(const qx::ui::FileDialogRecord& rec) {
        std::string reason;
        std::optional<std::u16string> answer;
        nlohmann::json shown;
        {
            std::lock_guard lock(mu);
            FlushPending();
            if (!steps.empty() && steps.front().kind == Step::Kind::File) {
                const Step& s = steps.front();
                // A step made with File(nullopt) leaves both the answer and `shown` empty, which
                // is how Cancel is answered and logged (as null).
                if (s.path) answer = Utf16(*s.path), shown = *s.path;
                if (!s.paths.empty()) {
                    // Several files travel to the dialog as one list.
                    answer.emplace();
                    for (size_t i = 0; i < s.paths.size(); ++i) {
                        // Paths are joined with single NUL characters. For example, {"a","b"}
                        // becomes "a\0b".
                        if (i) answer->push_back(u'\0');
                        *answer += Utf16(s.paths[i]);
                    }
                    shown = s.paths;
                }
                steps.pop_front();
                Answering();
            } else {
                // The answer stays empty for an unmatched file dialog, so the dialog is cancelled.
                reason = std::string(rec.save ? "save" : "open") + " file dialog \"" + Utf8(rec.title) +
                         "\" came up; " + Expected();
            }
            Write({{"event", "file"},
                   {"save", rec.save},
                   {"title", Utf8(rec.title)},
                   {"flags", rec.flags},
                   {"filter", Utf8(rec.filter)},
                   {"initialDir", Utf8(rec.initialDir)},
                   {"fileName", Utf8(rec.fileName)},
                   {"defaultExt", Utf8(rec.defaultExt)},
                   {"answer", shown}});
        }
        if (!reason.empty()) Unexpected(reason);
        return answer;
    }
};

// The hooks capture weak pointers. Once the Session and its state are gone, a hook that is still
// called finds nothing and returns false, 0 or nullopt.
Session::Session(SessionOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    std::weak_ptr<State> weak = state_;
    qx::ui::SetDialogObserver([weak](const qx::ui::DialogEvent& e) {
        if (auto s = weak.lock()) s->OnDialog(e);
    });
    qx::ui::SetIdleHandler([weak](HWND active) {
        auto s = weak.lock();
        return s ? s->OnIdle(active) : false;
    });
    qx::ui::SetMessageBoxHandler([weak](const qx::ui::MessageBoxRecord& rec) {
        auto s = weak.lock();
        return s ? s->OnMessageBox(rec) : 0;
    });
    qx::ui::SetFileDialogHandler([weak](const qx::ui::FileDialogRecord& rec) {
        auto s = weak.lock();
        return s ? s->OnFile(rec) : std::nullopt;
    });
    qx::ui::SetFailureHandler([weak](const std::string& reason) {
        if (auto s = weak.lock()) s->Unexpected(reason);
    });
    // Passed to the UI layer so that its own stall guard uses the script's limit.
    qx::ui::SetStallTimeout(state_->options.stallMs);
}

Session::~Session() {
    // Uninstalls every hook installed by the constructor.
    qx::ui::SetDialogObserver(nullptr);
    qx::ui::SetIdleHandler(nullptr);
    qx::ui::SetMessageBoxHandler(nullptr);
    qx::ui::SetFileDialogHandler(nullptr);
    qx::ui::SetFailureHandler(nullptr);
    qx::ui::SetStallTimeout(10000);
}

Session& Session::Dialog(int templateId, std::vector<DialogAction> actions) {
    // Steps are appended under the lock because the hooks read and pop the same queue.
    std::lock_guard lock(state_->mu);
    Step s;
    s.kind = Step::Kind::Dialog;
    s.id = templateId;
    s.actions = std::move(actions);
    state_->steps.push_back(std::move(s));
    return *this;
}

Session& Session::Sheet(std::vector<DialogAction> actions) {
    std::lock_guard lock(state_->mu);
    Step s;
    s.kind = Step::Kind::Sheet;
    s.actions = std::move(actions);
    state_->steps.push_back(std::move(s));
    return *this;
}

Session& Session::MessageBox(const std::string& fragment, int answer, bool dumpOwner) {
    std::lock_guard lock(state_->mu);
    Step s;
    s.kind = Step::Kind::MessageBox;
    s.fragment = Utf16(fragment);
    s.answer = answer;
    s.dump = dumpOwner;
    state_->steps.push_back(std::move(s));
    return *this;
}

Session& Session::File(std::optional<std::string> path) {
    std::lock_guard lock(state_->mu);
    Step s;
    s.kind = Step::Kind::File;
    s.path = std::move(path);
    state_->steps.push_back(std::move(s));
    return *this;
}

Session& Session::Files(std::vector<std::string> paths) {
    std::lock_guard lock(state_->mu);
    Step s;
    s.kind = Step::Kind::File;
    s.paths = std::move(paths);
    state_->steps.push_back(std::move(s));
    return *this;
}

void Session::Dump(HWND dialog) {
    // Uses Controls(), so for a property sheet the dump shows the page that is shown rather than
    // the sheet frame.
    HWND window = DialogDriver(dialog).Controls();
    nlohmann::json controls = nlohmann::json::array();
    for (const ControlState& c : DumpControls(window)) controls.push_back(ToJson(c));
    nlohmann::json entry{{"event", "dump"},
                         {"dialog", qx::mfc::TemplateIdOf(window)},
                         {"title", Utf8(qx::ui::Text(window))},
                         {"controls", controls}};
    nlohmann::json menu = MenuBarJson(window);
    if (!menu.is_null()) entry["menu"] = menu;
    // The dump is collected before locking; only the flush and the write need the lock.
    std::lock_guard lock(state_->mu);
    state_->FlushPending();
    state_->Write(entry);
}

bool Session::TakeMessageBox(const std::string& fragment) {
    std::u16string f = Utf16(fragment);
    std::lock_guard lock(state_->mu);
    // The search starts at the cursor, and a match moves the cursor past it. For example, with
    // boxes [A,B,C] and the cursor at 0, a fragment found in C moves the cursor to 3, so A and B
    // can no longer be taken.
    for (size_t i = state_->boxCursor; i < state_->boxTexts.size(); ++i) {
        if (state_->boxTexts[i].find(f) == std::u16string::npos) continue;
        state_->boxCursor = i + 1;
        return true;
    }
    return false;
}

void Session::Page(DialogDriver& driver, int templateId) {
    std::vector<int> pages = qx::ui::SheetPageTemplates(driver.hwnd());
    // A page the sheet lacks is reported, and no page entry is written for it.
    if (std::find(pages.begin(), pages.end(), templateId) == pages.end()) {
        state_->Unexpected("the script names page " + std::to_string(templateId) + ", which the sheet " +
                           nlohmann::json(pages).dump() + " does not have");
        return;
    }
    bool shown = driver.SelectPage(templateId);
    std::lock_guard lock(state_->mu);
    state_->FlushPending();
    nlohmann::json entry{{"event", "page"}, {"id", templateId}};
    if (!shown) entry["refused"] = true;
    state_->Write(entry);
}

bool Session::HasControl(DialogDriver& driver, int control) {
    // Any control handle counts as present; a missing one is reported as unexpected with the
    // dialog's template id.
    if (driver.Item(control)) return true;
    state_->Unexpected("the script names control " + std::to_string(control) + ", which dialog " +
                       std::to_string(qx::mfc::TemplateIdOf(driver.Controls())) + " does not have");
    return false;
}

void Session::DrawLog(DialogDriver& driver, int control) {
    HWND item = driver.Item(control);
    RECT client{};
    GetClientRect(item, &client);
    nlohmann::json calls = nlohmann::json::array();
    for (const qx::ui::GdiCall& c : qx::ui::DrawLog(item)) {
        nlohmann::json call{{"name", c.name}, {"args", c.args}};
        if (!c.text.empty()) call["text"] = Utf8(c.text);
        calls.push_back(call);
    }
    // The log is cleared only for a control that was found, so the next drawlog shows only calls
    // made after this one.
    if (item) qx::ui::ClearDrawLog(item);
    std::lock_guard lock(state_->mu);
    state_->FlushPending();
    state_->Write({{"event", "drawlog"},
                   {"dialog", qx::mfc::TemplateIdOf(driver.Controls())},
                   {"control", control},
                   {"size", {client.right - client.left, client.bottom - client.top}},
                   {"calls", calls}});
}

void Session::Png(DialogDriver& driver, int control, const std::string& hostPath) {
    // Control 0 means the whole dialog or sheet window.
    HWND window = control == 0 ? driver.hwnd() : driver.Item(control);
    const std::string step = "png " + hostPath;
    const std::vector<uint8_t> png = qx::ui::WindowPng(window);
    const qx::sim::RunOutput* output = state_->options.runFiles.Output(step);
    // An output not decided while the script loaded is decided here. An empty answer means it was
    // accepted, and the lookup is then repeated.
    if (!output && DecideOutput(step, hostPath).empty()) output = state_->options.runFiles.Output(step);
    // An empty picture, an output that is still refused, or a failed write are all reported the
    // same way.
    if (png.empty() || !output ||
        output->Write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())) != 0)
        state_->Unexpected("the picture of control " + std::to_string(control) + " could not be written to " + hostPath);
}

std::string Session::DecideOutput(const std::string& step, const std::string& hostPath) {
    // Returns the refusal line from RunFiles, or an empty string when the output may be written.
    return state_->options.runFiles.Decide(step, "the picture", hostPath, qx::sim::OutputWrite::kReplacedBySteps);
}

std::vector<nlohmann::json> Session::Transcript() const {
    std::lock_guard lock(state_->mu);
    // Returns a copy, so callers can keep it while hooks go on writing.
    return state_->transcript;
}

std::vector<std::string> Session::Unexpected() const {
    std::lock_guard lock(state_->mu);
    return state_->unexpected;
}

size_t Session::PendingSteps() const {
    std::lock_guard lock(state_->mu);
    return state_->steps.size();
}

void Session::Finish() {
    std::lock_guard lock(state_->mu);
    // Only the first call writes the "end" entry; later calls do nothing.
    if (state_->finished) return;
    state_->finished = true;
    state_->FlushPending();
    state_->Write({{"event", "end"}, {"unused_steps", state_->steps.size()}});
}

}  // namespace qx::testkit
