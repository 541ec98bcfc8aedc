// The driver settings file: every driver setting of a sheet in one INI file
// (code page 932), written and read section by section through the ANSI
// profile functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/ui/sheet/sheetcontext.h"
#include "platform/ui/uitest.h"

// What a load found wrong with a file; SETTINGSFILE_OK when it was taken.
enum SETTINGSRESULT : int {
    SETTINGSFILE_OK = 0,
    SETTINGSFILE_NOT_SETTINGS = 1,  // no "version" section with a key
    SETTINGSFILE_BAD_VERSION = 2,   // FileVersion is not "0003"
    SETTINGSFILE_REFUSED = 3,       // a missing required key, a value the records cannot hold, or a create-font
                                    // count that is negative or exceeds the named records
    SETTINGSFILE_NOT_STORED = 4,    // the registry could not store the printer's values
    SETTINGSFILE_NOT_OFFERED = 5,   // a value the driver does not offer for its setting
};

// Writes the sheet's state to `path` (code page 932, a full path) in one
// replacement, whole or not at all: FALSE, with the old file as it was, when
// the store failed. A value the profile reader would change (in quotes, or
// with a space or tab at either end) is written in one more pair of quotes,
// so every name comes back from the file as it was. A text the file cannot
// carry as it is (a line break, a zero byte before more of its field, a
// character code page 932 does not give back, more than 63 bytes) refuses
// the save before anything is written, with one line in `refusal` naming its
// section and key: "[BARFONT03] ZipCode: holds a line break, which a
// settings file cannot carry".
BOOL SaveSettingsFile(SHEETCONTEXT* context, const char* path, std::u16string* refusal = nullptr);
// TRUE when the file's version section holds at least one key.
BOOL IsSettingsFile(const char* path);
// TRUE when the file's "FileVersion" is "0003".
BOOL CheckFileVersion(const char* path);
// The file's "HeadDensity" and "Mecha" of the device section, -1 when missing
// or beyond 16 bits; such a number is named in `refusal` as the file writes it.
void ReadDeviceValues(const char* path, SHORT* headDensity, SHORT* mecha, std::u16string* refusal = nullptr);
// Whether the driver works with the head density (one the stored settings
// accept: the table's and the other heads of the family) and the mechanism
// (a row of the mechanism table).
BOOL IsUsableDeviceValues(SHORT headDensity, SHORT mecha);
// Reads `path` into the sheet. Everything is read and checked first; only a
// file that passes changes the working image, the create-font lists, the
// TrueType table and SyncPrint; the printer's values (download fonts,
// SyncPrint) are stored first, and when the registry cannot save them the
// sheet stays as it was. The file's head density and mechanism are taken as
// they stand (the dialog asks about a difference before this). A value the
// driver does not offer for its setting (checked against the file's own
// device values and papers) refuses the file, with one line in `refusal`
// naming its section, key and value and what is valid; a MoveMode the
// mechanism's table lacks loads as it stands. A negative "DecoFontNum" or
// "BarFontNum" (counts are read without wrapping and quoted as the file
// writes them), a record below the count (cut to 70) and a TrueType face
// whose section or name is missing or whose name is empty or without visible
// text, refuse the file with such a line too: "[DECOFONT01] DecoFontName:
// missing; DecoFontNum is 3". Sections beyond the count are not read. A
// text holding a line break or a zero byte, which a save could not write
// back, refuses the file. A short the driver holds to a range (the driver
// information, HeadDensity, Mecha, the papers' and create fonts' keys) is
// read whole: one beyond 16 bits is refused, named as the file writes it
// ("[ﾄﾞﾗｲﾊﾞ情報] Copies: 65537 is not one ..."); ColorAdjust, HTInfo, the
// barcode parameters and SYNC take their low bits.
SETTINGSRESULT LoadSettingsFile(SHEETCONTEXT* context, const char* path, std::u16string* refusal = nullptr);

// ---------------------------------------------------------------- dialog 153
inline constexpr int DLG_BACKUP = 153;
// The settings-file dialog; its parameter is the sheet context.
INT_PTR BackupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

namespace drvui {
// The settings-file dialog's template (153) and strings.
qx::ui::DialogTemplate BackupDialogTemplate();
const std::vector<std::pair<UINT, std::u16string>>& BackupDialogStrings();
}  // namespace drvui
