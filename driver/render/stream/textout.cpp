// The text items of a page as printer commands.
#include "driver/render/stream/textout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/common/barcodeparam.h"
#include "driver/common/textconv.h"
#include "driver/render/device/pdev.h"
#include "driver/render/fonts/devfont_tables.h"
#include "driver/render/fonts/textcapture.h"
#include "driver/render/stream/barcode.h"
#include "driver/render/stream/output.h"
#include "driver/render/stream/textcmd.h"
#include "platform/core/wingdi.h"

namespace {

// Defined further down, beside their kin.
void AdvanceByCharWidth(const FONTMODULE* module, WORD fontId, LONG* x, LONG* y, int direction, int pitchMode,
                        LONG cellWidth, WORD code);
// These forward declarations let the segment writer call these functions before their definitions.
BOOL IsCharInFont(const FONTMODULE* module, WORD fontId, const BYTE* bytes);
LONG GetCharWidthDots(const FONTMODULE* module, LONG cellWidth, WORD fontId, WORD code);

// Code 31 never counts as present in a font and is measured at the font's maximum width.
constexpr WORD kFillCode = 31;
constexpr WORD kSpace = 32;
// File names of control fonts are cut to this many bytes before they go into the file packet.
constexpr DWORD kFileNameBytesMax = 510;

bool IsResident(WORD kind) { return (kind & FONTKIND_RESIDENT) != 0; }
bool IsDownload(WORD kind) { return (kind & FONTKIND_DOWNLOAD) != 0; }
bool IsSidewaysDownload(WORD kind) {
    const WORD both = FONTKIND_DOWNLOAD | FONTKIND_DLWORD72_NONZERO;
    // Both bits must be set; a download font with only one of them is not treated as sideways.
    return (kind & both) == both;
}
// Codes beginning with "k" or "y" stand on their side.
bool IsSidewaysCode(const char* code) { return code[0] == 'k' || code[0] == 'y'; }

struct FONTINFO_ {
    DEVFONTENTRY Entry;
    FONTATTR Attr;
    bool ShiftJis;
};

bool LoadFont(const FONTMODULE* module, WORD id, FONTINFO_* font) {
    if (!GetFontEntry(module, &font->Entry, id) || !GetFontAttr(module, &font->Attr, id)) return false;
    // Only Shift-JIS fonts have their text split into double-byte characters.
    font->ShiftJis = font->Attr.CharSet == SHIFTJIS_CHARSET;
    return true;
}

// The byte length of the character at byte i, and its code.
int CharAt(const TEXTITEM& item, int i, bool shiftJis, WORD* code) {
    // A lead byte counts as double only if its trail byte lies inside ByteCount, so a lead byte in
    // the last position is taken alone. The lead byte becomes the low byte of the code and the
    // trail byte the high byte.
    if (shiftJis && IsDbcsLeadByte(item.Text[i]) && i + 1 < item.ByteCount) {
        *code = static_cast<WORD>(item.Text[i] | (item.Text[i + 1] << 8));
        return 2;
    }
    *code = item.Text[i];
    return 1;
}

void WriteSelect(PDEV* pdev, const char* code, int digit, int bold, const TEXTITEM& item, int ex, int ey,
                 const BYTE* text, DWORD length) {
    FONTSELECT select{code, digit, bold, item.Simulation, item.CharHeight, ex, ey};
    WriteFontSelect(pdev, select, text, length);
}

// The decorated or numbered fonts: the whole text as one command.
void WriteWholeText(PDEV* pdev, const TEXTITEM& item, const FONTINFO_& font, const DECOMETRICS& d, int angle,
                    int digit, int bold, int ex, int ey, LONG cellW, LONG cellH) {
    FONTMODULE* module = &pdev->FontModule;
    const WORD kind = font.Entry.Kind;
    const char* code = font.Entry.HorzCode;
    const bool sideways = IsSidewaysCode(code);
    // Resident and download fonts add two dots of spacing per expansion unit along the text,
    // matching the pitch 2 written below.
    const bool expanding = (kind & (FONTKIND_RESIDENT | FONTKIND_DOWNLOAD)) != 0;
    // Sideways codes expand along the text by ey and others by ex, so ey 3 makes e equal 6.
    const LONG e = expanding ? 2 * (sideways ? ey : ex) : 0;
    const int p = expanding ? 2 : 0;
    std::vector<BYTE> text;
    LONG length = 0;
    // The loop builds both the bytes to send and, in length, the dot length of the reverse area.
    for (int i = 0; i < item.ByteCount;) {
        WORD c = 0;
        const int n = CharAt(item, i, font.ShiftJis, &c);
        const bool inFont = IsCharInFont(module, item.FontId, item.Text + i) != 0;
        if (n == 2) {
            if (inFont) {
                text.insert(text.end(), item.Text + i, item.Text + i + 2);
                length += GetCharWidthDots(module, cellW, item.FontId, c) + e;
            } else {
                // A double-byte character missing from the font is sent as two spaces and measured
                // as two space widths.
                text.insert(text.end(), {' ', ' '});
                length += 2 * (GetCharWidthDots(module, cellW, item.FontId, kSpace) + e);
            }
        } else {
            // A missing single-byte character is sent as a space. Sideways codes count every
            // single-byte width twice.
            if (!inFont) c = kSpace;
            text.push_back(static_cast<BYTE>(c));
            length += (GetCharWidthDots(module, cellW, item.FontId, c) + e) * (sideways ? 2 : 1);
        }
        i += n;
    }
    // Sideways codes are placed a quarter turn back with rotate set, so WriteItemPosition turns
    // them forward again and steps back one cell height.
    WriteItemPosition(pdev, item.FirstX, item.FirstY, sideways ? (angle + 2700) % 3600 : angle, cellW, cellH,
                      sideways ? 1 : 0, kind, 0);
    WritePitchCommand(pdev, p);
    WriteSelect(pdev, code, digit, bold, item, ex, ey, text.data(), static_cast<DWORD>(text.size()));
    // Without colour revolution, nothing follows the text.
    if (d.ColorRevolution == 0) return;
    // The reverse area over the text.
    LONG x = item.FirstX, y = item.FirstY;
    int reverseAngle = angle;
    if (sideways) {
        reverseAngle = (angle + 2700) % 3600;
        // For a sideways code, the reverse area starts one cell height to the side, in the
        // direction set by the turned angle; off-axis angles keep the start.
        switch (reverseAngle) {
        case 0: y -= cellH; break;
        case 900: x -= cellH; break;
        case 1800: y += cellH; break;
        case 2700: x += cellH; break;
        default: break;
        }
    }
    // With kind bit 0x2 and outline style 8 or 9, the area grows by 26.8% of the cell height,
    // rounded up: cellH 100 adds 27.
    if ((kind & 0x2) && (d.OutlineStyle == 8 || d.OutlineStyle == 9)) length += (cellH * 268 + 999) / 1000;
    // Rotate is 0 here, so the reverse area is not turned a second time.
    WriteItemPosition(pdev, x, y, reverseAngle, cellW, cellH, 0, kind, 0);
    WriteCmdParen(pdev, static_cast<int>(length), static_cast<int>(cellH));
}

// Every other font: runs of characters with one font code and even spacing.
void WriteSegments(PDEV* pdev, TEXTITEM& item, const FONTINFO_& font, int angle, int ex, int ey, LONG cellW,
                   LONG cellH) {
    FONTMODULE* module = &pdev->FontModule;
    const WORD kind = font.Entry.Kind;
    const bool download = IsDownload(kind);
    const bool sidewaysDownload = IsSidewaysDownload(kind);
    // A segment gathers consecutive characters that share one position command and one pitch
    // command.
    struct SEGMENT {
        std::vector<BYTE> bytes;
        int chars = 0;
        int v = 0;
        LONG gap = 0;
        bool lastDouble = false;
        bool classChange = false;
        WORD lastCode = 0;
        int at = 0;          // byte of its first character
        LONG x = 0, y = 0;
    } seg;
    seg.x = item.FirstX;
    seg.y = item.FirstY;
    // Each segment start is recomputed from the item's first position plus passed, so earlier
    // segments cannot shift later ones.
    LONG passed = 0;    // advances of the bytes passed so far
    // Download fonts: the item's pitch (fixed once the first segment is
    // written), the pitches inserted after double-byte characters, and the
    // byte whose advance the next double-byte character steps back by.
    LONG pitch = 0;
    int inserted = 0;
    int remembered = 0;
    const bool verticalOnly = (kind & FONTKIND_DLWORD72_ZERO) != 0;
    // flush writes the pending segment, if there is one, and always moves seg.x and seg.y to the
    // first position plus passed.
    auto flush = [&]() {
        bool justInserted = false;
        if (seg.chars > 0) {
            int segAngle = angle;
            // Download fonts use the item's direction instead of the angle; a sideways download
            // ending in a double-byte character turns a further quarter.
            if (sidewaysDownload && seg.lastDouble) segAngle = (item.Direction + 900) % 3600;
            else if (download) segAngle = item.Direction;
            LONG x = seg.x, y = seg.y;
            if (download) {
                const bool first = seg.at == 0;
                // A segment is marked in two cases. One is the first segment ending double-byte,
                // which for vertical-only fonts also needs a vertical face. The other is a
                // sideways-download segment that starts at a change between single and double
                // byte.
                const bool marked = (first && seg.lastDouble && (!verticalOnly || item.VerticalFace)) ||
                                    (sidewaysDownload && seg.classChange);
                const int after = seg.at + 1;
                if (marked && seg.lastDouble) {
                    // If the advance after the segment's first byte is empty, it receives the
                    // item's pitch and the start steps back by it. Otherwise the start steps back
                    // by that advance in the first segment, or by the pitch in later ones.
                    if (item.Advances[after] == 0) {
                        item.Advances[after] = static_cast<SHORT>(pitch);
                        ++inserted;
                        justInserted = true;
                        x -= pitch;
                    } else {
                        x -= first ? item.Advances[after] : pitch;
                    }
                    // This index is kept so later unmarked double-byte segments of a sideways
                    // download step back by the same advance.
                    remembered = after;
                } else if (sidewaysDownload && seg.lastDouble) {
                    x -= item.Advances[remembered];
                }
            }
            // Sideways downloads also step back by the last character's second width; for
            // double-byte codes AdvanceByCharWidth does nothing.
            if (sidewaysDownload)
                AdvanceByCharWidth(module, item.FontId, &x, &y, item.Direction, PITCH_PROPORTIONAL, cellW,
                                   seg.lastCode);
            WriteItemPosition(pdev, x, y, segAngle, cellW, cellH, seg.v, kind, seg.lastDouble ? 1 : 0);
            // Negative gaps are written as 0. Download fonts always get pitch 0, and resident
            // fonts with ex above 0 get the gap divided by ex: gap 6 at ex 3 writes 2.
            const LONG gap = std::max<LONG>(seg.gap, 0);
            WritePitchCommand(pdev, static_cast<int>(download ? 0 : IsResident(kind) && ex > 0 ? gap / ex : gap));
            WriteSelect(pdev, seg.v ? font.Entry.VertCode : font.Entry.HorzCode, 0, 0, item, ex, ey,
                        seg.bytes.data(), static_cast<DWORD>(seg.bytes.size()));
            // The pitch is set from the first segment only. It is that segment's first advance
            // when it ends double-byte, otherwise twice that advance less one (12 gives 23).
            if (download && seg.at == 0) pitch = seg.lastDouble ? item.Advances[0] : 2 * item.Advances[0] - 1;
        }
        seg.bytes.clear();
        seg.chars = 0;
        // Inserted pitches do not move the text on, but the one just
        // inserted does.
        LONG x = item.FirstX, y = item.FirstY;
        // The next segment starts after passed, plus the pitch just inserted; that pitch is never
        // added to passed itself.
        AdvancePosition(&x, &y, passed + (justInserted ? pitch : 0), item.Direction);
        seg.x = x;
        seg.y = y;
    };
    bool previousDouble = false;
    LONG previousGap = 0;
    for (int i = 0; i < item.ByteCount;) {
        WORD c = 0;
        const int n = CharAt(item, i, font.ShiftJis, &c);
        const bool doubleByte = n == 2;
        // Sideways downloads are always vertical. Other fonts are vertical only for double-byte
        // characters of a double-byte font with a vertical face. A change of v closes the open
        // segment first.
        const int v = (item.VerticalFace && font.Attr.DoubleByte && doubleByte) || sidewaysDownload ? 1 : 0;
        if (seg.chars > 0 && v != seg.v) flush();
        // Advances are stored per byte, so a double-byte character's advance is the sum of both of
        // its entries.
        const LONG advance = item.Advances[i] + (doubleByte ? item.Advances[i + 1] : 0);
        const bool inFont = IsCharInFont(module, item.FontId, item.Text + i) != 0;
        const LONG width = GetCharWidthDots(module, cellW, item.FontId, c);
        // g is the space the character needs beyond its own width; characters with equal g can
        // share one pitch command.
        const LONG g = advance - width;
        const bool classChange = sidewaysDownload && i > 0 && doubleByte != previousDouble;
        i += n;
        // The first flush writes what came before. The second flush has no characters and only
        // moves the next start past the skipped advance, so that space stays empty.
        if (!inFont) {
            // Left out; its space stays empty as the positions follow the advances.
            flush();
            passed += advance;
            flush();
            continue;
        }
        // The first character of a segment fixes the segment's orientation, gap, starting byte and
        // class-change mark.
        if (seg.chars == 0) {
            seg.v = v;
            seg.gap = g;
            seg.at = i - n;
            seg.classChange = classChange;
        }
        if (download) {
            // Download text is sent as the character's 16-bit value from Chars, low byte first,
            // not as the source bytes.
            seg.bytes.push_back(static_cast<BYTE>(item.Chars[i - n]));
            seg.bytes.push_back(static_cast<BYTE>(item.Chars[i - n] >> 8));
        } else {
            seg.bytes.insert(seg.bytes.end(), item.Text + i - n, item.Text + i);
        }
        ++seg.chars;
        seg.lastDouble = doubleByte;
        seg.lastCode = c;
        passed += advance;
        // The check runs after the character joins, so a character whose gap differs closes the
        // segment it is in. Segments also close at a gap above 99 or below 0, at the end of the
        // text, after every download character, when angle and direction differ, and at a class
        // change.
        const bool ends = g > 99 || i >= item.ByteCount || (seg.chars > 1 && g != previousGap) || g < 0 ||
                          download || item.Angle != item.Direction || classChange;
        previousGap = g;
        previousDouble = doubleByte;
        if (ends) flush();
    }
    // This writes whatever is still pending; with nothing pending it only recomputes the position.
    flush();
}

LONG GetCharWidthDots(const FONTMODULE* module, LONG cellWidth, WORD fontId, WORD code) {
    FONTATTR attr{};
    // Without readable attributes or an average width, the cell width stands for every character.
    if (!GetFontAttr(module, &attr, fontId) || attr.AvgWidth == 0) return cellWidth;
    const LONG avg = attr.AvgWidth;
    // Font units are scaled to dots and rounded up: width 7 at average 12 and cell 24 gives (168 +
    // 11) / 12 = 14.
    auto scale = [&](LONG w) { return (w * cellWidth + avg - 1) / avg; };
    const bool doubleByte = code > 0xFF;
    if (attr.Pitch != PITCH_PROPORTIONAL) {
        // In non-proportional fonts, fill codes and double-byte characters measure the maximum
        // width, and all others the cell width.
        if (code == kFillCode || doubleByte) return scale(attr.MaxWidth);
        return cellWidth;
    }
    if (code == kFillCode) return scale(attr.MaxWidth);
    if (!doubleByte) {
        WIDTHTABLE widths{};
        if (!GetFontWidths(module, &widths, fontId)) return cellWidth;
        // A zero entry in the width table falls back to the width of the space.
        const WORD w = widths.Widths[code] != 0 ? widths.Widths[code] : widths.Widths[kSpace];
        return scale(w);
    }
    DEVFONTENTRY entry{};
    if (GetFontEntry(module, &entry, fontId)) {
        FONTCODEENTRY e{};
        // Double-byte widths come from the code table; a missing code or a zero scaled width falls
        // back to the maximum width.
        for (DWORD n = 0; n < entry.CodeCount && GetFontCodeEntry(module, &e, fontId, n); ++n)
            if (e.Code == code) {
                const LONG w = scale(e.Width);
                if (w != 0) return w;
                break;
            }
    }
    return scale(attr.MaxWidth);
}

BOOL IsCharInFont(const FONTMODULE* module, WORD fontId, const BYTE* bytes) {
    if (bytes[0] == kFillCode) return FALSE;
    FONTATTR attr{};
    DEVFONTENTRY entry{};
    // A font whose entry or attributes cannot be read treats every character except the fill code
    // as present, and so does a font without a code map.
    if (!GetFontAttr(module, &attr, fontId) || !GetFontEntry(module, &entry, fontId)) return TRUE;
    const bool doubleByte = attr.CharSet == SHIFTJIS_CHARSET && IsDbcsLeadByte(bytes[0]);
    // Double-byte characters are absent from fonts that lack double-byte support.
    if (doubleByte && attr.DoubleByte == 0) return FALSE;
    if (entry.CodeCount == 0 || entry.CodeMapOffset == 0) return TRUE;
    const WORD code = doubleByte ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : bytes[0];
    FONTCODEENTRY e{};
    for (DWORD n = 0; n < entry.CodeCount && GetFontCodeEntry(module, &e, fontId, n); ++n)
        if (e.Code == code) return TRUE;
    return FALSE;
}

void AdvanceByCharWidth(const FONTMODULE* module, WORD fontId, LONG* x, LONG* y, int direction, int pitchMode,
                        LONG cellWidth, WORD code) {
    // Only single-byte characters of proportional fonts move. The position steps back by the
    // code's second width, scaled and rounded up as in GetCharWidthDots.
    if (pitchMode != PITCH_PROPORTIONAL || code > 0xFF) return;
    DEVFONTENTRY entry{};
    FONTATTR attr{};
    if (!GetFontEntry(module, &entry, fontId) || !GetFontAttr(module, &attr, fontId) || attr.AvgWidth == 0) return;
    FONTCODEENTRY e{};
    for (DWORD n = 0; n < entry.CodeCount && GetFontCodeEntry(module, &e, fontId, n); ++n)
        if (e.Code == code) {
            AdvancePosition(x, y, -((LONG{e.Second} * cellWidth + attr.AvgWidth - 1) / attr.AvgWidth), direction);
            return;
        }
}

}  // namespace

