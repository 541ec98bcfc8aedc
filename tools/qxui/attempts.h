// The operations of the driver's dialogs whose failures qxui's exit status
// tells, each judged by what it shows, as a person sees it. An attempt is
// one click of its button: a save (1060) or load (1061) of the settings-file
// dialog (153), a mode read (1180) or version read (1181) of the device
// dialog (122), a test print (1180 of dialog 155), an overlay read (1180 of
// the extended page, 117) and an overlay clear (1061 there) once its
// question is answered OK. An attempt that shows one of its operation's
// failure messages failed, any other succeeded; a load whose device-check
// question is answered Cancel leaves its operation as it was. No other box
// decides anything.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/host/operation_status.h"
#include "platform/ui/winuser.h"

namespace qxui {

enum class UiOperation : size_t {
    SettingsSave,
    SettingsLoad,
    ModeRead,
    VersionRead,
    TestPrint,
    OverlayRead,
    OverlayClear,
};

// What the line at status 4 calls each operation, in the order of UiOperation.
std::vector<std::string> UiOperationNames();

// While alive, decides each attempt of the dialogs of the interface module
// `driver` into `status` (the window system's command observer is its own).
class UiAttempts {
public:
    UiAttempts(HMODULE driver, qx::host::OperationStatus& status);
    ~UiAttempts();
    UiAttempts(const UiAttempts&) = delete;
    UiAttempts& operator=(const UiAttempts&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace qxui
