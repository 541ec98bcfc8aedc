// Device contexts: deferred painting with WM_DRAWITEM, recorded calls,
// counted objects, deterministic text metrics, text drawn in glyphs and the
// PNG picture.
#include <fstream>
#include <set>
#include <utility>

#include "platform/ui/gdi.h"
#include "platform/sim/profile.h"
#include "ui_fixture.h"
#include "tests/platform/sim/write_output.h"

using namespace uitest;

namespace {

// Control ID of the owner-drawn button; the WM_DRAWITEM checks, GetDlgItem lookups and pixel reads
// below all find the button by it.
constexpr int kPicture = 1059;

TEST_F(UiTest, OwnerDrawnButtonIsPaintedThroughItsParentWhenMessagesRun) {
    Register(801, {Ctl(kPicture, u"Button", BS_OWNERDRAW), Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON, u"OK")});
    std::vector<DRAWITEMSTRUCT> draws;
    Hook() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> INT_PTR {
        if (msg == WM_INITDIALOG) return TRUE;
        if (msg != WM_DRAWITEM) return FALSE;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        draws.push_back(*dis);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dis->hDC, pen);
        Rectangle(dis->hDC, 2, 2, 20, 10);
        SelectObject(dis->hDC, old);
        DeleteObject(pen);
        return TRUE;
    };
    HWND dlg = Modeless(801);
    // Creating the modeless dialog only queues the paint; ProcessPending delivers the one
    // WM_DRAWITEM.
    EXPECT_TRUE(draws.empty());  // painting waits for the message loop
    qx::ui::ProcessPending();
    ASSERT_EQ(draws.size(), 1u);
    HWND button = GetDlgItem(dlg, kPicture);
    EXPECT_EQ(draws[0].CtlType, ODT_BUTTON);
    EXPECT_EQ(draws[0].CtlID, static_cast<UINT>(kPicture));
    EXPECT_EQ(draws[0].itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(draws[0].hwndItem, button);
    // After painting, the paint DC belongs to no window, so WindowFromDC gives null.
    EXPECT_EQ(WindowFromDC(draws[0].hDC), nullptr);  // released after painting
    auto log = qx::ui::DrawLog(button);
    bool drewRect = false;
    // Scans the recorded calls for a Rectangle with exactly the hook's arguments; |= keeps the
    // flag true once a match is seen.
    for (const auto& c : log) drewRect |= c.name == "Rectangle" && c.args == std::vector<long long>{2, 2, 20, 10};
    EXPECT_TRUE(drewRect);
    // Point (2, 5) lies on the left edge of the rectangle from 2,2 to 20,10, so it carries the
    // pen's red.
    EXPECT_EQ(qx::ui::WindowPixel(button, 2, 5), RGB(255, 0, 0));
    auto counts = qx::ui::GdiObjectCounts();
    EXPECT_EQ(counts.live, 0u);
    EXPECT_EQ(counts.dcsOpen, 0u);
    // Painted once; nothing more until it is invalidated again.
    qx::ui::ProcessPending();
    EXPECT_EQ(draws.size(), 1u);
    // A null rectangle invalidates the whole button, and the next ProcessPending sends exactly one
    // more WM_DRAWITEM.
    InvalidateRect(button, nullptr, TRUE);
    qx::ui::ProcessPending();
    EXPECT_EQ(draws.size(), 2u);

    std::string path = (sys_->Root() / "dialog.png").string();
    ASSERT_TRUE(qxtest::SaveWindowPng(dlg, path));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 33 bytes cover the 8-byte PNG signature plus the IHDR chunk (4 length + 4 type + 13 data + 4
    // CRC), which holds width and height.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    RECT rc;
    GetClientRect(dlg, &rc);
    // PNG stores integers big-endian, so be32 assembles four bytes high to low; width sits at
    // offset 16 and height at 20 (8 signature + 4 length + 4 type).
    auto be32 = [&](size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    // The picture has the size of the dialog's client area, not of the whole window.
    EXPECT_EQ(be32(16), rc.right);
    EXPECT_EQ(be32(20), rc.bottom);
}

TEST_F(UiTest, ObjectsAreCountedAndSelectedOnesAreNotDeleted) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 4);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    RECT r{0, 0, 8, 4};
    FillRect(mem, &r, brush);
    // DeleteObject fails while bmp is selected into mem, so the object stays live and uncounted as
    // deleted.
    EXPECT_FALSE(DeleteObject(bmp));  // still selected
    SelectObject(mem, oldBmp);
    BITMAP bm{};
    // GetObjectW returns the number of bytes it wrote, which is the whole BITMAP here.
    ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 4);
    auto before = qx::ui::GdiObjectCounts();
    EXPECT_EQ(before.created, 2u);
    EXPECT_EQ(before.live, 2u);
    EXPECT_EQ(before.dcsOpen, 1u);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
    EXPECT_TRUE(DeleteDC(mem));
    auto after = qx::ui::GdiObjectCounts();
    EXPECT_EQ(after.deleted, 2u);
    EXPECT_EQ(after.live, 0u);
    EXPECT_EQ(after.dcsOpen, 0u);
}

