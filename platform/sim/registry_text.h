// Text helpers of the registry: case folding for name matching and UTF-8
// for the stored file.
#pragma once

#include <string>
#include <string_view>

namespace qx::sim {

// Folds ASCII letters to lower case; other characters are kept.
std::u16string Fold(std::u16string_view text);
// Whether the two are equal once folded.
bool SameFolded(std::u16string_view a, std::u16string_view b);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

}  // namespace qx::sim