void WriteDeviceText(PDEV* pdev, TEXTITEM* item) {
    FONTINFO_ font{};
    // A font that cannot be loaded writes nothing.
    if (!LoadFont(&pdev->FontModule, item->FontId, &font)) return;
    const WORD kind = font.Entry.Kind;
    const FONTATTR& a = font.Attr;
    DECOMETRICS d{};
    const bool decorated = (kind & FONTKIND_DECORATED) != 0;
    if (decorated) GetFontMetrics(&pdev->FontModule, &d, item->FontId);
    // Decorated fonts take rotation and pitch from their metrics, with the rotation multiplied by
    // 10 to give tenths of a degree; download fonts are always fixed pitch.
    const int angle = decorated ? d.Rotate * 10 : item->Angle;
    const int pitchMode = decorated ? d.Pitch : IsDownload(kind) ? PITCH_FIXED : a.Pitch;

    int ex = 0, ey = 0;
    LONG cellW = 0, cellH = 0;
    if (kind & (FONTKIND_RESIDENT | FONTKIND_DOWNLOAD)) {
        // Whole multiples of the font's cell, 1 to 12.
        ex = decorated ? d.ExpandX : (a.AvgWidth ? item->CharWidth / a.AvgWidth : 1);
        ey = decorated ? d.ExpandY : (a.Height ? item->CharHeight / a.Height : 1);
        ex = std::clamp(ex, 1, 12);
        ey = std::clamp(ey, 1, 12);
        const bool sideways = IsSidewaysCode(font.Entry.HorzCode);
        // Sideways codes swap the factors, so the cell width follows ey and the cell height
        // follows ex.
        cellW = LONG{a.AvgWidth} * (sideways ? ey : ex);
        cellH = LONG{a.Height} * (sideways ? ex : ey);
    } else if (kind & 0x2) {
        // For kind bit 0x2, the sizes are clamped to 27-550 wide and 50-999 high before the
        // outline command scales them.
        cellW = std::clamp<LONG>(decorated ? d.SizeX : item->CharWidth, 27, 550);
        cellH = std::clamp<LONG>(decorated ? d.SizeY : item->CharHeight, 50, 999);
    } else if (kind & FONTKIND_OUTLINE) {
        cellW = item->CharWidth;
        cellH = item->CharHeight;
    } else {
        // Any other kind writes nothing at all.
        return;
    }
    if (kind & (FONTKIND_RESIDENT | FONTKIND_DOWNLOAD)) {
        WriteExpansionCommand(pdev, ex, ey);
        WriteCmdPSPR(pdev, pitchMode);
    } else if (kind & 0x2) {
        // For fonts that are not decorated, d is all zero, so style 0 is passed.
        WriteOutlineFontCommand(pdev, pitchMode, static_cast<int>(cellW), static_cast<int>(cellH), d.OutlineStyle);
    }
    if (kind & FONTKIND_NUMBERING) {
        NUMBERINGPARAM numbering{};
        // The numbering command precedes the position and the text; it is skipped when the extra
        // record cannot be read.
        if (GetFontExtra(&pdev->FontModule, &numbering, item->FontId)) WriteSequenceCommand(pdev, numbering);
    }
    // Decorated and numbered fonts are written as a whole. For a numbered font without decoration,
    // d is zero, so there is no smoothing, bold or reverse area.
    if (kind & (FONTKIND_DECORATED | FONTKIND_NUMBERING))
        WriteWholeText(pdev, *item, font, d, angle, d.Smoothing, d.Bold, ex, ey, cellW, cellH);
    else
        WriteSegments(pdev, *item, font, angle, ex, ey, cellW, cellH);
}

