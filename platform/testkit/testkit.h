// The test kit: drives the programs' dialogs as a person would and scripts
// every modal dialog (by template id), message box and file dialog that comes
// up, in order. Everything shown is written to a transcript of JSON objects;
// anything the script does not expect is an "unexpected" entry, never a hang.
//
// Tests use Session directly; a program run headless uses the UI-script
// runner (InstallUiScriptFromEnvironment), which builds a Session from a JSON
// script and ends the program when something unexpected comes up.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/run_files.h"
#include "platform/ui/winuser.h"

namespace qx::testkit {

// ---------------------------------------------------------------- looking at controls
struct ControlState {
    int id = 0;
    std::string className;
    std::string text;   // UTF-8
    int check = 0;      // BST_ value of buttons, 0 for others
    int selection = -1; // current item of combo, list and tab controls; position of up-downs and progress bars
    bool enabled = false;
    bool visible = false;
    // List and combo boxes: their items (UTF-8) and the selected indexes.
    bool hasItems = false;
    std::vector<std::string> items;
    std::vector<int> selected;
};
// Every child control of a dialog, in creation order.
std::vector<ControlState> DumpControls(HWND dialog);
nlohmann::json ToJson(const ControlState& state);
// A window's menu bar as popups of items (text, id, enabled); null without one.
nlohmann::json MenuBarJson(HWND window);

// ---------------------------------------------------------------- driving a dialog
// Input to one dialog, given as a person would give it. Ids are control ids
// of the dialog; texts are UTF-8.
class DialogDriver {
public:
    explicit DialogDriver(HWND dialog) : dlg_(dialog) {}
    HWND hwnd() const { return dlg_; }
    // Where the controls are: the page shown of a property sheet, else the
    // dialog itself.
    HWND Controls() const;
    HWND Item(int id) const;
    // The template id (of a class-library dialog), -1 when unknown.
    int TemplateId() const;
    std::string Title() const;

    void Click(int id);
    // Types after the text that is there (each character one WM_CHAR).
    void Type(int id, const std::string& text);
    // Selects the whole text and types the replacement.
    void Replace(int id, const std::string& text);
    void Select(int id, int index);        // combo box, list box or tab
    void CtrlClick(int id, int index);     // a list item with Ctrl held
    void ShiftClick(int id, int index);    // a list item with Shift held
    void SetCheck(int id, bool checked);   // clicks only when the state differs
    void Spin(int id, int delta);          // up-down arrows: +1 up, -1 down
    void Focus(int id);
    void Key(UINT vk);                     // posted; the dialog's loop handles it
    void Menu(int command);                // a menu or system-menu command
    void Ok();                             // the sheet's or dialog's OK (IDOK)
    void Cancel();                         // Cancel (IDCANCEL)
    // Shows the sheet's page made from a template, as a click on its tab;
    // false when the page shown refused to be left (or there is no such page).
    bool SelectPage(int templateId);

    std::string Text(int id) const;
    int Check(int id) const;
    int Selection(int id) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;

    // Called by an action that cannot be done yet (a control still
    // disabled, a message box not come): the action is tried again later.
    void Hold() { held_ = true; }
    bool Held() const { return held_; }

private:
    HWND dlg_;
    bool held_ = false;
};

// Virtual key of a name ("ENTER", "ESC", "TAB", "SPACE", "UP", ...); 0 when
// unknown.
UINT KeyFromName(const std::string& name);

// ---------------------------------------------------------------- scripted sessions
using DialogAction = std::function<void(DialogDriver&)>;

struct SessionOptions {
    // Called with every transcript entry, in order (besides keeping it).
    std::function<void(const nlohmann::json&)> sink;
    // Called after an "unexpected" entry; a program ends itself here. When
    // unset the session carries on: the unexpected dialog ends with -1 and
    // the message box gets its Cancel (or only) button.
    std::function<void(const std::string& reason)> onUnexpected;
    // Called once, as the script first answers the program (the first
    // action on a dialog or sheet, a message box or file dialog answered):
    // where a person's part of the run begins.
    std::function<void()> onFirstAnswer;
    // Real milliseconds a modal dialog may stay open with nothing left to do
    // before that counts as unexpected.
    DWORD stallMs = 3000;
    // What the program reads, its machine's folder and its outputs: a png
    // step's picture is decided with them as the script loads (OutputRefused
    // when refused), and written where that decided.
    qx::sim::RunFiles runFiles;
};

// A script step that would write over what the program reads or over its
// machine; the text is the one line that says so.
struct OutputRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Steps, consumed in order. A dialog step serves the next modal dialog
    // of the class library shown with that template id; its actions run one
    // at a time whenever the dialog's loop has nothing else to do.
    Session& Dialog(int templateId, std::vector<DialogAction> actions);
    Session& Dialog(int templateId, DialogAction action) { return Dialog(templateId, std::vector<DialogAction>{std::move(action)}); }
    // A sheet step serves the next property sheet; its actions act on the
    // page shown.
    Session& Sheet(std::vector<DialogAction> actions);
    // The next message box must contain the fragment (UTF-8); answered with
    // the given button id. With dumpOwner, the box's owner is dumped first.
    Session& MessageBox(const std::string& fragment, int answer, bool dumpOwner = false);
    // The next file dialog answers the path (UTF-8), or nullopt for Cancel.
    Session& File(std::optional<std::string> path);
    // The next file dialog answers several files of one folder (full paths,
    // UTF-8), as chosen together in a dialog that allows it.
    Session& Files(std::vector<std::string> paths);

