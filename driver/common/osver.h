// Windows version codes of the driver libraries.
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

// The two steps, for callers and tests that need them apart.
int VerifyOsVersionCode();
int QueryOsVersionCode();