namespace {

void WriteBarcodeFontText(PDEV* pdev, const TEXTITEM* item) {
    DEVFONTENTRY entry{};
    if (!GetFontEntry(&pdev->FontModule, &entry, item->FontId) || item->ByteCount == 0) return;
    // Only data and file kinds carry barcode text; empty items and bodies that cannot be read
    // write nothing.
    if (!(entry.Kind & (FONTKIND_DATA | FONTKIND_FILE))) return;
    BYTE body[kCreateFontBodyBytes];
    if (!GetCreateFontBody(&pdev->FontModule, body, item->FontId)) return;
    NUMBERINGPARAM numbering{};
    // The numbering is passed only when the font is numbered and its extra record reads.
    const bool numbered = (entry.Kind & FONTKIND_NUMBERING) && GetFontExtra(&pdev->FontModule, &numbering, item->FontId);
    std::vector<BYTE> text(item->Text, item->Text + item->ByteCount);
    // The parameter record follows the barcode kind word of the body.
    WriteBarcode(pdev, body + sizeof(WORD), static_cast<WORD>(item->FirstX), static_cast<WORD>(item->FirstY),
                 item->ByteCount, text.data(), numbered ? &numbering : nullptr,
                 (entry.Kind & FONTKIND_FILE) ? BARDATA_FILE : BARDATA_BYTES);
}

void WriteControlFontText(PDEV* pdev, const TEXTITEM* item) {
    DEVFONTENTRY entry{};
    if (!GetFontEntry(&pdev->FontModule, &entry, item->FontId)) return;
    if (entry.Kind & FONTKIND_DATA) {
        // The text is a printer command of its own.
        std::vector<BYTE> command{static_cast<BYTE>(0x1B)};
        command.insert(command.end(), item->Text, item->Text + item->ByteCount);
        WriteOutput(pdev, command.data(), static_cast<DWORD>(command.size()));
    } else if (entry.Kind & FONTKIND_FILE) {
        NPFILEHEADER record{};
        record.MaxBytes = BARDATA_ALL;
        // The name is cut to 510 bytes here, and WriteFilePacket evens the count and adds the
        // terminator.
        WriteFilePacket(pdev, record, item->Text, std::min<DWORD>(item->ByteCount, kFileNameBytesMax));
    }
}

}  // namespace