TEST_F(UiTest, FontMetricsAreDeterministic) {
    HDC dc = GetDC(nullptr);
    // A negative height of -20 asks for a character height of 20; the average width then comes out
    // at half of it, 10.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"MS Gothic");
    SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, 10);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SIZE size{};
    // Half-width characters (katakana included) are one unit, others two.
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Aｱ漢", 3, &size));
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 20);
    // SetMapMode returns the previous mode, and a fresh DC starts in MM_TEXT.
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), MM_TEXT);
    EXPECT_EQ(GetMapMode(dc), MM_LOMETRIC);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // The DC from GetDC adds nothing to the object counts, so deleting the font brings live back
    // to 0.
    EXPECT_EQ(qx::ui::GdiObjectCounts().live, 0u);
}

TEST_F(UiTest, ProportionalFontsDrawNarrowCharactersAtHalfWidth) {
    HDC dc = GetDC(nullptr);
    struct Case {
        BYTE pitch;
        const char16_t* text;
        LONG width;
    };
    // Average width 10 (height 20); "i", "j", "l", "I" and the narrow marks
    // are 5 in a proportional font, never below 1 (average width 1: 1).
    for (const Case& c : {Case{FIXED_PITCH, u"ijlI.,:;!|'", 110}, Case{VARIABLE_PITCH, u"ijlI.,:;!|'", 55},
                          Case{VARIABLE_PITCH, u"Wi漢", 35}, Case{DEFAULT_PITCH, u"ij", 20}}) {
        // Traced with average width 10: fixed pitch gives 11 × 10 = 110; variable pitch gives 11 ×
        // 5 = 55; "Wi漢" gives 10 + 5 + 20 = 35; DEFAULT_PITCH is measured like fixed, so "ij"
        // gives 20.
        HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, c.pitch, u"QX Gothic");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        // The length is taken from a u16string because Case holds only a pointer.
        ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, static_cast<int>(std::u16string(c.text).size()), &size));
        EXPECT_EQ(size.cx, c.width) << int(c.pitch);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    // Height 2 with width 1 gives an average width of 1; half of it would round below 1, so "i" is
    // clamped to 1.
    HFONT tiny = CreateFontW(-2, 1, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH, u"QX PGothic");
    HGDIOBJ old = SelectObject(dc, tiny);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"i", 1, &size));
    EXPECT_EQ(size.cx, 1);
    SelectObject(dc, old);
    DeleteObject(tiny);
    ReleaseDC(nullptr, dc);
}

// Text drawn on a window of 120 x 40 at (4, 10) in a font 20 high (average
// width 10) in red on white: the points of the window that are not white.
std::set<std::pair<int, int>> InkOf(std::u16string_view text) {
    // A visible 120 × 40 popup whose untouched points read white, the value InkOf skips.
    HWND target = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 40, nullptr, nullptr, nullptr,
                                  nullptr);
    HDC dc = GetDC(target);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"MS Gothic");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 0, 0));
    // Drawing at (4, 10) puts cells from x = 4 and rows 10 to 29 for a 20-high font.
    EXPECT_TRUE(TextOutW(dc, 4, 10, text.data(), static_cast<int>(text.size())));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(target, dc);
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF pixel = qx::ui::WindowPixel(target, x, y);
            if (pixel == RGB(255, 255, 255)) continue;
            // Every non-white point must be exactly the text colour; any blended edge pixel would
            // fail here.
            EXPECT_EQ(pixel, RGB(255, 0, 0)) << x << "," << y;
            ink.insert({x, y});
        }
    // Each call uses a fresh window, so ink from two calls can be compared as sets.
    DestroyWindow(target);
    return ink;
}

// The outline of a character's cell at (x, 10), w wide in that font: 1 in
// from its sides, centred on the ascent of 16 rows and the descent of 4.
std::set<std::pair<int, int>> OutlineOf(int x, int w) {
    // Rows 12 and 27 sit 2 rows inside the cell's rows 10 to 29; for x = 4 and w = 20 the columns
    // run from 5 to 22.
    const int top = 12, bottom = 27;
    std::set<std::pair<int, int>> ink;
    for (int i = x + 1; i <= x + w - 2; ++i) ink.insert({i, top}), ink.insert({i, bottom});
    // The set holds each corner, shared by a side and an edge, only once.
    for (int j = top; j <= bottom; ++j) ink.insert({x + 1, j}), ink.insert({x + w - 2, j});
    return ink;
}