    // Writes a "dump" entry with the title and the state of every control
    // of a dialog (of the page shown, for a sheet).
    void Dump(HWND dialog);
    // Whether a message box containing the fragment came since the last one
    // taken this way; takes it when it did.
    bool TakeMessageBox(const std::string& fragment);
    // Shows a sheet's page and writes a "page" entry ("refused" when the page
    // shown would not be left); a page the sheet lacks is unexpected.
    void Page(DialogDriver& driver, int templateId);
    // Whether the dialog has the control; a control it lacks is unexpected.
    bool HasControl(DialogDriver& driver, int control);
    // Writes a "drawlog" entry with the drawing calls made through device
    // contexts of a control since its last one, and forgets them.
    void DrawLog(DialogDriver& driver, int control);
    // Writes the picture of a control (0: the whole dialog or sheet) to a
    // host path as PNG, where the output "png PATH" was decided (decided now
    // if it was not); a picture that cannot be written is unexpected.
    void Png(DialogDriver& driver, int control, const std::string& hostPath);
    // Decides a step's output `step` at a host path with the run's other
    // outputs (SessionOptions::runFiles): the line that refuses it, or empty.
    std::string DecideOutput(const std::string& step, const std::string& hostPath);

    std::vector<nlohmann::json> Transcript() const;
    std::vector<std::string> Unexpected() const;
    // Steps not consumed yet.
    size_t PendingSteps() const;
    // Writes the closing "end" entry (with the steps left over).
    void Finish();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// ---------------------------------------------------------------- UI scripts
// Reads the JSON text of a script: not JSON, not UTF-8, or nested deeper
// than 64 levels throws std::invalid_argument with the reason.
nlohmann::json ParseUiScript(std::string_view text);
// Parses a JSON script into steps of the session; throws
// std::invalid_argument with the reason for a malformed script (including a
// number outside the range of what it gives), OutputRefused for a png step
// the session refuses.
void LoadUiScript(Session& session, const nlohmann::json& script);

// When the environment variable QX_UI_SCRIPT names a script file, installs a
// session from it for the rest of the program: the transcript goes to the
// file named by QX_UI_TRANSCRIPT (JSON lines; standard error when unset),
// something unexpected ends the program with exit code 3 after its entry,
// and the program's normal end adds an "end" entry. A script that is
// missing, cannot be read or is no UI script ends the program with exit
// code 2 and one line on standard error naming the script, the transcript
// left as it was; a transcript that cannot be written ends it with exit
// code 1. Whenever the transcript goes to a file, the reason for an
// unexpected end is also one line on standard error, starting with
// `program` and naming the machine's folder and the transcript. A png step
// or a transcript that `runFiles` refuses ends the program with exit code 1
// and that line, the transcript as it was: it is emptied (RunFiles::Start)
// only when the program's work starts (StartUiTranscript), and a program
// that ends before then writes nothing into it. A transcript that is the
// program's own standard error is written as when none is named.
// Does nothing (answers false) when QX_UI_SCRIPT is unset.
bool InstallUiScriptFromEnvironment(const std::string& program = "program", qx::sim::RunFiles runFiles = {});

// The program's work starts, every check that may refuse the run passed:
// the installed script's transcript is emptied and written from here on (a
// transcript that cannot be started ends the program with exit code 1 and
// its line). The first transcript entry starts it too; later calls, and
// calls without an installed script, do nothing.
void StartUiTranscript();

// The program ends with a status of its own that failures it showed set:
// one line on standard error, starting with the program's name, saying
// `what`, the machine's folder and the transcript (its file, or "on standard
// error").
void TellRunFailed(const std::string& what);

}  // namespace qx::testkit
