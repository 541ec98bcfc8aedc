// The setting tool's exit status. An operation is one command of one
// dialog (see Operation); each attempt of it fails or succeeds where its
// outcome is known: by a message it shows (the table in run_status.cpp), or
// by what it did where no message tells (a reply or file taken, a file
// written, a control's message that stopped it). The run ends
// kExitRunFailed when the last decided attempt of some operation failed
// (qx::host::OperationStatus), and says which on standard error. An attempt
// that ends with neither (a file dialog or the unsaved-changes question
// cancelled) leaves its operation as it was. Warnings and questions (230,
// 612, 613, the messages of the port dialogs and of the firmware wait
// dialog) decide nothing. 1 to 3 are the program host's (usage or set-up
// fault, unreadable UI script, something unexpected).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wintypes.h"
#include "platform/host/operation_status.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitRunFailed = qx::host::kExitOperationFailed;

// The exit statuses as the tool's help lists them.
inline constexpr const char* kExitStatusHelp =
    "  0 done, 1 a usage or set-up fault, 2 an unreadable UI script, 3 something unexpected,\n"
    "  4 the last attempt of some operation showed a failure message: a channel that did not\n"
    "    open, send, close or receive, a reply, file or download refused, a control's value\n"
    "    that stopped it, a settings file not stored. Operations: open, save (Save and Save\n"
    "    As), the query and the write of the main dialog, of the RS-232C page and of the\n"
    "    IEEE 1284 page, the version query, the test print, the firmware download. A later\n"
    "    attempt of the same operation that succeeds makes an earlier failure good; warnings\n"
    "    and questions are no failures\n"
    "  (a fault is also one line on standard error, and so is status 4: the operations whose\n"
    "    last attempt failed, the machine and the transcript)\n";

// Open and save (Save and Save As) of the file menu; the query and the write
// of the main dialog and of the RS-232C and IEEE 1284 pages; the version
// dialog's query; the test print; the firmware download.
enum class Operation : uint8_t {
    Open,
    Save,
    MainQuery,
    MainWrite,
    SerialQuery,
    SerialWrite,
    ParallelQuery,
    ParallelWrite,
    VersionQuery,
    TestPrint,
    FirmwareDownload,
};
inline constexpr size_t kOperationCount = static_cast<size_t>(Operation::FirmwareDownload) + 1;

enum class Outcome : uint8_t { Failed, Succeeded };

// The outcomes of the operations' attempts, shared by the dialogs and the
// exchange workers.
class ToolStatus {
public:
    ToolStatus();
    // The message `id` has been shown by an attempt of `op`.
    void MessageShown(Operation op, UINT id);
    // The outcome of an attempt of `op` where no message tells it.
    void Decided(Operation op, Outcome outcome);
    int Status() const { return operations_.Status(); }
    // The exit status once the framework ended with `framework`
    // (qx::host::OperationStatus::Exit).
    int Exit(int framework) const { return operations_.Exit(framework); }

private:
    qx::host::OperationStatus operations_;
};
