// Internal state of the window system: the window table, the message queue
// of each thread, registered classes, resources and the test hooks. One lock
// guards all of it; it is never held while a window procedure or a hook runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace qx::ui::detail {

enum class Kind { Generic, Dialog, Button, Edit, Static, ComboBox, ListBox, UpDown, Progress, Tab };

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
    bool selected = false;
};

struct Window {
    HWND hwnd = nullptr;
    std::u16string className;
    Kind kind = Kind::Generic;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    std::u16string text;
    RECT rect{};  // parent client coordinates (children) or screen (top level)
    std::thread::id thread;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;  // window extra bytes, in pointer-sized slots
    bool ansi = false;
    bool destroyed = false;
    bool needsPaint = false;
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    std::vector<HWND> children;  // creation order
    std::map<UINT, UINT> sysMenu;  // command -> MF_ state
    std::shared_ptr<qx::ui::MenuTemplate> menuBar;  // a copy of the resource; its item lists are the HMENUs

    // Dialogs.
    int templateId = -1;  // the template a dialog was made from
    bool modal = false;
    bool ended = false;
    INT_PTR endResult = 0;
    int defId = 0;  // 0: the first BS_DEFPUSHBUTTON
    bool observed = false;  // the dialog observer was told of it; it hears of its end too
    HWND lastFocus = nullptr;

    // Buttons.
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool hasFocus = false;
    HANDLE image = nullptr;

    // Edits (also the edit of an editable combo).
    size_t limit = 0x7FFFFFFE;
    int selStart = 0;
    int selEnd = 0;
    bool modified = false;

    // List and combo boxes, tab items.
    std::vector<ListItem> items;
    int curSel = -1;
    int caret = 0;
    int anchor = 0;
    bool dropped = false;

    // Up-down.
    HWND buddy = nullptr;
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int base = 10;
    std::vector<UDACCEL> accel;

    // Progress bar.
    int pbLow = 0;
    int pbHigh = 100;
    int pbPos = 0;
    int pbStep = 10;
};
using WindowPtr = std::shared_ptr<Window>;

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

struct ThreadQueue {
    std::thread::id thread;
    DWORD threadId = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    std::vector<Timer> timers;
    std::vector<HWND> modalStack;
    int inSend = 0;
    DWORD lastMessageTime = 0;
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

struct ClassInfo {
    std::u16string name;
    WNDPROC proc = nullptr;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    Kind kind = Kind::Generic;
    bool builtIn = false;
};

struct State {
    std::recursive_mutex mu;
    std::condition_variable_any cv;
    std::map<HWND, WindowPtr> windows;
    std::vector<HWND> topLevel;  // creation order
    uintptr_t nextHandle = 0x20000;
    std::map<std::thread::id, QueuePtr> queues;
    DWORD nextThreadId = 100;
    std::map<std::u16string, ClassInfo> classes;  // keyed by folded name
    std::map<std::u16string, UINT> registeredMessages;
    UINT nextRegisteredMessage = 0xC000;

    // Resources, kept across Reset.
    std::map<std::pair<uintptr_t, int>, DialogTemplate> dialogs;
    std::map<std::pair<uintptr_t, int>, MenuTemplate> menus;
    std::map<std::pair<uintptr_t, UINT>, std::u16string> strings;
    // Modules that make their resources on first use, and the kinds made.
    struct Maker {
        qx::ui::ResourceMaker make = nullptr;
        bool made[3] = {};
    };
    std::map<uintptr_t, Maker> makers;

