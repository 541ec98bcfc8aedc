// Resources and test-side hooks of the window system: dialog templates and
// string tables registered per module, the idle handler that drives modal
// loops, scripted answers to message boxes and file dialogs, and input as a
// person would give it (typing, clicking, choosing, pressing keys).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/winuser.h"

namespace qx::ui {

// ---------------------------------------------------------------- resources
// One control of a dialog template. Rectangles are in dialog units (left,
// top, width, height); class names are the window class names ("Button",
// "Edit", "Static", "ComboBox", "ListBox", "msctls_updown32",
// "msctls_progress32", "SysTabControl32") or any registered class.
struct ControlTemplate {
    int id = 0;
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    RECT rect{};  // x, y, cx, cy in dialog units
    DWORD exStyle = 0;
};

// A menu resource: popups holding command items, as a dialog's menu bar.
struct MenuItemTemplate {
    std::u16string text;
    UINT id = 0;                          // the command (0 for a popup)
    UINT state = 0;                       // MF_GRAYED / MF_DISABLED
    std::vector<MenuItemTemplate> popup;  // a popup's items
};
struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> items;
};

struct DialogTemplate {
    int id = 0;
    std::u16string title;
    DWORD style = 0;
    RECT rect{};  // x, y, cx, cy in dialog units
    std::u16string fontName;
    int fontPoints = 9;
    std::vector<ControlTemplate> controls;
    DWORD exStyle = 0;
    int menu = 0;  // a menu resource of the same module as the menu bar (0: none)
};

// Registers a template for a module (null: the program itself); a later
// registration of the same id replaces the earlier one.
void RegisterDialogTemplate(HINSTANCE module, DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id);
void RegisterMenuTemplate(HINSTANCE module, MenuTemplate menu);
// String table entries of a module, UTF-16.
void RegisterStrings(HINSTANCE module, const std::vector<std::pair<UINT, std::u16string>>& strings);
void RegisterString(HINSTANCE module, UINT id, std::u16string text);

// A module that makes its resources when first asked for them: `make` is
// called once for each kind, the first time a resource of that kind of the
// module is looked up (a dialog template found, a string or a bitmap
// loaded), and registers them as above; what was registered for the module
// since its maker was set stays over what the maker makes, as the later
// registration. Setting a module's maker drops every resource the module
// had, as a module loaded anew has only its own; null drops them and makes
// nothing more (a module unloaded). Kept across Reset.
enum class ResourceKind { Dialogs, Strings, Bitmaps };
using ResourceMaker = void (*)(HINSTANCE module, ResourceKind kind);
void SetResourceMaker(HINSTANCE module, ResourceMaker make);

// Dialog units to pixels: the dialog font's base units are 6 x 12 pixels.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 12;

// ---------------------------------------------------------------- driving loops
// Called by a thread's message loop when its queue is empty (nothing sent,
// posted, to paint or due on the timers). `active` is the innermost modal
// dialog of the thread, or null. Answers true when it did something (the loop
// looks again), false when it has nothing to do (the loop waits for other
// threads, then fails).
using IdleHandler = std::function<bool(HWND active)>;
void SetIdleHandler(IdleHandler handler);

// Called when a loop can make no progress or a dialog or message box comes up
// that nothing answers. The default prints the reason and aborts the process;
// tests install one that records a failure. After it returns, the modal
// dialog concerned ends with -1 and a message box answers 0.
using FailureHandler = std::function<void(const std::string& reason)>;
void SetFailureHandler(FailureHandler handler);

// How long (real milliseconds) an idle loop waits for another thread's
// message before it fails. Default 10000.
void SetStallTimeout(DWORD ms);

// ---------------------------------------------------------------- observing dialogs
// Told when a top-level dialog made from a template starts and ends its
// initialisation and when it goes, and when a property sheet is about to run
// (after its first page is shown). Called on the dialog's thread, outside
// the window system's lock; one observer at a time, null removes it.
struct DialogEvent {
    enum class Phase { InitBegin, InitEnd, Destroyed, Sheet };
    Phase phase;
    HWND hwnd;
    int templateId;          // -1 for a sheet
    bool modal;              // DialogBoxParam and sheets
    std::vector<int> pages;  // a sheet's page templates, in tab order
};
using DialogObserver = std::function<void(const DialogEvent&)>;
void SetDialogObserver(DialogObserver observer);

