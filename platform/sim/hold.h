// Test hook: a run held at a named point while another run goes first.
#pragma once

#include <string_view>

namespace qx::sim {

// Test hook between a creation's look and its store: with
// QX_HOLD_CREATION=WHAT:FOLDER in the environment, the run's first store of
// a new WHAT ("printer", "port", "driver" or "monitor") or of a deletion
// ("driver-delete", "monitor-delete": between the spooler's look for what
// uses it and the save of the deletion), or the print tools'
// look for a job's printer ("job-printer", before they make or open it) and
// their save of its stored members ("printer-members"), the driver
// installer's start dialog ("start-dialog", with its start mutex taken) and
// its port step's listing of the port monitors ("port-monitors"), or a file
// that must be new ("new-NAME", NAME the file's name as stored, between its
// temporary's write and its publishing), a user's output file standing at
// its name ("output-lock", between its opening and its lock), or a file a
// named copy replaces ("rename-NAME", between the copy's write and its
// rename over NAME: a machine's file, an output replaced by a rename), makes
// the file FOLDER/held and waits until FOLDER/go exists (two minutes at
// most), so a test can let another run store or delete the same thing first.
void HoldBeforeStore(std::string_view what);

}  // namespace qx::sim
