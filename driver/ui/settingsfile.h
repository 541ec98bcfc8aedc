// The driver settings file: every driver setting of a sheet in one INI file
// (code page 932), written and read section by section through the ANSI
// profile functions.
#pragma once

#include "driver/ui/sheet.h"

inline constexpr int SETTINGS_SAVE = 1;
inline constexpr int SETTINGS_LOAD = 0;

// What a load found wrong with a file; SETTINGSFILE_OK when it was taken.
enum SETTINGSRESULT : int {
    SETTINGSFILE_OK = 0,
    SETTINGSFILE_NOT_SETTINGS = 1,  // no "version" section with a key
    SETTINGSFILE_BAD_VERSION = 2,   // FileVersion is not "0003"
    SETTINGSFILE_REFUSED = 3,       // a missing required key or a value the records cannot hold
};

// Writes the sheet's state to `path` (code page 932, a full path).
BOOL SaveSettingsFile(SHEETCONTEXT* context, const char* path);
// Reads `path` into the sheet. Everything is read and checked first; only a
// file that passes changes the working image, the create-font lists, the
// TrueType table and SyncPrint. The file's head density and mechanism are
// taken as they stand (the dialog asks about a difference before this).
SETTINGSRESULT LoadSettingsFile(SHEETCONTEXT* context, const char* path);
