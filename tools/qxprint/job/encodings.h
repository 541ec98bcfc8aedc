// Text as job files write it: hex bytes, UTF-8, and the code page 932
// bytes a printer receives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

namespace qxprint {

// Hex bytes ("1b41", "1B 41"); false for an odd digit count or a non-hex
// character.
bool ParseHex(std::string_view text, std::vector<BYTE>* out);

// UTF-8 to UTF-16; false for malformed input.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);

// Text as the code page 932 bytes a printer receives.
std::vector<BYTE> Cp932(const std::u16string& text);

}  // namespace qxprint
