// The rules a new or changed create-font name must pass: visible text, not a
// resident face, not an installed family, not another create font or
// download font, code page 932 only without a line break, shorter than 32
// bytes there.
#include <cstring>

#include "driver/common/createfont.h"
#include "driver/common/dlfont.h"
#include "driver/common/storedtext.h"
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/gdi.h"

namespace {

// These are the ids of the messages Refuse shows, and the same ids open the list in
// FontDialogStrings.
constexpr int MSG_NAME_EMPTY = 2230;
constexpr int MSG_NAME_RESERVED = 2231;
constexpr int MSG_NAME_TAKEN = 2233;
constexpr int MSG_NAME_TOO_LONG = 2428;
constexpr int MSG_NAME_BAD_CHARACTER = 2429;

// Two names are equal when both reach a zero at the same place, or when all FONTNAME_CHARS
// characters match without a zero. So "AB" equals "AB" whatever follows the zeros in either
// buffer.
bool SameName(const WCHAR* a, const WCHAR* b) {
    for (int i = 0; i < FONTNAME_CHARS; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// Each resident name is formatted as "ZEPA " plus the name, so "X20" gives "ZEPA X20". The buffer
// is twice FONTNAME_CHARS, which holds the prefix plus any 31-character name. The candidate is
// reserved only when it equals one of these whole.
bool IsResidentFaceName(const WCHAR* name) {
    WCHAR resident[FONTNAME_CHARS];
    for (int i = 0; i < GetResidentFontCount(); ++i) {
        GetResidentFontName(i, resident);
        WCHAR face[FONTNAME_CHARS * 2] = {};
        FormatTextW(face, FONTNAME_CHARS * 2, u"ZEPA %s", resident);
        if (SameName(face, name)) return true;
    }
    return false;
}

struct FamilySearch {
    const WCHAR* name;
    bool found;
};

// Returning 0 stops EnumFontFamiliesExW at the first matching family; returning 1 lets it go on to
// the next.
int MatchFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    auto* search = reinterpret_cast<FamilySearch*>(lParam);
    if (SameName(lf->lfFaceName, search->name)) {
        search->found = true;
        return 0;
    }
    return 1;
}

// An empty face name with DEFAULT_CHARSET makes GDI list every family in every character set. The
// DC is released before the result is read.
bool IsInstalledFamily(HWND dialog, const WCHAR* name) {
    HDC dc = GetDC(dialog);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    FamilySearch search{name, false};
    EnumFontFamiliesExW(dc, &all, MatchFamily, reinterpret_cast<LPARAM>(&search), 0);
    ReleaseDC(dialog, dc);
    return search.found;
}

// A null list holds no names. The loop stops at MAX_CREATE_FONTS as well as at count, and skip
// leaves out the font being changed; -1 leaves out none. The copy gets a forced last zero, so a
// name that fills the whole field still compares within the buffer.
bool NameInList(const CREATEFONT* list, LONG count, const WCHAR* name, LONG skip, bool barcode) {
    if (list == nullptr) return false;
    for (LONG i = 0; i < count && i < MAX_CREATE_FONTS; ++i) {
        if (i == skip) continue;
        WCHAR stored[FONTNAME_CHARS] = {};
        std::memcpy(stored, barcode ? list[i].Bar.BarFontName : list[i].Deco.DecoFontName, sizeof stored);
        stored[FONTNAME_CHARS - 1] = 0;
        if (SameName(stored, name)) return true;
    }
    return false;
}

BOOL Refuse(HWND dialog, int message) {
    ShowMessageById(dialog, message, MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL IsDecoFontNameFree(HWND /*dialog*/, SHEETCONTEXT* context, const WCHAR* name, LONG skip) {
    return NameInList(context->Fonts.DecoFonts, context->Fonts.DecoFontCount, name, skip, false) ? FALSE : TRUE;
}

BOOL IsBarFontNameFree(HWND /*dialog*/, SHEETCONTEXT* context, const WCHAR* name, LONG skip) {
    return NameInList(context->Fonts.BarFonts, context->Fonts.BarFontCount, name, skip, true) ? FALSE : TRUE;
}

// The name becomes code-page bytes, with room for two bytes per character. It is then compared
// byte by byte with each download font the printer reports, numbered from 1. A record that cannot
// be read is passed over and does not fail the check.
BOOL IsDownloadFontNameFree(HWND /*dialog*/, SHEETCONTEXT* context, const WCHAR* name) {
    char wanted[FONTNAME_CHARS * 2 + 1] = {};
    WideToCodePage(name, FONTNAME_CHARS - 1, wanted, sizeof wanted);
    DLFONTCOUNT count{};
    ReadDownloadFontCount(context->Printer.Handle, context->Printer.Name, &count);
    for (int n = 1; n <= count.FontCount; ++n) {
        DLFONTDATA data{};
        if (!ReadDownloadFontData(context->Printer.Handle, context->Printer.Name, &data, n)) continue;
        // The stored name: bytes 4 to 35, up to the first zero.
        char stored[sizeof data.FontName + 1] = {};
        // stored is one zeroed byte longer than FontName, so strcmp ends inside it even when every
        // name byte is set.
        std::memcpy(stored, data.FontName, sizeof data.FontName);
        if (std::strcmp(stored, wanted) == 0) return FALSE;
    }
    return TRUE;
}

}  // namespace

// For the deco dialog, index is skipped in DecoFonts and nothing in BarFonts; for the bar dialog
// it is the reverse. For example, changing barcode font 2 skips only row 2 of BarFonts. text keeps
// at most FONTNAME_CHARS - 1 characters, so it always ends in a zero.
BOOL CheckCreateFontName(HWND dialog, SHEETCONTEXT* context, const WCHAR* name, LONG index, BOOL fromBarDialog) {
    WCHAR text[FONTNAME_CHARS] = {};
    for (int i = 0; i < FONTNAME_CHARS - 1 && name[i] != 0; ++i) text[i] = name[i];
    // The rules of the name's own text, shared with every other source of
    // names; the dialog checks them around the rules of its sheet.
    const STOREDTEXTFAULT fault = CheckStoredText(text, FONTNAME_CHARS - 1, FONTNAME_TEXT).Fault;
    if (fault == STOREDTEXT_NOT_VISIBLE) return Refuse(dialog, MSG_NAME_EMPTY);
    if (IsResidentFaceName(text) || IsInstalledFamily(dialog, text)) return Refuse(dialog, MSG_NAME_RESERVED);
    if (!IsDecoFontNameFree(dialog, context, text, fromBarDialog ? -1 : index)) return Refuse(dialog, MSG_NAME_TAKEN);
    // Length and character faults are reported only after the reserved and decorated-list checks.
    // So a name that is both too long and already a decorated font gets the taken message.
    if (fault == STOREDTEXT_TOO_LONG) return Refuse(dialog, MSG_NAME_TOO_LONG);
    if (fault != STOREDTEXT_OK) return Refuse(dialog, MSG_NAME_BAD_CHARACTER);
    if (!IsBarFontNameFree(dialog, context, text, fromBarDialog ? index : -1) ||
        !IsDownloadFontNameFree(dialog, context, text)) {
        return Refuse(dialog, MSG_NAME_TAKEN);
    }
    return TRUE;
}