void WriteTextPerChar(PDEV* pdev, const TEXTITEM* item) {
    FONTINFO_ font{};
    if (!LoadFont(&pdev->FontModule, item->FontId, &font)) return;
    char command[24];
    char code[kFontCodeBytes] = {};
    std::memcpy(code, font.Entry.HorzCode, kFontCodeBytes - 1);
    // The command is built once: ESC, the font code (at most kFontCodeBytes - 1 bytes, with the
    // last byte kept zero), then fixed bytes. The item's own text bytes are never written.
    const int n = FormatStringA(command, sizeof command, "\x1B%s0002,\x82\x6B", code);
    LONG x = item->FirstX, y = item->FirstY;
    for (int i = 0; i < item->ByteCount;) {
        WORD c = 0;
        const int bytes = CharAt(*item, i, font.ShiftJis, &c);
        // Every character gets its own position command followed by the same command bytes.
        WriteItemPosition(pdev, x, y, item->Angle, item->CharWidth, item->CharHeight, 0, font.Entry.Kind, 0);
        WriteOutput(pdev, command, static_cast<DWORD>(n));
        const LONG advance = item->Advances[i] + (bytes == 2 ? item->Advances[i + 1] : 0);
        // The position moves by the character's advances, two entries for a double-byte character.
        AdvancePosition(&x, &y, advance, item->Direction);
        i += bytes;
    }
}

void WriteQueuedText(PDEV* pdev) {
    for (int q = 0; q < TEXTQUEUE_COUNT; ++q) {
        TEXTQUEUE* queue = GetTextQueue(&pdev->FontModule, q);
        // Queues missing from the font module are skipped.
        if (queue == nullptr) continue;
        for (TEXTITEM& item : queue->Items) {
            if (item.ByteCount == 0) continue;
            DEVFONTENTRY entry{};
            if (!GetFontEntry(&pdev->FontModule, &entry, item.FontId)) continue;
            // Items are dispatched on the low byte of the kind; kinds not listed are dropped.
            switch (entry.Kind & 0xFF) {
            case 1:
            case 2:
            case 4: WriteDeviceText(pdev, &item); break;
            case FONTKIND_BARCODE: WriteBarcodeFontText(pdev, &item); break;
            case FONTKIND_CONTROL: WriteControlFontText(pdev, &item); break;
            case FONTKIND_LOGO: WriteTextPerChar(pdev, &item); break;
            case FONTKIND_OUTLINE:
                // Outline kinds are preceded by ESC "PS" before the normal device-text path.
                WriteCmdPS(pdev);
                WriteDeviceText(pdev, &item);
                break;
            default: break;
            }
        }
    }
}
