// The install description's value forms: the splitters that take a value
// apart at its commas, the comma lists, the Application section's entries,
// and the test that lets a description value become part of a path.
//
// Each splitter walks the value byte by byte and appends to the outputs it
// is handed (callers pass them empty). A blank is the space character; a
// comma is never stored. In code page 932 no trail byte equals a comma, a
// double quote, a space or a full stop, so double-byte text passes whole.
#pragma once

#include <vector>

#include "platform/mfc/afxwin.h"

namespace qx::installer {

// First field: every character before the first comma. Second: every
// character after it except blanks and commas.
void SplitValuePair(const CString& value, CString& first, CString& second);
// The same, without double quotes in the first field.
void SplitQuotedPair(const CString& value, CString& first, CString& second);
// First field as SplitQuotedPair; the next fields lie between the commas,
// without blanks; what follows the last field's comma is dropped.
void SplitThreeFields(const CString& value, CString& first, CString& second, CString& third);
void SplitFourFields(const CString& value, CString& first, CString& second, CString& third, CString& fourth);
// The characters of a file name before its first full stop.
void GetBaseName(const CString& fileName, CString& base);
// A comma list into `count` entries: each comma moves on to the next entry;
// every other character is kept. Surplus items are dropped.
void SplitCommaList(const CString& value, CString* entries, int count);

// A decimal number as the C library reads one: leading blanks and tabs, an
// optional sign, digits up to the first other character; no digits give 0.
long ParseDecimal(const char* text, const char** end = nullptr);

// One application entry of the Application section.
struct AppFileEntry {
    int kind = 0;
    int flag = 0;
    CString file;
    CString section;
    CString group;
    CString name;
    int startUp = 0;
};

}  // namespace qx::installer

class GProfile;

namespace qx::installer {

// Reads AppInsDir and AppFile1-10 of the Application section, with the
// sections they name; entry n stays at position n-1 also when one before it
// was skipped.
void ReadApplicationSection(GProfile& profile, CString& appInsDir, AppFileEntry (&entries)[10]);

// Reads DriverName1-20 of the Driver section up to the first missing one,
// each split at its first comma into display name and section, and counts
// them; leaves Driver the current section.
void ReadDriverNames(GProfile& profile, CString (&names)[20], CString (&sections)[20], int& count);

// Whether a description value may become part of a path: a bare file name
// (no "\", "/", ":", "..", wildcard, not empty), or with `folder` a relative
// folder (backslashes allowed, no "..", no drive, no leading backslash).
bool IsSafeFileName(const CString& name);
bool IsSafeRelativeFolder(const CString& folder);

}  // namespace qx::installer
