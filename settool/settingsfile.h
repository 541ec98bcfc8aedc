// The settings file: the printer settings record kept in an INI file
// (sections SYSTEM and PRINTER, one key a field) through the profile
// functions, so writing into an existing file keeps its other keys; a save
// stores the file whole, with every key or none of them.
#pragma once

#include "settool/settings.h"

inline constexpr char kSettingsModel[] = "PLAXEN";
inline constexpr char kSettingsDefaultName[] = "PRN12.ini";

// Whether the file is one of this model's settings files, whatever its
// size: MODEL is exactly "PLAXEN" and PRINTER has HAKURIMAI. A missing or
// unreadable file is not.
bool IsSettingsFileOfThisModel(const char* path);

// Reads every PRINTER key into the record; a missing key gives its default.
// A number is taken whole: one that the field cannot hold is stored as a
// value outside the field's range (so the range check replaces it with the
// default and names it) instead of being cut to the field's width.
void ReadSettingsFileKeys(const char* path, PrinterSettings& s);

// Registers the texts of the settings-file commands.
void RegisterSettingsFileStrings();
