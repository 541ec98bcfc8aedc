// Create-font records in a job file: "printer.data" values "CreateFont
// Data", "Barcode Truetype Font" and "Agfa TrueType Font" may be given as
// arrays of CREATEFONT objects instead of hex bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qxprint/job/jsonread.h"

namespace qxprint {

// True for the printer data values that take CREATEFONT arrays.
bool TakesCreateFonts(std::u16string_view valueName);

// The records, 3136 bytes each: "FontName", "FontKind" (0 decorated, 1
// barcode, 2 TrueType mapping), the fields of the body by name (DECOFONT
// for kinds 0 and 2, BARFONT for kind 1, its "BARCODEPARAM" as an object of
// the barcode kind's fields); every other byte zero.
// Names are only placed: CheckCreateFonts judges them.
std::vector<BYTE> ParseCreateFonts(const json& v, const std::string& path);

// Refuses the bytes of one of these values, in either form, unless they hold
// what the driver stores: the number of records its reads take, each of kind
// 0-2 whose names pass the font dialogs' rules, its own the same as its
// body's.
void CheckCreateFonts(std::u16string_view valueName, std::span<const BYTE> bytes, const std::string& path);

}  // namespace qxprint
