// Capturing text drawn in device fonts as text items.
#include "driver/render/fonts/textcapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "driver/common/textconv.h"
#include "driver/render/device/pdev.h"
#include "driver/render/fonts/devfont_tables.h"
#include "platform/core/wingdi.h"

namespace {

// Sentinel that GetFontHeightDots answers when the font has no metrics or no transform;
// CaptureTextRun treats any negative height as a run it cannot capture.
constexpr LONG kNoHeight = -1;
// The low four bits of jWinPitchAndFamily equal to this mean variable pitch, and such a font never
// uses the string's fixed ulCharInc advance.
constexpr int kVariablePitch = 2;

// The clip rectangle: the current band, or the clip's bounds for DC_RECT.
RECTL CaptureClip(const PDEV* pdev, const CLIPOBJ* pco) {
    // A DC_RECT clip takes precedence; any other clip, or none, falls back to the current band's
    // area, which starts at 0,0.
    if (pco != nullptr && pco->iDComplexity == DC_RECT) return pco->rclBounds;
    // An out-of-range current band falls back to band 0, so the table read below stays inside
    // BandTable.
    const LONG band = pdev->CurrentBand >= 0 && pdev->CurrentBand < BAND_TABLE_ENTRIES ? pdev->CurrentBand : 0;
    const BANDENTRY& entry = pdev->BandTable[band];
    return RECTL{0, 0, static_cast<LONG>(entry.AreaWidth), static_cast<LONG>(entry.AreaHeight)};
}

// Writing direction of a string: left to right 0, right to left 1800,
// bottom to top 900, top to bottom 2700; without a hint, the font's angle.
int DirectionOf(FLONG flAccel, int angle) {
    if (flAccel & SO_HORIZONTAL) return (flAccel & SO_REVERSED) ? 1800 : 0;
    if (flAccel & SO_VERTICAL) return (flAccel & SO_REVERSED) ? 900 : 2700;
    return angle;
}

// The font's rotation from its transform, in units of 1/256 of a font unit.
int AngleOf(const FLOATL m[4], int unitsPerEm) {
    // The transform is scaled by 256 * unitsPerEm and truncated, so very small entries count as 0.
    // With eM11 0, eM12 0.01 and 2048 units per em, m12 is 5242, which is positive, so the answer
    // is 2700. A shear or any other rotation answers 0.
    const double scale = 256.0 * unitsPerEm;
    const LONG m11 = static_cast<LONG>(m[0] * scale), m12 = static_cast<LONG>(m[1] * scale);
    const LONG m21 = static_cast<LONG>(m[2] * scale), m22 = static_cast<LONG>(m[3] * scale);
    if (m11 == 0 && std::abs(m22) < 1) return m12 > 0 ? 2700 : 900;
    if (m12 == 0 && m21 == 0) return m11 > 0 ? 0 : 1800;
    return 0;
}

// Ceiling of a / b for b > 0, and a / 10 rounded to the nearest, halves away
// from zero.
LONGLONG DivideUp(LONGLONG a, LONGLONG b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
// Adds 5 to the magnitude before dividing, so 25 gives 3, -25 gives -3 and 24 gives 2.
LONG RoundTenths(LONGLONG t) { return static_cast<LONG>(t >= 0 ? (t + 5) / 10 : -((-t + 5) / 10)); }

// The cell position of a character from its baseline point.
void BaselineToCell(LONG* x, LONG* y, LONG ascent, int direction) {
    // Moves a baseline point back across the line by the ascent, with y growing downward, to the
    // top edge of the cell. Angles other than the four leave the point as it is.
    switch (direction) {
    case 0: *y -= ascent; break;
    case 900: *x -= ascent; break;
    case 1800: *y += ascent; break;
    case 2700: *x += ascent; break;
    default: break;
    }
}

}  // namespace

// Any direction other than 900, 1800 and 2700 moves along +x, like 0.
void AdvancePosition(LONG* x, LONG* y, LONG distance, int direction) {
    switch (direction) {
    case 900: *y -= distance; break;
    case 1800: *x -= distance; break;
    case 2700: *y += distance; break;
    default: *x += distance; break;
    }
}

// Undoes AdvancePosition: at 900, y 100 advanced by 30 gives 70, and 100 - 70 gives 30 again.
LONG DistanceAlong(LONG x, LONG y, LONG nextX, LONG nextY, int direction) {
    switch (direction) {
    case 900: return y - nextY;
    case 1800: return x - nextX;
    case 2700: return nextY - y;
    default: return nextX - x;
    }
}

// The before-side tests allow half the height across the line or half the width along it, and the
// past-side tests allow nothing. For any other direction the answer is 0, so the character is
// never clipped.
int ClassifyCharPosition(const RECTL& r, LONG x, LONG y, LONG width, LONG height, int direction) {
    const LONG half = height / 2, halfw = width / 2;
    int flags = 0;
    switch (direction) {
    case 0:
        // With top 0 and height 40, y -20 is still inside and y -21 is before the area.
        if (y < r.top - half) flags |= CHARPOS_BEFORE_ACROSS;
        if (y > r.bottom) flags |= CHARPOS_AFTER_ACROSS;
        if (x < r.left - halfw) flags |= CHARPOS_BEFORE_START;
        if (x > r.right) flags |= CHARPOS_PAST_END;
        break;
    case 900:
        if (x < r.left - half) flags |= CHARPOS_BEFORE_ACROSS;
        if (x > r.right) flags |= CHARPOS_AFTER_ACROSS;
        if (y > r.bottom + halfw) flags |= CHARPOS_BEFORE_START;
        if (y < r.top) flags |= CHARPOS_PAST_END;
        break;
    case 1800:
        if (y > r.bottom + half) flags |= CHARPOS_BEFORE_ACROSS;
        if (y < r.top) flags |= CHARPOS_AFTER_ACROSS;
        if (x > r.right + halfw) flags |= CHARPOS_BEFORE_START;
        if (x < r.left) flags |= CHARPOS_PAST_END;
        break;
    case 2700:
        if (x > r.right + half) flags |= CHARPOS_BEFORE_ACROSS;
        if (x < r.left) flags |= CHARPOS_AFTER_ACROSS;
        if (y < r.top - halfw) flags |= CHARPOS_BEFORE_START;
        if (y > r.bottom) flags |= CHARPOS_PAST_END;
        break;
    default: break;
    }
    return flags;
}

namespace {

// Stores the font's transform in the current face record and answers the
// em height in dots, -1 without transform or metrics.
LONG GetFontHeightDots(PDEV* pdev, FONTOBJ* pfo) {
    FONTMODULE& module = pdev->FontModule;
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML m{};
    // The metrics, the transform object and the transform must all be present, or the result is
    // kNoHeight.
    if (ifi == nullptr || pxo == nullptr || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) return kNoHeight;
    // The transform is stored only when the current face index is within the face table.
    if (module.Faces != nullptr && module.CurrentFace < module.FaceCount) {
        FACERECORD& face = module.Faces[module.CurrentFace];
        face.Xform[0] = m.eM11;
        face.Xform[1] = m.eM12;
        face.Xform[2] = m.eM21;
        face.Xform[3] = m.eM22;
    }
    const double x = static_cast<double>(m.eM21) * ifi->fwdUnitsPerEm;
    const double y = static_cast<double>(m.eM22) * ifi->fwdUnitsPerEm;
    // The em height is the length of the transform's second column in font units. With eM21 0,
    // eM22 0.02 and 2048 units per em, that is 40.96, which rounds to 41.
    return static_cast<LONG>(std::lround(std::hypot(x, y)));
}

// One run of n glyphs with their positions and characters; 0 when it could
// not be captured, TEXTCAPTURE_NO_ROOM when the queues cannot hold it.
int CaptureTextRun(PDEV* pdev, ULONG count, const GLYPHPOS* glyphs, FONTOBJ* pfo, const STROBJ* pstro,
                   const CAPTURESTATE& state, const WCHAR* chars, WORD fontId) {
    // An empty run counts as captured, so the enumeration in DeviceTextOut continues.
    if (count == 0) return 1;
    FONTMODULE& module = pdev->FontModule;
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML m{};
    const LONG h = GetFontHeightDots(pdev, pfo);
    // A non-negative h means the metrics were found, so ifi can be dereferenced here.
    if (h < 0 || ifi->fwdUnitsPerEm <= 0 || XFORMOBJ_iGetXform(pxo, &m) == DDI_ERROR) return 0;
    const LONG upem = ifi->fwdUnitsPerEm;
    // The ascent in dots is rounded up to tenths first, then rounded to whole dots. With ascender
    // 1802, h 41 and 2048 units, 738820/2048 rounds up to 361, which gives 36.
    const LONG ascent = RoundTenths(DivideUp(LONGLONG{ifi->fwdWinAscender} * h * 10, upem));
    const bool fixedAdvance = pstro->ulCharInc != 0 && (ifi->jWinPitchAndFamily & 0xF) != kVariablePitch;

    const FLOATL xform[4] = {m.eM11, m.eM12, m.eM21, m.eM22};
    const int angle = AngleOf(xform, upem);
    const bool sideways = angle == 900 || angle == 2700;
    // Cell width and height in dots are taken from the diagonal of the transform, or from the
    // other diagonal when the text is rotated a quarter turn.
    const LONG w = std::lround(std::fabs(sideways ? m.eM12 : m.eM11) * upem);
    const LONG hh = std::lround(std::fabs(sideways ? m.eM21 : m.eM22) * upem);
    const int direction = DirectionOf(pstro->flAccel, angle);

    // Only the first glyph is tested across the line. A run starting wholly beside the area is
    // reported as handled (1) without being queued.
    if (ClassifyCharPosition(state.Clip, glyphs[0].ptl.x, glyphs[0].ptl.y, w, hh, direction) &
        (CHARPOS_BEFORE_ACROSS | CHARPOS_AFTER_ACROSS))
        return 1;

    DEVFONTENTRY entry{};
    FONTATTR attr{};
    // Both tables must know the font, and attr.Height must be nonzero because it is the divisor
    // for cw.
    if (!GetFontEntry(&module, &entry, fontId) || !GetFontAttr(&module, &attr, fontId) || attr.Height == 0) return 0;
    const bool shiftJis = attr.CharSet == SHIFTJIS_CHARSET;
    const UINT codePage = shiftJis ? 932 : 1252;
    const bool fileName = (entry.Kind & FONTKIND_FILE) != 0;
    // The average width is scaled from attribute units to w dots and rounded up: 500 * 41 / 1000
    // gives 21.
    const LONG cw = (LONG{attr.AvgWidth} * w + attr.Height - 1) / attr.Height;
    // A fixed advance is the double-byte width; single-byte characters of
    // fonts that also hold double-byte ones take half of it.
    const LONG charInc = static_cast<LONG>(pstro->ulCharInc);
    // With charInc 40 in a font flagged DoubleByte, a single-byte character steps 20 and a
    // double-byte one steps 40.
    auto fixedStep = [&](bool doubleByte) { return attr.DoubleByte && !doubleByte ? charInc / 2 : charInc; };

    auto item = std::make_unique<TEXTITEM>();
    // Zeroing leaves Chars at 0 on every trailing byte of a multi-byte character, which
    // StartsCharacter and LastCharacterStart in the queue code rely on.
    std::memset(item.get(), 0, sizeof(TEXTITEM));
    LONG x = glyphs[0].ptl.x, y = glyphs[0].ptl.y;
    int bytes = 0, lastStart = 0;
    LONG lastX = 0, lastY = 0;
    for (ULONG i = 0; i < count; ++i) {
        BYTE code[4] = {};
        int n = 0;
        // File-name fonts take each WCHAR's two bytes unconverted, low byte first.
        if (fileName) {
            code[0] = static_cast<BYTE>(chars[i]);
            code[1] = static_cast<BYTE>(chars[i] >> 8);
            n = 2;
        } else {
            n = WideToMultiByte(&chars[i], 1, reinterpret_cast<char*>(code), 3, codePage);
        }
        // The first character that would overflow the item's byte buffer ends the run, and the
        // rest of the run is dropped.
        if (bytes + n > TEXTITEM_BYTES_MAX) break;
        if (chars[i] == 0 || n == 0) continue;  // a terminator is no character to print
        // Only converted Shift-JIS text can have double-byte characters.
        const bool doubleByte = shiftJis && !fileName && IsDbcsLeadByte(code[0]);
        // Proportional text takes each glyph's own position. Fixed-advance text keeps stepping
        // from the first glyph.
        if (!fixedAdvance) {
            x = glyphs[i].ptl.x;
            y = glyphs[i].ptl.y;
        }
        LONG cellX = x, cellY = y;
        BaselineToCell(&cellX, &cellY, ascent, direction);
        // The first character whose cell lies past the far end of the area ends the run.
        // Characters lying before its start are kept.
        if (ClassifyCharPosition(state.Clip, cellX, cellY, cw, hh, direction) & CHARPOS_PAST_END) break;
        if (i + 1 < count) {
            LONG nextX = x, nextY = y;
            if (fixedAdvance) AdvancePosition(&nextX, &nextY, fixedStep(doubleByte), direction);
            else nextX = glyphs[i + 1].ptl.x, nextY = glyphs[i + 1].ptl.y;
            // The advance is stored at the byte where the character starts. At direction 0, x 100
            // and next x 140 give 40.
            item->Advances[bytes] = static_cast<SHORT>(DistanceAlong(x, y, nextX, nextY, direction));
            if (fixedAdvance) x = nextX, y = nextY;
        }
        // The item's first cell is the cell of the first character kept, not of glyph 0.
        if (bytes == 0) {
            item->FirstX = static_cast<SHORT>(cellX);
            item->FirstY = static_cast<SHORT>(cellY);
        }
        item->Chars[bytes] = chars[i];
        std::memcpy(item->Text + bytes, code, static_cast<size_t>(n));
        lastStart = bytes;
        bytes += n;
        lastX = cellX;
        lastY = cellY;
    }
    // A run whose characters were all skipped or cut off still counts as captured.
    if (bytes == 0) return 1;
    // The last character kept has no advance of its own.
    item->Advances[lastStart] = 0;
    item->FontId = fontId;
    item->VerticalFace = static_cast<WORD>(module.VerticalFace);
    item->Direction = static_cast<WORD>(direction);
    item->Angle = static_cast<WORD>(angle);
    item->CharWidth = static_cast<WORD>(cw);
    item->CharHeight = static_cast<WORD>(hh);
    item->LastX = static_cast<SHORT>(lastX);
    item->LastY = static_cast<SHORT>(lastY);
    item->ByteCount = static_cast<WORD>(bytes);
    // For outline fonts the simulation code is 1 for bold, 2 for italic and 3 for both. The cell
    // size is clamped to 16..999, so 10 becomes 16 and 1200 becomes 999.
    if ((entry.Kind & 0xFF) == FONTKIND_OUTLINE) {
        const bool bold = (pfo->flFontType & FO_SIM_BOLD) != 0, italic = (pfo->flFontType & FO_SIM_ITALIC) != 0;
        item->Simulation = static_cast<WORD>(bold && italic ? 3 : bold ? 1 : italic ? 2 : 0);
        item->CharWidth = static_cast<WORD>(std::clamp<LONG>(cw, 16, 999));
        item->CharHeight = static_cast<WORD>(std::clamp<LONG>(hh, 16, 999));
    }
    // QueueTextItem copies or appends the item's contents into queue storage, so the heap copy can
    // be freed on return.
    return QueueTextItem(&module, item.get()) ? 1 : TEXTCAPTURE_NO_ROOM;
}

}  // namespace

int DeviceTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco) {
    PDEV* pdev = PdevOfSurface(pso);
    if (pdev == nullptr || pstro == nullptr || pfo == nullptr) return 0;
    FONTMODULE& module = pdev->FontModule;
    // Glyph indexes carry no characters to send.
    if (pfo->iFace == 0 || pfo->iFace > module.FaceCount || pstro->pwszOrg == nullptr ||
        (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT))
        return 0;
    CAPTURESTATE state{};
    state.Clip = CaptureClip(pdev, pco);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    // A font without metrics gives -1, which means the text is dropped rather than drawn in the
    // band.
    if (ifi == nullptr) return -1;
    // The family name is stored dpwszFamilyName bytes past the start of the IFIMETRICS.
    const WCHAR* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    const WORD fontId = FindFontOfObject(&module, pfo, family);
    if (fontId == kNoDeviceFont) return 0;
    DEVFONTENTRY entry{};
    GetFontEntry(&module, &entry, fontId);
    // Decorated outline fonts and bold-simulated outline fonts answer 0 and are drawn in the band.
    if ((entry.Kind & 0xFF) == FONTKIND_OUTLINE && (entry.Kind & FONTKIND_OUTLINE_DECO)) return 0;
    if ((entry.Kind & 0xFF) == FONTKIND_OUTLINE && (pfo->flFontType & FO_SIM_BOLD)) return 0;
    // Font ids with any of the top four bits set use face 0. Otherwise iFace, which is 1-based and
    // checked above, selects the face record that GetFontHeightDots fills.
    module.CurrentFace = (fontId & 0xF000) ? 0 : pfo->iFace - 1;
    // A family name beginning with '@' marks a vertical face, and every item of this string
    // records it.
    module.VerticalFace = family[0] == u'@' ? 1 : 0;
    state.Angle = 0;

    if (pstro->pgp != nullptr) {
        const int captured = CaptureTextRun(pdev, pstro->cGlyphs, pstro->pgp, pfo, pstro, state, pstro->pwszOrg, fontId);
        // NO_ROOM passes through unchanged, 1 stays 1, and 0 stays 0.
        return captured == TEXTCAPTURE_NO_ROOM ? captured : captured ? 1 : 0;
    }
    STROBJ_vEnumStart(pstro);
    ULONG done = 0;
    // The characters of each batch start at pwszOrg + done, so the batches must cover cGlyphs in
    // order. A batch reaching past cGlyphs answers 0.
    for (BOOL more = TRUE; more;) {
        ULONG n = 0;
        GLYPHPOS* run = nullptr;
        more = STROBJ_bEnum(pstro, &n, &run);
        // An empty batch is skipped. The loop ends after the batch that comes with FALSE.
        if (n == 0) continue;
        if (run == nullptr || done + n > pstro->cGlyphs) return 0;
        const int captured = CaptureTextRun(pdev, n, run, pfo, pstro, state, pstro->pwszOrg + done, fontId);
        if (captured == TEXTCAPTURE_NO_ROOM) return captured;
        if (!captured) return 0;
        done += n;
    }
    return 1;
}