TEST_F(UiTest, TextIsDrawnInGlyphsInsideEachCharactersCell) {
    struct Case {
        std::u16string_view text, other;  // other: a text of the same cells
        int cell;                          // the width of each character's cell
    };
    // Full-width kanji take cells 20 wide and Latin letters 10; each text is two characters long.
    for (const Case& c : {Case{u"用紙", u"名前", 20}, Case{u"AB", u"CD", 10}}) {
        const auto ink = InkOf(c.text);
        for (size_t i = 0; i < c.text.size(); ++i) {
            // For "AB", the cell of character 1 starts at 4 + 1 × 10 = 14.
            const int left = 4 + static_cast<int>(i) * c.cell;
            std::set<std::pair<int, int>> cell;
            for (const auto& p : ink)
                if (p.first >= left && p.first < left + c.cell) cell.insert(p);
            EXPECT_FALSE(cell.empty()) << qx::core::ToUtf8(c.text) << " " << i;
            // Ink that differs from the cell outline shows a real glyph was drawn, not the
            // missing-character box.
            EXPECT_NE(cell, OutlineOf(left, c.cell)) << qx::core::ToUtf8(c.text) << " " << i;
        }
        // Nothing outside the text's cells.
        for (const auto& p : ink)
            EXPECT_TRUE(p.first >= 4 && p.first < 4 + 2 * c.cell && p.second >= 10 && p.second < 30)
                << qx::core::ToUtf8(c.text) << " " << p.first << "," << p.second;
        // Different characters in the same cells give different ink, so the glyph depends on the
        // character, not only on its width.
        EXPECT_NE(ink, InkOf(c.other)) << qx::core::ToUtf8(c.text);
    }
    // A character no face has (a lone surrogate) is the outline of its cell,
    // two average widths wide.
    EXPECT_EQ(InkOf(u"\xD800"), OutlineOf(4, 20));
}

namespace {
// Records each face name; returning 0 once 100 names are held ends the enumeration, and every
// family is expected to report TRUETYPE_FONTTYPE.
int CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    auto* names = reinterpret_cast<std::vector<std::u16string>*>(lParam);
    names->push_back(lf->lfFaceName);
    return names->size() < 100 ? 1 : 0;
}
}  // namespace

TEST_F(UiTest, FontFamiliesAreTheStandInFacesAndTheRegisteredFonts) {
    // Entries in the profile's fonts section become families, with the " (TrueType)" suffix
    // dropped; the QX Gothic entry repeats a built-in face and is listed once.
    ASSERT_TRUE(WriteProfileStringW(u"fonts", u"Label Sans (TrueType)", u"labelsans.ttf"));
    ASSERT_TRUE(WriteProfileStringW(u"fonts", u"Label Sans Bold (TrueType)", u"labelsansb.ttf"));
    ASSERT_TRUE(WriteProfileStringW(u"fonts", u"Old Bitmap", u"oldbmp.fon"));
    ASSERT_TRUE(WriteProfileStringW(u"fonts", u"QX Gothic (TrueType)", u"again.ttf"));
    HDC dc = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::u16string> names;
    // EnumFontFamiliesExW returns the callback's last value, 1 here because fewer than 100 names
    // came.
    EXPECT_EQ(EnumFontFamiliesExW(dc, &all, CollectFamily, reinterpret_cast<LPARAM>(&names), 0), 1);
    // Built-in faces come first, then the registered ones in the order they were written.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"QX UI Gothic", u"QX Gothic", u"QX PGothic", u"QX Mincho",
                                                  u"QX Sans", u"Label Sans", u"Label Sans Bold", u"Old Bitmap"}));
    // A face name asks for that family only.
    LOGFONTW one{};
    // Exactly 10 characters are copied; the zero-initialised LOGFONTW terminates the name.
    std::u16string(u"Label Sans").copy(one.lfFaceName, 10);
    names.clear();
    EnumFontFamiliesExW(dc, &one, CollectFamily, reinterpret_cast<LPARAM>(&names), 0);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Label Sans"});
    ReleaseDC(nullptr, dc);
}

TEST_F(UiTest, StretchBltCopiesAResourceBitmap) {
    // Registers bitmap 149 as 2 × 1 pixels: the left one dark, the right one orange.
    qx::ui::RegisterBitmap(Module(), 149, 2, 1, {RGB(10, 20, 30), RGB(200, 100, 50)});
    HWND target = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 4, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(target);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = LoadBitmapW(Module(), MAKEINTRESOURCEW(149));
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    SetStretchBltMode(dc, BLACKONWHITE);
    // Stretching 2 × 1 to 8 × 4 makes each source pixel cover 4 × 4, so x = 1 shows the left
    // colour and x = 6 the right.
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 8, 4, mem, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(qx::ui::WindowPixel(target, 1, 3), RGB(10, 20, 30));
    EXPECT_EQ(qx::ui::WindowPixel(target, 6, 0), RGB(200, 100, 50));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(target, dc);
    // An ID with no registered bitmap loads as null.
    EXPECT_EQ(LoadBitmapW(Module(), MAKEINTRESOURCEW(150)), nullptr);
}

}  // namespace
