// Profile (INI) files of the simulated machine.
//
// Files hold code page 932 bytes; the A functions work on those bytes and the
// W functions convert through code page 932. Section and key names match
// ignoring ASCII case only, byte by byte (the trail byte of a double-byte
// character is never folded). Blanks around names and values are dropped,
// one pair of surrounding double quotes is removed from a value read, a ';'
// inside a value is part of it, the first of two equal keys counts, lines
// whose first non-blank character is ';' are comments. Files are written
// with CRLF line ends and read with CRLF or LF. A file name without a folder
// lives in the Windows folder (C:\Windows). A file that starts with a UTF-16
// or UTF-8 byte-order mark is read in that encoding and written back in it.
// A file is read once while it stays as it is (reading many keys costs one
// read) and held as its text alone, its lines found by offset, so memory
// stays in proportion to the file however many lines it has; every write
// reads, changes and replaces the file whole under the machine's lock, so a
// failed write (ERROR_DISK_FULL) keeps the old file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

// The value of a key (or the default, trailing blanks removed), cut to
// nSize - 1 units and terminated; answers the units stored. A null key lists
// the section's keys, a null section lists the sections, each name
// terminated and the list ended by a second terminator; a list that does not
// fit is cut, doubly terminated, and answers nSize - 2.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);

// The leading decimal number of a key's value (an optional sign, then
// digits); the default when the key is missing or empty.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Sets a key, creating file and section as needed (a new section goes at the
// end of the file, a new key at the end of its section). A null value
// deletes the key, a null key deletes the whole section.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

namespace qx::sim {
// One write as WritePrivateProfileStringA takes it, in code page 932 bytes:
// no key deletes the section, no value deletes the key.
struct ProfileWrite {
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
};
// Makes the writes, in their order, on the file's text as it stands, each as
// WritePrivateProfileStringA edits it, and stores the result by one replace,
// all under the machine's lock: the file holds every write or none (a failed
// or killed store keeps the old file). TRUE, or FALSE with the error
// WritePrivateProfileStringA gives.
BOOL WritePrivateProfileStrings(LPCSTR lpFileName, const std::vector<ProfileWrite>& writes);
}  // namespace qx::sim

// The same on WIN.INI in the Windows folder.
DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                        DWORD nSize);
BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString);
