// Test-side view of the class library's dialogs: which template a dialog
// window was made from, and an observer told when a dialog object's window
// starts and finishes its initialisation. The test kit and the UI-script
// runner build on these.
#pragma once

#include <functional>

#include "platform/ui/winuser.h"

class CDialog;

namespace qx::mfc {

struct DialogEvent {
    enum class Phase { InitBegin, InitEnd, Destroyed };
    Phase phase;
    HWND hwnd;
    int templateId;
    bool modal;
};
using DialogObserver = std::function<void(const DialogEvent&)>;

// The template id of a window made by CDialog (DoModal or Create), -1 for
// any other window.
int TemplateIdOf(HWND hwnd);

// Worker threads of AfxBeginThread that have not ended yet.
int RunningWorkerCount();
// Waits for every worker thread of AfxBeginThread to end (AfxWinMain does
// before it returns, so no worker outlives the program's own state).
void JoinWorkers();

}  // namespace qx::mfc
