// Numbers as the dialogs show and read them: fixed-point text, unit
// conversion, code page 932 conversions and text tests.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/common/textconv.h"
#include "driver/common/units.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/codepage.h"
#include "platform/core/format.h"

namespace {

constexpr int kFormatLimit = 1024;  // what one wvsprintf call ever produces

// Clamps a 64-bit result to the LONG range instead of wrapping.
LONG Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Converts a non-negative magnitude between two units of length.
int64_t ConvertMagnitude(int64_t v, int from, int to, int64_t dpi) {
    if (from == UNIT_MM && to == UNIT_INCH) return TenthMmToThousandthInch(v);
    if (from == UNIT_MM && to == UNIT_DOT) return TenthMmToDots(v, dpi);
    if (from == UNIT_INCH && to == UNIT_MM) return ThousandthInchToTenthMm(v);
    if (from == UNIT_INCH && to == UNIT_DOT) return ThousandthInchToDots(v, dpi);
    if (from == UNIT_DOT && to == UNIT_MM) return DotsToTenthMm(v, dpi);
    if (from == UNIT_DOT && to == UNIT_INCH) return DotsToThousandthInch(v, dpi);
    return v;
}

bool IsLengthUnit(int unit) { return unit == UNIT_MM || unit == UNIT_INCH || unit == UNIT_DOT; }

// True when the pair converts (both are units of length and they differ).
bool Converts(int from, int to, int dpi) {
    if (!IsLengthUnit(from) || !IsLengthUnit(to) || from == to) return false;
    // A conversion that divides by the density needs one.
    return !((from == UNIT_DOT || to == UNIT_DOT) && dpi <= 0);
}

// Converts by magnitude and restores the sign, so -100 converts as 100 and is then negated.
int64_t ConvertSigned(int64_t value, int from, int to, int dpi) {
    int64_t magnitude = value < 0 ? -value : value;
    int64_t converted = ConvertMagnitude(magnitude, from, to, dpi);
    return value < 0 ? -converted : converted;
}

// Fixed-point text of `value` with `decimals` digits behind the point
// (118.0 for 1180 with one decimal). `buffer` holds FIXED_TEXT_CHARS.
WCHAR* FormatFixedPoint(LONG value, WCHAR* buffer, int decimals) {
    if (buffer == nullptr) return buffer;
    // Decimals are clamped to 0..5, the range PowerOfTen covers.
    if (decimals < 0) decimals = 0;
    if (decimals > 5) decimals = 5;
    bool negative = value < 0;
    // Negated as unsigned so that INT32_MIN has a magnitude, 2147483648.
    uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits behind four zeros, so that there is always a digit before the point.
    char digits[24];
    int len = std::snprintf(digits, sizeof digits, "0000%u", magnitude);
    std::string text(digits, static_cast<size_t>(len));
    if (decimals > 0) text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
    size_t pointAt = decimals > 0 ? text.size() - static_cast<size_t>(decimals) - 1 : text.size();
    size_t first = text.find_first_not_of('0');
    // For 1180 with one decimal, "00001180" becomes "0000118.0", and the first non-zero at 4
    // leaves "118.0". For 5 it is "0000.5"; the cut stops one before the point, leaving "0.5". For
    // 0 with no decimals, the last zero is kept, giving "0".
    if (first == std::string::npos || first >= pointAt) first = pointAt - 1;  // keep one '0' before the point
    text.erase(0, first);
    if (negative) text.insert(text.begin(), '-');
    size_t n = text.size() < FIXED_TEXT_CHARS - 1 ? text.size() : FIXED_TEXT_CHARS - 1;
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
    buffer[n] = 0;
    return buffer;
}

}  // namespace

