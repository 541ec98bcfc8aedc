// The driver libraries' OS codes (OSVER_*): 2 for Windows 9x, 101 to 104 for
// NT 3 to XP, 201 to 210 for 5.x to 6.3 workstation and server. The two
// installers use another scheme (installer/common/os_code_installers.h).
#pragma once

#include "platform/core/wintypes.h"

enum OSVER : int {
    OSVER_UNKNOWN = -1,
    OSVER_9X = 2,
    OSVER_NT3 = 101,
    OSVER_NT4 = 102,
    OSVER_2000 = 103,
    OSVER_XP = 104,
    OSVER_5X = 201,
    OSVER_5X_SERVER = 202,
    OSVER_60 = 203,
    OSVER_60_SERVER = 204,
    OSVER_61 = 205,
    OSVER_61_SERVER = 206,
    OSVER_62 = 207,
    OSVER_62_SERVER = 208,
    OSVER_63 = 209,
    OSVER_63_SERVER = 210,
};

// Version tests newest first; when none holds, the plain version query.
int GetOsVersionCode();

// The plain version query alone, for callers and tests that need it apart.
int QueryOsVersionCode();
