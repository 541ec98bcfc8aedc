// The named fields of the stored records that files carry field by field:
// a label (PAPERINFO) and the bodies of the create fonts (DECOFONT,
// BARFONT). The driver's settings file and qxprint's job files both read
// these tables, so a field has one name, place and kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/common/createfont.h"
#include "driver/common/devmode.h"

enum class RecordFieldKind : uint8_t {
    Short,  // a little-endian 16-bit number
    Text,   // UTF-16 characters, Chars of them, zero-filled after the text
};

struct RECORDFIELD {
    const char* Name;
    size_t Offset;
    RecordFieldKind Kind;
    size_t Chars;  // Text: characters of the field; Short: 0
};

#define QX_SHORT(type, field) RECORDFIELD{#field, offsetof(type, field), RecordFieldKind::Short, 0}
#define QX_TEXT(type, field, chars) RECORDFIELD{#field, offsetof(type, field), RecordFieldKind::Text, chars}

// Every field of a label but the reserved words, in the order of the record.
inline constexpr RECORDFIELD PaperFields[] = {
    QX_TEXT(PAPERINFO, PaperName, PAPERNAME_CHARS),
    QX_SHORT(PAPERINFO, PaperKind),
    QX_SHORT(PAPERINFO, Thickness),
    QX_SHORT(PAPERINFO, LabelWidth),
    QX_SHORT(PAPERINFO, LabelHeight),
    QX_SHORT(PAPERINFO, GapSize),
    QX_SHORT(PAPERINFO, Unit),
    QX_SHORT(PAPERINFO, PrintableLeft),
    QX_SHORT(PAPERINFO, PrintableTop),
    QX_SHORT(PAPERINFO, PrintableWidth),
    QX_SHORT(PAPERINFO, PrintableHeight),
    QX_SHORT(PAPERINFO, Yoshi),
    QX_SHORT(PAPERINFO, UserDef),
};

// Every field of a decorated font's body (a TrueType mapping uses the same
// body), in the order of the record.
inline constexpr RECORDFIELD DecoFontFields[] = {
    QX_TEXT(DECOFONT, DecoFontName, FONTNAME_CHARS),
    QX_TEXT(DECOFONT, ResiFontName, FONTNAME_CHARS),
    QX_SHORT(DECOFONT, Decorate),
    QX_SHORT(DECOFONT, Size),
    QX_SHORT(DECOFONT, SizeX),
    QX_SHORT(DECOFONT, SizeY),
    QX_SHORT(DECOFONT, ExpandX),
    QX_SHORT(DECOFONT, ExpandY),
    QX_SHORT(DECOFONT, Unit),
    QX_SHORT(DECOFONT, Pitch),
    QX_SHORT(DECOFONT, Rotate),
    QX_SHORT(DECOFONT, ColorRevolution),
    QX_SHORT(DECOFONT, Smoothing),
    QX_SHORT(DECOFONT, Bold),
    QX_SHORT(DECOFONT, OutlineStyle),
    QX_SHORT(DECOFONT, Range),
    QX_SHORT(DECOFONT, Mode),
    QX_SHORT(DECOFONT, PrintNum),
    QX_SHORT(DECOFONT, Incriment),
    QX_SHORT(DECOFONT, ActivateData),
    QX_SHORT(DECOFONT, NegativeData),
};

// The fields of a barcode font's body before its parameter record
// (BarcodeParam, whose fields are the barcode kind's: barcodeparam.h).
inline constexpr RECORDFIELD BarFontFields[] = {
    QX_TEXT(BARFONT, BarFontName, FONTNAME_CHARS),
    QX_SHORT(BARFONT, FontCategory),
    QX_SHORT(BARFONT, BarcodeKind),
    QX_SHORT(BARFONT, Range),
    QX_SHORT(BARFONT, Mode),
    QX_SHORT(BARFONT, PrintNum),
    QX_SHORT(BARFONT, Incriment),
    QX_SHORT(BARFONT, ActiveData),
    QX_SHORT(BARFONT, NegativeData),
};

#undef QX_SHORT
#undef QX_TEXT

// Bytes a field takes.
constexpr size_t RecordFieldBytes(const RECORDFIELD& field) {
    return field.Kind == RecordFieldKind::Text ? 2 * field.Chars : 2;
}

// Every field lies inside its record, and the fields follow each other.
template <size_t N>
constexpr bool FieldsInOrderWithin(const RECORDFIELD (&fields)[N], size_t recordBytes) {
    size_t end = 0;
    for (const RECORDFIELD& f : fields) {
        if (f.Offset < end) return false;
        end = f.Offset + RecordFieldBytes(f);
    }
    return end <= recordBytes;
}
static_assert(FieldsInOrderWithin(PaperFields, sizeof(PAPERINFO)));
static_assert(FieldsInOrderWithin(DecoFontFields, sizeof(DECOFONT)));
static_assert(FieldsInOrderWithin(BarFontFields, offsetof(BARFONT, BarcodeParam)));
