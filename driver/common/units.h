// Lengths in the three units a label is measured in: tenths of a millimetre
// (UNIT_MM), thousandths of an inch (UNIT_INCH) and dots of a head density
// given in dots per inch (UNIT_DOT). An inch is 254 tenths of a millimetre.
// Each conversion keeps its own rounding: the ones that round say so, the
// others truncate toward zero as plain integer division does. Arguments are
// widened to 64 bits; callers narrow the result to their field.
#pragma once

#include <cstdint>

inline constexpr int64_t TENTH_MM_PER_INCH = 254;
inline constexpr int64_t THOUSANDTHS_PER_INCH = 1000;

// 0.1 mm to 0.001 inch, rounded to the nearest.
constexpr int64_t TenthMmToThousandthInch(int64_t v) {
    return (v * THOUSANDTHS_PER_INCH + TENTH_MM_PER_INCH / 2) / TENTH_MM_PER_INCH;
}

// 0.001 inch to 0.1 mm, rounded to the nearest.
constexpr int64_t ThousandthInchToTenthMm(int64_t v) {
    return (v * TENTH_MM_PER_INCH + THOUSANDTHS_PER_INCH / 2) / THOUSANDTHS_PER_INCH;
}

// 0.1 mm to dots, truncated: never a dot more than the length holds.
constexpr int64_t TenthMmToDots(int64_t v, int64_t dpi) { return v * dpi / TENTH_MM_PER_INCH; }

// 0.1 mm to dots, rounded to the nearest.
constexpr int64_t TenthMmToDotsRounded(int64_t v, int64_t dpi) {
    return (v * dpi + TENTH_MM_PER_INCH / 2) / TENTH_MM_PER_INCH;
}

// Dots to 0.1 mm, rounded to the nearest (dpi above 0).
constexpr int64_t DotsToTenthMm(int64_t v, int64_t dpi) { return (v * TENTH_MM_PER_INCH + dpi / 2) / dpi; }

// 0.001 inch to dots, rounded to the nearest.
constexpr int64_t ThousandthInchToDots(int64_t v, int64_t dpi) {
    return (v * dpi + THOUSANDTHS_PER_INCH / 2) / THOUSANDTHS_PER_INCH;
}

// Dots to 0.001 inch, rounded to the nearest (dpi above 0).
constexpr int64_t DotsToThousandthInch(int64_t v, int64_t dpi) {
    return (v * THOUSANDTHS_PER_INCH + dpi / 2) / dpi;
}

// Dots of one density to dots of another, rounded to the nearest (`fromDpi`
// above 0): the count itself when the densities are the same.
constexpr int64_t DotsToDots(int64_t v, int64_t fromDpi, int64_t toDpi) {
    return (v * toDpi + fromDpi / 2) / fromDpi;
}
