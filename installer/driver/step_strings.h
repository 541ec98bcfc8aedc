// The strings of the install and uninstall steps: the Japanese table, and
// the ids the English table holds in its own words.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/wintypes.h"

namespace qx::installer {
using StringTable = std::vector<std::pair<UINT, std::u16string>>;
StringTable StepStringsJapanese();
StringTable StepStringsEnglish();
}  // namespace qx::installer