// Told when a dialog or property page made from a template starts handling a
// button's click (WM_COMMAND with BN_CLICKED, by mouse, key or message) and
// when its procedure returns; what the click does meanwhile (message boxes,
// modal dialogs and the clicks in them) comes between the two. Called on the
// dialog's thread, outside the window system's lock; one observer at a time,
// null removes it.
struct CommandEvent {
    enum class Phase { Begin, End };
    Phase phase;
    HWND dialog;
    int templateId;
    int control;
};
using CommandObserver = std::function<void(const CommandEvent&)>;
void SetCommandObserver(CommandObserver observer);

// Property sheets: the page shown, null when the window is not a sheet; the
// template ids of its pages in tab order (-1 for a page without one).
HWND SheetCurrentPage(HWND sheet);
std::vector<int> SheetPageTemplates(HWND sheet);

// ---------------------------------------------------------------- message boxes
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    UINT type = 0;  // buttons | icon | default button | flags
    UINT Buttons() const { return type & MB_TYPEMASK; }
    UINT Icon() const { return type & MB_ICONMASK; }
    int answer = 0;
};
// Answers queued for the next message boxes, in order.
void PushMessageBoxAnswer(int answer);
// Asked when no queued answer is left; answers the button pressed.
using MessageBoxHandler = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
// Every message box shown since the last reset, in order.
std::vector<MessageBoxRecord> MessageBoxLog();
void ClearMessageBoxLog();

// ---------------------------------------------------------------- file dialogs
struct FileDialogRecord {
    bool save = false;
    HWND owner = nullptr;
    std::u16string title;
    std::u16string filter;       // the filter pairs, separated by '|'
    std::u16string initialDir;
    std::u16string fileName;     // the file name the dialog starts with
    std::u16string defaultExt;
    DWORD flags = 0;
};
// Answers a full path, or nullopt for Cancel. Several full paths of one
// folder, separated by U+0000, answer a dialog that lets several files be
// chosen (OFN_ALLOWMULTISELECT) in its list form: the folder and the names.
using FileDialogHandler = std::function<std::optional<std::u16string>(const FileDialogRecord&)>;
void SetFileDialogHandler(FileDialogHandler handler);
void PushFileDialogAnswer(std::optional<std::u16string> path);
std::vector<FileDialogRecord> FileDialogLog();

// ---------------------------------------------------------------- input
// Each of these runs on the thread that owns the window (it is sent there).
// Clicks a button, check box or radio as the mouse would: focus, then the
// click (nothing happens when the button is disabled).
void Click(HWND button);
void ClickItem(HWND dialog, int id);
// Types text into the focus window or the given edit: one WM_CHAR per
// character ('\b' is backspace).
void TypeText(HWND edit, const std::u16string& text);
// Selects all of an edit's text and types a replacement.
void ReplaceText(HWND edit, const std::u16string& text);

// An item that ChooseComboItem, ClickListItem, ShiftClickListItem or
// ClickTab names and the control does not have (or a control of another
// kind) is a failure, as a control missing for ClickItem is.

// Chooses an item of a combo box as the mouse would from its list.
void ChooseComboItem(HWND combo, int index);
// Clicks an item of a list box; extend adds it with Ctrl in a multiple or
// extended selection list.
void ClickListItem(HWND list, int index, bool extend = false);
// Clicks an item with Shift: an extended-selection list selects the range
// from its anchor to the item and nothing else.
void ShiftClickListItem(HWND list, int index);
// Clicks an up-down's arrow: +1 up, -1 down.
void ClickUpDown(HWND updown, int delta);
// Clicks a tab of a tab control.
void ClickTab(HWND tab, int index);
// Moves the focus as a click into the control would.
void FocusControl(HWND control);
// Posts a key press (WM_KEYDOWN, and WM_CHAR when the key has one) to the
// focus window of the window's thread; the message loop handles it.
void PressKey(HWND anyWindowOfThread, UINT vk);
// The close box of a window (WM_SYSCOMMAND SC_CLOSE).
void CloseBox(HWND window);
// Runs the calling thread's queue until it is empty (modeless dialogs in a
// test without a loop); keys go through IsDialogMessage of their dialog.
void ProcessPending();

// ---------------------------------------------------------------- looking
// The window's text without any message (works from any thread).
std::u16string Text(HWND window);
std::u16string ClassName(HWND window);
// Items of a list or combo box.
std::vector<std::u16string> Items(HWND listOrCombo);
// The template id a dialog or property page was made from; -1 for any other
// window.
int DialogTemplateId(HWND dialog);

// Destroys every window, drops timers, queued messages, scripts, logs and
// handlers; templates and strings stay. Tests call it between cases.
void Reset();

}  // namespace qx::ui