    // Hooks.
    IdleHandler idle;
    DialogObserver dialogObserver;
    CommandObserver commandObserver;
    FailureHandler failure;
    DWORD stallMs = 10000;
    std::deque<int> msgBoxAnswers;
    MessageBoxHandler msgBoxHandler;
    std::vector<MessageBoxRecord> msgBoxLog;
    std::deque<std::optional<std::u16string>> fileAnswers;
    FileDialogHandler fileHandler;
    std::vector<FileDialogRecord> fileLog;
};

// The window system's state, one for the process: windows, thread queues,
// resources and the test hooks, guarded by its mutex (Locked()).
State& UiState();
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock Locked() { return Lock(UiState().mu); }

// The window behind a handle (null when it is not a live window).
WindowPtr Get(HWND hwnd);
// The calling thread's queue, made on first use.
QueuePtr MyQueue();
// The queue of a thread, or null when the thread has none.
QueuePtr QueueOf(std::thread::id thread);
// Wakes every waiter (queues, senders, the clock's timed waits).
void Wake();
// Reports a failure through the failure handler.
void Fail(const std::string& reason);

std::u16string Fold(std::u16string_view s);  // ASCII case folding
std::u16string ResourceName(LPCWSTR name);   // "#12" for an integer id
std::u16string FromWide(LPCWSTR s);
std::u16string FromAnsi(LPCSTR s);
std::string ToAnsi(const std::u16string& s);
std::string Utf8(const std::u16string& s);

// Copies text into a caller's buffer of cch units, terminated; answers the
// units copied without the terminator.
int CopyOut(const std::u16string& text, LPWSTR buffer, int cch);
int CopyOutA(const std::string& text, LPSTR buffer, int cch);

// Tells the dialog observer (outside the lock) and marks the window observed.
void NotifyDialogObserver(const DialogEvent& event);

// Sends WM_COMMAND with a control's id and notification code to its parent.
void NotifyParent(HWND control, WORD code);
// Sends WM_NOTIFY with a control's header to its parent; answers the result.
LRESULT NotifyParentNm(HWND control, NMHDR* header);

// Built-in control procedures.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// Private messages through which the input hooks act as the mouse would.
inline constexpr UINT kMsgListClick = WM_APP + 0x3F00;   // wParam item, lParam extend
inline constexpr UINT kMsgComboChoose = WM_APP + 0x3F01; // wParam item
inline constexpr UINT kMsgUpDownClick = WM_APP + 0x3F02; // wParam delta (signed)
inline constexpr UINT kMsgTabClick = WM_APP + 0x3F03;    // wParam item

// Paints a built-in control into a device context of its window (owner-drawn
// controls send WM_DRAWITEM to their parent instead).
void PaintControl(HWND hwnd);
// The font a dialog's template names (made once per face and size).
HFONT DialogFont(const DialogTemplate& dialog);
// Drops every GDI object and recording (Reset).
void ResetGdi();
// Makes a module's resources of one kind when its maker has not made them
// yet; call it before looking one up, without holding the GDI lock.
void MakeResources(HINSTANCE module, qx::ui::ResourceKind kind);
// Runs `make` (which registers into `map`, keyed by module and id), then
// puts back what `map` held for `module` before: registered since the
// module's maker was set, those are the later registrations and stay.
template <class Map, class Mutex>
void KeepModuleEntries(Map& map, Mutex& mutex, uintptr_t module, const std::function<void()>& make) {
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> kept;
    {
        std::lock_guard<Mutex> lock(mutex);
        for (const auto& entry : map)
            if (entry.first.first == module) kept.emplace_back(entry);
    }
    make();
    std::lock_guard<Mutex> lock(mutex);
    for (auto& [key, value] : kept) map.insert_or_assign(key, std::move(value));
}
// Makes a module's bitmaps with `make`, keeping those registered before.
void KeepBitmaps(HINSTANCE module, const std::function<void()>& make);
// Drops a module's bitmap resources.
void DropBitmaps(HINSTANCE module);
// The radio buttons of the group that holds a control (WS_GROUP bounds it).
std::vector<HWND> GroupOf(HWND control);

// Creates a window with the given ANSI flag (CreateWindowExW/A share it).
HWND CreateWindowInternal(DWORD exStyle, const std::u16string& className, const std::u16string& title,
                          DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                          HINSTANCE instance, LPVOID param, bool ansi);
// The top-level window that contains a window (itself when top level).
HWND TopLevelOf(HWND hwnd);
// The dialog that a control belongs to (nearest ancestor that is a dialog).
HWND DialogOf(HWND hwnd);
// Creates a dialog from a registered template, with styles added and removed
// (property pages are made child controls of their sheet this way).
HWND CreateDialogFromTemplate(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool ansi,
                              DWORD addStyle, DWORD removeStyle);
// Gives a window a copy of a module's menu resource as its menu bar.
bool AttachMenu(HWND window, HINSTANCE module, int id);
// An item of a menu bar's list, by command (anywhere below) or position.
bool MenuItemState(HMENU menu, UINT item, UINT flags, UINT* state);
bool SetMenuItemState(HMENU menu, UINT item, UINT flags, UINT state, UINT* old);
// Runs a modal loop until the dialog ends; answers false when it failed.
bool RunModalLoop(HWND dialog);

// Fetches the next message of the calling thread (sent messages are served
// on the way). wait=false answers Empty when nothing is there.
enum class Fetch { Message, Quit, Failed, Empty };
Fetch FetchMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait);

}  // namespace qx::ui::detail
