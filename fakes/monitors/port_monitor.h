// Fake port monitors. A monitor whose DLL file (in the system folder) holds
// the line "QX fake port monitor" answers AddPort with its dialog 9001: the
// title is the monitor's name, edit 9002 offers the DLL's base name, "_",
// the lowest free three-digit number and ":". OK adds that port to the
// monitor (described by the monitor's name; the spooler's level-2 port
// enumeration gives the DLL's base name as its monitor name, as the maker's
// monitors describe their ports) as one save; a name that another port has
// by then (another program may have added it since the dialog came up) is
// said in a message box "Port NAME already exists." captioned with the
// monitor's name, and the dialog stays, offering the lowest free name again.
// Another failure to store the port fails with its error; Cancel fails
// with 1223. A DLL holding "QX fake port monitor adding no port" shows the
// same dialog, and its OK answers success without adding a port (as when
// the port is gone again before the installer looks). A DLL
// holding "QX fake language monitor" is a language monitor: the spooler
// installs it like any monitor and it adds no ports.
#pragma once

namespace qx::fakes {

inline constexpr int kAddPortDialog = 9001;
inline constexpr int kAddPortName = 9002;

// Registers the dialog and the monitor kind with the spooler.
void RegisterFakeMonitors();

}  // namespace qx::fakes