// Formats through VFormatW and copies at most chars - 1 characters, never more than kFormatLimit -
// 1. A null buffer or zero chars leaves buffer untouched and gives 0; a null format gives an empty
// string.
int FormatTextW(WCHAR* buffer, size_t chars, const WCHAR* format, ...) {
    if (buffer == nullptr || chars == 0) return 0;
    buffer[0] = 0;
    if (format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    std::u16string text = qx::core::VFormatW(format, args);
    va_end(args);
    size_t room = chars - 1;
    if (room > kFormatLimit - 1) room = kFormatLimit - 1;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

LONG PowerOfTen(int n) {
    static constexpr LONG kPowers[] = {1, 10, 100, 1000, 10000, 100000};
    return n >= 0 && n <= 5 ? kPowers[n] : 0;
}

WCHAR* FormatUnitValue(SHORT value, WCHAR* buffer, int unit) { return FormatUnitLong(value, buffer, unit); }

WCHAR* FormatUnitLong(LONG value, WCHAR* buffer, int unit) {
    if (unit == UNIT_MM || unit == UNIT_INCH) return FormatFixedPoint(value, buffer, UnitDecimals(unit));
    FormatTextW(buffer, FIXED_TEXT_CHARS, u"%ld", value);
    return buffer;
}

LONG ParseDecimalW(const WCHAR* text) {
    if (text == nullptr) return 0;
    while (IsBlank(*text)) ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    int64_t v = 0;
    for (; IsDigit(*text); ++text) {
        v = v * 10 + (*text - u'0');
        // The accumulator stops at INT32_MAX + 1, so "-2147483648" gives INT32_MIN and long digit
        // runs cannot overflow; Saturate turns a positive 2147483648 into INT32_MAX.
        if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;  // stays saturated
    }
    return Saturate(negative ? -v : v);
}

LONG ParseFixedPoint(const WCHAR* text, int decimals) {
    if (text == nullptr) return 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 5) decimals = 5;
    while (IsBlank(*text)) ++text;
    // A leading minus is removed here and applied to the final result, so the fraction is added to
    // a positive integer part: "-1.5" with one decimal gives 10 + 5, then -15.
    bool negative = false;
    if (*text == u'-') {
        negative = true;
        ++text;
    }
    // The number: an optional sign for the integer part, then digits and points.
    std::u16string number;
    const WCHAR* p = text;
    if (*p == u'+' || *p == u'-') number.push_back(*p++);
    while (IsDigit(*p) || *p == u'.') number.push_back(*p++);
    if (number.empty()) return 0;

    // ParseDecimalW stops at the point, so ".5" gives an integer part of 0.
    int64_t scale = PowerOfTen(decimals);
    int64_t result = int64_t{ParseDecimalW(number.c_str())} * scale;
    size_t point = number.find(u'.');
    if (point != std::u16string::npos) {
        int64_t fraction = 0;
        size_t i = point + 1;
        // Exactly decimals fraction digits are taken, padded with zeros and stopping at any
        // non-digit: "1.5" with three decimals gives 1000 + 500, and "118.05" with one gives 1180.
        for (int d = 0; d < decimals; ++d) {
            int digit = i < number.size() && IsDigit(number[i]) ? number[i++] - u'0' : 0;
            fraction = fraction * 10 + digit;
        }
        result += result < 0 ? -fraction : fraction;
    }
    return Saturate(negative ? -result : result);
}

// 0 for a null table or a negative row.
SHORT GetOptionValue(const OPTIONENTRY* table, int row) {
    if (table == nullptr || row < 0) return 0;
    return table[row].Value;
}

// Non-length units, equal units, and dot conversions without a positive dpi return value
// unchanged.
SHORT ConvertUnitValue(SHORT value, int from, int to, int dpi) {
    if (!Converts(from, to, dpi)) return value;
    return static_cast<SHORT>(static_cast<int32_t>(ConvertSigned(value, from, to, dpi)));
}

LONG ConvertUnitValueLong(LONG value, int from, int to, int dpi) {
    if (!Converts(from, to, dpi)) return value;
    return static_cast<SHORT>(static_cast<uint16_t>(static_cast<uint64_t>(ConvertSigned(value, from, to, dpi))));
}

// A null text zero-fills output and gives 0; otherwise WideToMultiByte converts with code page
// 932.
int WideToCodePage(const WCHAR* text, int chars, char* output, int outputBytes) {
    if (output == nullptr || outputBytes <= 0) return 0;
    if (text == nullptr) {
        std::memset(output, 0, static_cast<size_t>(outputBytes));
        return 0;
    }
    return WideToMultiByte(text, chars, output, outputBytes, 932);
}

// outputBytes counts bytes, so capacity is in WCHARs: 10 bytes give 5, of which at most 4 are
// written before the terminator.
int CodePageToWide(const char* text, int bytes, WCHAR* output, int outputBytes) {
    if (output == nullptr || outputBytes < static_cast<int>(sizeof(WCHAR))) return 0;
    int capacity = outputBytes / static_cast<int>(sizeof(WCHAR));
    std::memset(output, 0, static_cast<size_t>(capacity) * sizeof(WCHAR));
    if (text == nullptr) return 0;
    // One character at a time, so that a text too long is cut between characters.
    int written = 0;
    for (int i = 0; i < bytes && text[i] != 0 && written < capacity - 1;) {
        // A lead byte takes two bytes only if its trail byte lies within bytes and is not the
        // terminator; otherwise it is converted alone.
        int width = qx::core::IsLeadByte932(static_cast<BYTE>(text[i])) && i + 1 < bytes && text[i + 1] != 0 ? 2 : 1;
        WCHAR unit[2] = {};
        int n = MultiByteToWideChar(932, 0, text + i, width, unit, 2);
        // Stops at a failed conversion, or at the first character that would leave no room for the
        // terminator.
        if (n <= 0) break;
        if (written + n > capacity - 1) break;
        for (int k = 0; k < n; ++k) output[written++] = unit[k];
        i += width;
    }
    output[capacity - 1] = 0;
    return written;
}

// Adds one half and truncates toward zero: 2.5 gives 3, while -2.7 gives -2.
LONG RoundToInt(float x) { return static_cast<LONG>(x + 0.5f); }
