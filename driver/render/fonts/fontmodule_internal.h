// Shared by the device-font module's sources: the create-font records, the
// built-in font tables and the module's memory.
#pragma once

#include <cstddef>
#include <cstring>

#include "driver/common/createfont.h"

#include "driver/render/fonts/devfont_tables.h"
#include "driver/render/fonts/fontmodule.h"

namespace qx::fonts {

// Zero-filled memory of the module (from the tracked global pool).
void* FontAlloc(size_t bytes);
void FontFree(void* block);

// Unaligned reads and writes of the packed tables.
template <class T>
inline T LoadAt(const BYTE* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
template <class T>
inline void StoreAt(BYTE* at, const T& v) {
    std::memcpy(at, &v, sizeof v);
}

// Allocates a table of `count` records and `bytes` bytes (count and size set).
FONTTABLE* NewFontTable(size_t bytes, WORD count);
// Sets the count word.
void SetFontTableCount(FONTTABLE* table, WORD count);
inline BYTE* TableBytes(FONTTABLE* t) { return reinterpret_cast<BYTE*>(t); }
inline const BYTE* TableBytes(const FONTTABLE* t) { return reinterpret_cast<const BYTE*>(t); }

// Copies at most `maxChars` characters of a name into a face-name field of
// kFaceNameChars characters; the field is always terminated.
void CopyFaceName(WCHAR* dest, const WCHAR* src, size_t srcChars);

}  // namespace qx::fonts
