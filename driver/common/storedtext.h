// The one rule of every text the driver stores as a name or a comment
// (create-font and TrueType names, paper names, overlay comments): whoever
// takes it (a dialog, a job file, a setup, a settings-file load) holds it to
// this rule, so what is stored comes back the same from every file the
// driver writes it in.
#pragma once

#include <cstddef>
#include <string>

#include "driver/common/devmode.h"
#include "platform/core/wintypes.h"

// What a kind of stored text must be.
struct STOREDTEXTRULE {
    bool NameRequired;  // visible text (not empty, not spaces only)
    size_t MostBytes;   // its longest form in code page 932
};
// A create-font or TrueType name: shorter than 32 bytes.
inline constexpr STOREDTEXTRULE FONTNAME_TEXT{true, 31};
// A paper's name: up to 63 bytes. The dialog asks for visible text on its
// own, with its own message, after its other checks.
inline constexpr STOREDTEXTRULE PAPERNAME_TEXT{false, PAPERNAME_BYTES};
// An overlay comment: up to 16 bytes, and may be empty.
inline constexpr STOREDTEXTRULE COMMENT_TEXT{false, SAVECOMMENT_BYTES};

// What keeps a text from being stored, in the order they are looked for.
enum STOREDTEXTFAULT : int {
    STOREDTEXT_OK = 0,
    STOREDTEXT_NOT_VISIBLE,    // a name that is empty or spaces only
    STOREDTEXT_NOT_CODE_PAGE,  // a character code page 932 lacks
    STOREDTEXT_NOT_SAME,       // a character code page 932 gives back as another
    STOREDTEXT_LINE_BREAK,     // a CR or LF: a settings file's line ends there
    STOREDTEXT_TOO_LONG,       // longer in code page 932 than the rule allows
};

struct StoredTextCheck {
    STOREDTEXTFAULT Fault;
    WCHAR Character;  // the character at fault (code page faults)
    size_t Bytes;     // the text's length in code page 932 (STOREDTEXT_TOO_LONG)
};

// The first fault of the first `chars` characters of `text` (up to its end).
StoredTextCheck CheckStoredText(const WCHAR* text, size_t chars, const STOREDTEXTRULE& rule);

// The fault as the job file and a settings-file load say it after the
// field's name, e.g. "holds a character that code page 932 gives back as
// another: U+301C". Empty for STOREDTEXT_OK.
std::string StoredTextFaultText(const StoredTextCheck& check, const STOREDTEXTRULE& rule);
