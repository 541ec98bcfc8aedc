#include "settool/run_status.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "settool/ifpages.h"
#include "settool/resource.h"

namespace {

// The messages that decide an attempt when an operation shows them; every
// other message leaves the attempt undecided.
struct MessageOutcome {
    UINT message;
    Outcome outcome;
};

constexpr MessageOutcome kMessageOutcomes[] = {
    // The channel: open, send, close, receive; no USB printer chosen.
    {IDS_OPEN_FAILED, Outcome::Failed},
    {IDS_SEND_FAILED, Outcome::Failed},
    {IDS_CLOSE_FAILED, Outcome::Failed},
    {IDS_NO_USB_PRINTER, Outcome::Failed},
    {IDS_RECEIVE_FAILED, Outcome::Failed},
    // The firmware download: no permission, an unreadable file, no ACK; busy.
    {IDS_PERMISSION_UNKNOWN, Outcome::Failed},
    {IDS_FIRMWARE_UNREADABLE, Outcome::Failed},
    {IDS_FIRMWARE_FAILED, Outcome::Failed},
    {IDS_FIRMWARE_BUSY, Outcome::Failed},
    // Replies that are not framed.
    {IDS_BAD_SETTINGS_REPLY, Outcome::Failed},
    {IDS_BAD_SERIAL_REPLY, Outcome::Failed},
    {IDS_BAD_PARALLEL_REPLY, Outcome::Failed},
    {IDS_BAD_VERSION_REPLY, Outcome::Failed},
    // Settings files: another model's, not an INI file, not stored.
    {IDS_OTHER_MODEL_FILE, Outcome::Failed},
    {IDS_UNEXPECTED_FILE, Outcome::Failed},
    {IDS_SAVE_FAILED, Outcome::Failed},
    // Completions: a write, a test print, a download.
    {IDS_EXECUTE_DONE, Outcome::Succeeded},
    {IDS_TESTPRINT_DONE, Outcome::Succeeded},
    {IDS_FIRMWARE_DONE, Outcome::Succeeded},
};

// What the line at status 4 calls each operation, in the order of Operation.
constexpr const char* kOperationNames[] = {
    "the file open",
    "the file save",
    "the main dialog's query",
    "the main dialog's write",
    "the RS-232C page's query",
    "the RS-232C page's write",
    "the IEEE 1284 page's query",
    "the IEEE 1284 page's write",
    "the version query",
    "the test print",
    "the firmware download",
};
static_assert(std::size(kOperationNames) == kOperationCount);

}  // namespace

ToolStatus::ToolStatus()
    : operations_(std::vector<std::string>(std::begin(kOperationNames), std::end(kOperationNames))) {}

void ToolStatus::MessageShown(Operation op, UINT id) {
    const auto* found = std::ranges::find(kMessageOutcomes, id, &MessageOutcome::message);
    if (found != std::end(kMessageOutcomes)) Decided(op, found->outcome);
}

void ToolStatus::Decided(Operation op, Outcome outcome) {
    operations_.Decided(static_cast<size_t>(op), outcome == Outcome::Failed);
}
