/*
 * Turns the window system's command notices into decided operations. A click whose template and
 * control match an entry of kAttempts opens an attempt that records how many message boxes were
 * already logged, and the end of that click closes it and judges only the boxes logged since. Each
 * entry's failure texts are loaded once at construction, in kAttempts order. Decisions go to the
 * shared OperationStatus, whose observer lives exactly as long as the object.
 */
#include "tools/qxui/attempts.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/ui/uitest.h"

namespace qxui {
namespace {

// How a question the attempt asks bears on it.
enum class Question : unsigned char {
    None,
    CancelLeaves,  // answered Cancel: the attempt decides nothing
    OkStarts,      // only answered OK is there an attempt
};

struct AttemptKind {
    int dialog;
    int control;
    UiOperation operation;
    std::array<UINT, 3> failures;   // message ids of the module's string table (0: none)
    const char16_t* failureText;    // a failure message built into the dialog
    Question question;
};

constexpr AttemptKind kAttempts[] = {
    {153, 1060, UiOperation::SettingsSave, {2401}, nullptr, Question::None},
    {153, 1061, UiOperation::SettingsLoad, {2405}, nullptr, Question::CancelLeaves},
    {122, 1180, UiOperation::ModeRead, {2472}, nullptr, Question::None},
    {122, 1181, UiOperation::VersionRead, {2472}, nullptr, Question::None},
    {155, 1180, UiOperation::TestPrint, {}, u"テスト印字を実行できませんでした。", Question::None},
    {117, 1180, UiOperation::OverlayRead, {2407, 2408, 2409}, nullptr, Question::None},
    {117, 1061, UiOperation::OverlayClear, {2414, 2408, 2409}, nullptr, Question::OkStarts},
};

constexpr const char* kOperationNames[] = {
    "the settings-file save", "the settings-file load", "the device dialog's mode read",
    "the device dialog's version read", "the test print", "the overlay read", "the overlay clear",
};
// Keeps the names in step with UiOperation: an operation added without a name stops the build.
static_assert(std::size(kOperationNames) == static_cast<size_t>(UiOperation::OverlayClear) + 1);

}  // namespace

std::vector<std::string> UiOperationNames() { return {std::begin(kOperationNames), std::end(kOperationNames)}; }

struct UiAttempts::State {
    qx::host::OperationStatus& status;
    // The failure messages of each kind of attempt, in the order of kAttempts.
    std::vector<std::vector<std::u16string>> failures;
    // The attempts under way, innermost last, with the first message box each
    // may have shown.
    struct Open {
        HWND dialog;
        const AttemptKind* kind;
        size_t firstBox;
    };
    std::vector<Open> open;

    void OnCommand(const qx::ui::CommandEvent& event) {
        const auto* kind = std::ranges::find_if(kAttempts, [&](const AttemptKind& k) {
            return k.dialog == event.templateId && k.control == event.control;
        });
        if (kind == std::end(kAttempts)) return;
        const std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
        if (event.phase == qx::ui::CommandEvent::Phase::Begin) {
            // The log's size at the click's start marks where this attempt's own boxes begin.
            open.push_back({event.dialog, kind, boxes.size()});
            return;
        }
        // Searches from the innermost open attempt, so a nested click of the same kind on the same
        // dialog closes the latest one first.
        auto it = std::find_if(open.rbegin(), open.rend(),
                               [&](const Open& o) { return o.dialog == event.dialog && o.kind == kind; });
        if (it == open.rend()) return;
        // Clamped so that a log shorter than at the start gives an empty range rather than one
        // that begins past its end.
        const size_t first = std::min(it->firstBox, boxes.size());
        // A reverse iterator's base is one past its element, so next(it).base() is the element it
        // points at.
        open.erase(std::next(it).base());
        Decide(*kind, {boxes.begin() + static_cast<std::ptrdiff_t>(first), boxes.end()});
    }

    void Decide(const AttemptKind& kind, const std::vector<qx::ui::MessageBoxRecord>& shown) {
        // kind points into kAttempts and failures was filled in that order, so the pointer
        // difference is its index.
        const std::vector<std::u16string>& texts = failures[static_cast<size_t>(&kind - kAttempts)];
        bool failed = false, confirmed = false, declined = false;
        for (const qx::ui::MessageBoxRecord& box : shown) {
            // Only OK/Cancel boxes count as the question: an overlay clear answered Cancel sets
            // declined, not confirmed, so OkStarts decides nothing.
            if (box.Buttons() == MB_OKCANCEL) (box.answer == IDOK ? confirmed : declined) = true;
            failed = failed || std::ranges::find(texts, box.text) != texts.end();
        }
        if (kind.question == Question::OkStarts && !confirmed) return;
        if (kind.question == Question::CancelLeaves && declined) return;
        // An attempt that shows no failure text, including one that shows no box at all, is
        // recorded as a success.
        status.Decided(static_cast<size_t>(kind.operation), failed);
    }
};

UiAttempts::UiAttempts(HMODULE driver, qx::host::OperationStatus& status) : state_(new State{status, {}, {}}) {
    for (const AttemptKind& kind : kAttempts) {
        std::vector<std::u16string>& texts = state_->failures.emplace_back();
        if (kind.failureText) texts.emplace_back(kind.failureText);
        for (UINT id : kind.failures) {
            // Zero ids and ids with no string in the module add no text; a longer string is cut to
            // 511 characters.
            WCHAR text[512] = {};
            if (id != 0 && LoadStringW(driver, id, text, 512) > 0) texts.emplace_back(text);
        }
    }
    // The lambda holds a raw pointer, so the destructor clears the observer before state_ itself
    // is destroyed.
    qx::ui::SetCommandObserver([state = state_.get()](const qx::ui::CommandEvent& event) { state->OnCommand(event); });
}

UiAttempts::~UiAttempts() { qx::ui::SetCommandObserver(nullptr); }

}  // namespace qxui
