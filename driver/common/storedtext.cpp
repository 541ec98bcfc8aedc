/*
 * Checks a stored UTF-16 text against a STOREDTEXTRULE and turns the result into an English
 * phrase. CheckStoredText runs its tests in a fixed order: visible text, the code page 932 round
 * trip, line breaks, then byte length. It returns at the first fault with the character or byte
 * count that caused it, and StoredTextFaultText formats that result.
 */
#include "driver/common/storedtext.h"

#include <string>

#include "driver/common/textconv.h"

// The text ends at its first terminator or after `chars` characters. A rule without NameRequired
// skips the visibility test, and the byte length is only measured for text that passed every
// earlier test.
StoredTextCheck CheckStoredText(const WCHAR* text, size_t chars, const STOREDTEXTRULE& rule) {
    const std::u16string value(text, BoundedLength(text, chars));
    if (rule.NameRequired && !HasVisibleText(value.c_str())) return {STOREDTEXT_NOT_VISIBLE, 0, 0};
    const int length = static_cast<int>(value.size());
    // A negative Index means every character converts back unchanged; otherwise Lacked tells a
    // missing character apart from one that comes back as another.
    if (const CodePageMiss miss = FindCodePageMiss(value.c_str(), length); miss.Index >= 0)
        return {miss.Lacked ? STOREDTEXT_NOT_CODE_PAGE : STOREDTEXT_NOT_SAME, value[size_t(miss.Index)], 0};
    if (const size_t at = value.find_first_of(u"\r\n"); at != std::u16string::npos)
        return {STOREDTEXT_LINE_BREAK, value[at], 0};
    // Every character converts to one or two bytes.
    std::string bytes(2 * value.size() + 1, '\0');
    const auto converted = static_cast<size_t>(WideToMultiByte(value.c_str(), length, bytes.data(),
                                                               static_cast<int>(bytes.size()), 932));
    // Example: with MostBytes 20, a text that converts to 21 bytes fails with Bytes 21.
    if (converted > rule.MostBytes) return {STOREDTEXT_TOO_LONG, 0, converted};
    return {STOREDTEXT_OK, 0, converted};
}

std::string StoredTextFaultText(const StoredTextCheck& check, const STOREDTEXTRULE& rule) {
    char code[8];
    // Only STOREDTEXT_NOT_SAME uses this code. A UTF-16 unit needs at most four hex digits, so
    // "U+00E9" plus its terminator fits the eight-byte buffer.
    FormatStringA(code, sizeof code, "U+%04X", static_cast<unsigned>(check.Character));
    switch (check.Fault) {
        case STOREDTEXT_OK: return {};
        case STOREDTEXT_NOT_VISIBLE: return "must hold visible text, not only spaces";
        case STOREDTEXT_NOT_CODE_PAGE: return "holds a character code page 932 lacks";
        case STOREDTEXT_NOT_SAME: return std::string("holds a character that code page 932 gives back as another: ") + code;
        case STOREDTEXT_LINE_BREAK: return "may hold no line break";
        case STOREDTEXT_TOO_LONG:
            return "is " + std::to_string(check.Bytes) + " bytes long in code page 932; at most " +
                   std::to_string(rule.MostBytes) + " fit";
    }
    return {};
}
