// The driver's built-in message texts.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

// Sent after an overlay has been registered.
inline constexpr WORD MSG_OVERLAY_SENT = 2411;

struct MESSAGEENTRY {
    WORD Id;  // 0 ends the table
    const WCHAR* Text;
};
extern const MESSAGEENTRY MessageTable[];

// Copies the text of the first row with `id` into `dest` of `destChars`
// characters, cut and always terminated; false (and an empty text) when no
// row has the id.
BOOL GetMessageText(WCHAR* dest, size_t destChars, WORD id);
