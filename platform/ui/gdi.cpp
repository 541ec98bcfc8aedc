// GDI objects, device contexts, drawing on pixel canvases and the record of
// every call per window.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/core/error.h"
#include "platform/ui/gdistate.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Pixels registered for one module's bitmap id; LoadBitmapW copies them into a new bitmap object
// on each load.
struct BitmapResource {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

// All GDI state lives in one table guarded by one recursive mutex, because helpers such as Obj and
// GetStockObject lock again while a caller already holds it. Objects and device contexts take
// handles from the same counter, so an object handle never equals a DC handle.
struct Gdi {
    std::recursive_mutex mu;
    // Handles grow by 4 from this value, so the first one handed out is 0x30004.
    uintptr_t next = 0x30000;
    std::map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    std::map<uintptr_t, std::shared_ptr<Dc>> dcs;
    // Stock objects by index, created on first request. GetSysColorBrush stores its brushes here
    // too, under 1000 plus the color index.
    std::map<int, HGDIOBJ> stock;
    std::map<HWND, std::shared_ptr<Canvas>> canvases;
    std::map<HWND, std::vector<qx::ui::GdiCall>> logs;
    // Keyed by module handle and resource id.
    std::map<std::pair<uintptr_t, int>, BitmapResource> bitmaps;
    // One font per face name and point size, shared by every dialog that asks for it.
    std::map<std::pair<std::u16string, int>, HFONT> dialogFonts;
    qx::ui::GdiCounts counts;
};

Gdi& G() {
    // The table is allocated once and never destroyed, so it is still there during static
    // destruction.
    static auto* g = new Gdi();
    return *g;
}
using GLock = std::lock_guard<std::recursive_mutex>;

uintptr_t Key(const void* h) { return reinterpret_cast<uintptr_t>(h); }

HGDIOBJ AddObject(std::shared_ptr<GdiObject> o) {
    GLock lock(G().mu);
    // Stock objects count toward neither created nor live, so the counts cover only objects that
    // must be deleted.
    G().next += 4;
    if (!o->stock) {
        ++G().counts.created;
        ++G().counts.live;
    }
    G().objects[G().next] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(G().next);
}

std::shared_ptr<GdiObject> Obj(HGDIOBJ h) {
    GLock lock(G().mu);
    auto it = G().objects.find(Key(h));
    return it == G().objects.end() ? nullptr : it->second;
}

std::shared_ptr<Dc> DcOf(HDC h) {
    GLock lock(G().mu);
    auto it = G().dcs.find(Key(h));
    return it == G().dcs.end() ? nullptr : it->second;
}

HDC AddDc(std::shared_ptr<Dc> dc) {
    GLock lock(G().mu);
    G().next += 4;
    // A new DC starts with the black pen, white brush and system font. Each one's selection count
    // is raised so that RemoveDc's lowering stays balanced.
    dc->pen = GetStockObject(BLACK_PEN);
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->font = GetStockObject(SYSTEM_FONT);
    for (HGDIOBJ h : {dc->pen, dc->brush, dc->font})
        if (auto o = Obj(h)) ++o->selectedIn;
    ++G().counts.dcsOpen;
    G().dcs[G().next] = std::move(dc);
    return reinterpret_cast<HDC>(G().next);
}

void RemoveDc(HDC h) {
    GLock lock(G().mu);
    auto it = G().dcs.find(Key(h));
    if (it == G().dcs.end()) return;
    // Closing a DC releases what is selected into its four slots. The default bitmap of a memory
    // DC is then erased outright, since it is stock-marked and DeleteObject keeps such objects.
    for (HGDIOBJ o : {it->second->pen, it->second->brush, it->second->font, it->second->bitmap})
        if (auto obj = Obj(o)) --obj->selectedIn;
    if (it->second->defaultBitmap) G().objects.erase(Key(it->second->defaultBitmap));
    G().dcs.erase(it);
    --G().counts.dcsOpen;
}

// Calls on all DCs of one window append to one list in call order, until ClearDrawLog or ResetGdi.
void Record(const std::shared_ptr<Dc>& dc, std::string name, std::vector<long long> args, std::u16string text = {}) {
    GLock lock(G().mu);
    G().logs[dc->window].push_back(qx::ui::GdiCall{std::move(name), std::move(args), std::move(text)});
}

// A memory DC draws into its selected bitmap and a window DC into that window's canvas. A DC with
// neither draws nothing and only logs.
std::shared_ptr<Canvas> Target(const std::shared_ptr<Dc>& dc) {
    if (dc->memory) {
        auto b = Obj(dc->bitmap);
        return b ? b->bitmap : nullptr;
    }
    return dc->window ? WindowCanvas(dc->window) : nullptr;
}

LOGFONTW FontOf(const std::shared_ptr<Dc>& dc) {
    auto f = Obj(dc->font);
    return f ? f->font : LOGFONTW{};
}

// A height of 0 means a 12-pixel cell, and a negative height is used by its magnitude. With no
// width, the average is half the cell rounded up: height -13 gives cell 13 and width 7.
int CellHeight(const LOGFONTW& f) { return f.lfHeight == 0 ? 12 : std::abs(f.lfHeight); }
int AverageWidth(const LOGFONTW& f) { return f.lfWidth > 0 ? f.lfWidth : std::max(1, (CellHeight(f) + 1) / 2); }
// Code units from 1100 up count as double width, except the range FF61 to FF9F.
bool FullWidth(char16_t c) { return c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFF9F); }
// A proportional font draws its narrow characters at half the average width.
bool Proportional(const LOGFONTW& f) { return (f.lfPitchAndFamily & 3) == VARIABLE_PITCH; }
bool Narrow(char16_t c) { return std::u16string_view(u"ijlI.,:;!|'").find(c) != std::u16string_view::npos; }
// With cell 12 and average 6, 'a' is 6 wide, a double-width character 12, and 'i' in a
// proportional font 3.
int CharWidth(const LOGFONTW& f, char16_t c) {
    if (FullWidth(c)) return 2 * AverageWidth(f);
    if (Proportional(f) && Narrow(c)) return std::max(1, AverageWidth(f) / 2);
    return AverageWidth(f);
}
int TextWidth(const LOGFONTW& f, std::u16string_view s) {
    int w = 0;
    for (char16_t c : s) w += CharWidth(f, c);
    return w;
}

// The rectangle is clipped to the canvas, with right and bottom exclusive, so {0,0,2,2} sets four
// pixels.
void Fill(Canvas& c, RECT r, COLORREF color) {
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, c.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, c.width); ++x) c.Set(x, y, color);
}

// Bresenham's line, with each point stamped as a width-by-width square around it (width 3 covers
// offsets -1 to 1). With last false the end point is left out, as LineTo needs; with last true it
// is drawn.
void Line(Canvas& c, int x0, int y0, int x1, int y1, COLORREF color, int width, bool last) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        if (x0 == x1 && y0 == y1) {
            if (!last) break;
        }
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < width; ++j) c.Set(x0 + i - width / 2, y0 + j - width / 2, color);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Each character is drawn as its glyph in its cell: the window system's
// face, whatever face the font names, with the em twice the average width
// wide and the cell high, on the baseline at the ascent. A character without
// a glyph is drawn as the outline of its cell: enough to see where text is
// and how long it is.
void DrawText(const std::shared_ptr<Dc>& dc, int x, int y, std::u16string_view text) {
    auto canvas = Target(dc);
    if (!canvas) return;
    LOGFONTW f = FontOf(dc);
    int h = CellHeight(f);
    // The ascent is four fifths of the cell, rounded: a 12-pixel cell puts the baseline 10 pixels
    // down, the figure GetTextMetricsW also reports.
    int ascent = (h * 4 + 2) / 5;
    // An opaque background fills the whole string's extent before any glyph is drawn.
    if (dc->bkMode == OPAQUE) Fill(*canvas, RECT{x, y, x + TextWidth(f, text), y + h}, dc->bkColor);
    for (char16_t ch : text) {
        int w = CharWidth(f, ch);
        // Spaces, the ideographic space and cells two pixels wide or less get no outline.
        if (!DrawGlyph(*canvas, RECT{x, y, x + w, y + h}, y + ascent, 2 * AverageWidth(f), h, ch, dc->textColor) &&
            ch != u' ' && ch != 0x3000 && w > 2) {
            // The box is as tall as the ascent and centered in the cell: for cell 12 and ascent 10
            // it runs from y+1 to y+10.
            int top = y + h - ascent - (h - ascent) / 2, bottom = y + h - (h - ascent) / 2 - 1;
            Line(*canvas, x + 1, top, x + w - 2, top, dc->textColor, 1, true);
            Line(*canvas, x + w - 2, top, x + w - 2, bottom, dc->textColor, 1, true);
            Line(*canvas, x + w - 2, bottom, x + 1, bottom, dc->textColor, 1, true);
            Line(*canvas, x + 1, bottom, x + 1, top, dc->textColor, 1, true);
        }
        x += w;
    }
}

// The inverting codes keep colors to 24 bits, and any unlisted raster code copies the source.
COLORREF Rop(DWORD rop, COLORREF src, COLORREF dst, COLORREF pat) {
    switch (rop) {
        case SRCCOPY: return src;
        case SRCPAINT: return src | dst;
        case SRCAND: return src & dst;
        case SRCINVERT: return (src ^ dst) & 0xFFFFFF;
        case NOTSRCCOPY: return ~src & 0xFFFFFF;
        case PATCOPY: return pat;
        case BLACKNESS: return 0;
        case WHITENESS: return 0xFFFFFF;
        default: return src;
    }
}

std::shared_ptr<GdiObject> NewObject(ObjKind kind) {
    auto o = std::make_shared<GdiObject>();
    o->kind = kind;
    return o;
}

HBITMAP NewBitmap(int w, int h, int bpp, COLORREF fill) {
    auto o = NewObject(ObjKind::Bitmap);
    o->bitmap = std::make_shared<Canvas>(std::max(w, 0), std::max(h, 0), fill);
    o->bitsPixel = bpp;
    return static_cast<HBITMAP>(AddObject(o));
}

}  // namespace

namespace qx::ui::detail {

std::shared_ptr<Canvas> WindowCanvas(HWND window) {
    RECT rc{};
    if (!GetClientRect(window, &rc)) return nullptr;
    GLock lock(G().mu);
    auto& c = G().canvases[window];
    // The canvas is made on first use and made again, blank, whenever the client size changes, so
    // pixels drawn before a resize are lost.
    if (!c || c->width != rc.right || c->height != rc.bottom) c = std::make_shared<Canvas>(rc.right, rc.bottom);
    return c;
}

HFONT DialogFont(const DialogTemplate& t) {
    GLock lock(G().mu);
    auto key = std::make_pair(t.fontName, t.fontPoints);
    auto it = G().dialogFonts.find(key);
    if (it != G().dialogFonts.end()) return it->second;
    auto o = NewObject(ObjKind::Font);
    o->stock = true;  // owned by the system, like the dialog manager's fonts
    // Points become pixels at 96 per inch as a negative character height: 9 points gives -(864 +
    // 36) / 72 = -12.
    o->font.lfHeight = -(t.fontPoints * 96 + 36) / 72;
    o->font.lfWeight = FW_NORMAL;
    o->font.lfCharSet = SHIFTJIS_CHARSET;
    // The face name is cut to LF_FACESIZE - 1 units.
    std::copy_n(t.fontName.begin(), std::min<size_t>(t.fontName.size(), LF_FACESIZE - 1), o->font.lfFaceName);
    auto h = static_cast<HFONT>(AddObject(o));
    G().dialogFonts[key] = h;
    return h;
}

// Non-stock objects are erased and stock ones kept with their selection counts reset, so handles
// cached in the stock and dialog-font tables stay valid. DCs, canvases, logs and counts start
// over, and registered bitmaps are kept.
void ResetGdi() {
    GLock lock(G().mu);
    for (auto it = G().objects.begin(); it != G().objects.end();) {
        if (it->second->stock) {
            it->second->selectedIn = 0;
            ++it;
        } else {
            it = G().objects.erase(it);
        }
    }
    G().dcs.clear();
    G().canvases.clear();
    G().logs.clear();
    G().counts = qx::ui::GdiCounts{};
}

void KeepBitmaps(HINSTANCE module, const std::function<void()>& make) {
    KeepModuleEntries(G().bitmaps, G().mu, Key(module), make);
}

void DropBitmaps(HINSTANCE module) {
    GLock lock(G().mu);
    // Drops every bitmap registered under the module, whatever its id.
    std::erase_if(G().bitmaps, [key = Key(module)](const auto& entry) { return entry.first.first == key; });
}

}  // namespace qx::ui::detail

// ---------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int i) {
    // Each stock index makes its object once, and later calls return the same handle. An unlisted
    // index returns null and makes nothing.
    GLock lock(G().mu);
    auto it = G().stock.find(i);
    if (it != G().stock.end()) return it->second;
    std::shared_ptr<GdiObject> o;
    switch (i) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
        case NULL_BRUSH: {
            // The table is indexed by the stock number itself, which relies on WHITE_BRUSH through
            // NULL_BRUSH being 0 to 5 in this order.
            static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                              RGB(64, 64, 64), RGB(0, 0, 0), 0};
            o = NewObject(ObjKind::Brush);
            o->color = colors[i];
            o->nullBrush = i == NULL_BRUSH;
            break;
        }
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN:
            o = NewObject(ObjKind::Pen);
            o->color = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
            o->penStyle = i == NULL_PEN ? PS_NULL : PS_SOLID;
            break;
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT:
            o = NewObject(ObjKind::Font);
            // The system font gets a positive 16-pixel cell height and bold weight, and
            // DEFAULT_GUI_FONT a 12-pixel character height.
            o->font.lfHeight = i == SYSTEM_FONT ? 16 : -12;
            o->font.lfWeight = i == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
            o->font.lfCharSet = SHIFTJIS_CHARSET;
            break;
        default: return nullptr;
    }
    o->stock = true;
    HGDIOBJ h = AddObject(o);
    G().stock[i] = h;
    return h;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto o = NewObject(ObjKind::Pen);
    o->penStyle = style;
    // A width of 0 or less draws as one pixel, and the color loses any high byte.
    o->penWidth = std::max(width, 1);
    o->color = color & 0xFFFFFF;
    return static_cast<HPEN>(AddObject(o));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto o = NewObject(ObjKind::Brush);
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(AddObject(o));
}

namespace {

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE: return RGB(240, 240, 240);
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_BACKGROUND: return RGB(0, 120, 215);
        default: return RGB(0, 0, 0);
    }
}

}  // namespace

HBRUSH GetSysColorBrush(int index) {
    GLock lock(G().mu);
    // The offset of 1000 keeps these brushes apart from stock-object indices in the shared table,
    // and each color index gets one brush that later calls reuse.
    int key = 1000 + index;
    auto it = G().stock.find(key);
    if (it != G().stock.end()) return static_cast<HBRUSH>(it->second);
    auto o = NewObject(ObjKind::Brush);
    o->color = GetSysColor(index);
    o->stock = true;
    HGDIOBJ h = AddObject(o);
    G().stock[key] = h;
    return static_cast<HBRUSH>(h);
}

namespace {

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = NewObject(ObjKind::Font);
    o->font = *lf;
    // The face name is forced to end within LF_FACESIZE units even if the caller's copy does not.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(AddObject(o));
}

}  // namespace

HFONT CreateFontW(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfEscapement = esc;
    lf.lfOrientation = orient;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strike);
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(outPrec);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrec);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
    // Copying stops at the face's terminator or after LF_FACESIZE - 1 units, and a null face
    // leaves the name empty.
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    // A size that is not positive gives no bitmap; otherwise the bitmap is black and 24 bits deep.
    if (cx <= 0 || cy <= 0) return nullptr;
    return NewBitmap(cx, cy, 24, RGB(0, 0, 0));
}

HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
    // Only integer resource ids are looked up, and the module's bitmaps are made on demand before
    // the lookup.
    if (!IS_INTRESOURCE(name)) return nullptr;
    MakeResources(inst, qx::ui::ResourceKind::Bitmaps);
    BitmapResource res;
    {
        GLock lock(G().mu);
        auto it = G().bitmaps.find({Key(inst), static_cast<int>(reinterpret_cast<ULONG_PTR>(name))});
        if (it == G().bitmaps.end()) {
            SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
            return nullptr;
        }
        res = it->second;
    }
    // The pixels go into a fresh object, so drawing on one loaded bitmap leaves the registered
    // pixels and other loads unchanged.
    HBITMAP b = NewBitmap(res.width, res.height, 24, 0);
    Obj(b)->bitmap->pixels = res.pixels;
    return b;
}

BOOL DeleteObject(HGDIOBJ h) {
    GLock lock(G().mu);
    auto it = G().objects.find(Key(h));
    if (it == G().objects.end()) return FALSE;
    // Deleting a stock object reports success but keeps it, and an unknown handle reports FALSE.
    if (it->second->stock) return TRUE;
    // An object still selected into a device context is not deleted.
    if (it->second->selectedIn > 0) return FALSE;
    G().objects.erase(it);
    ++G().counts.deleted;
    --G().counts.live;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = DcOf(hdc);
    auto o = Obj(h);
    if (!dc || !o) return nullptr;
    GLock lock(G().mu);
    HGDIOBJ* slot = nullptr;
    // Bitmaps go only into memory DCs, and every other kind replaces the matching slot.
    switch (o->kind) {
        case ObjKind::Pen: slot = &dc->pen; break;
        case ObjKind::Brush: slot = &dc->brush; break;
        case ObjKind::Font: slot = &dc->font; break;
        case ObjKind::Bitmap:
            if (!dc->memory) return nullptr;
            slot = &dc->bitmap;
            break;
    }
    // The previous object's selection count drops and the new one's rises, and the old handle is
    // returned so it can be selected back.
    HGDIOBJ old = *slot;
    if (auto prev = Obj(old)) --prev->selectedIn;
    *slot = h;
    ++o->selectedIn;
    Record(dc, "SelectObject", {static_cast<long long>(o->kind)});
    return old;
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
    auto o = Obj(h);
    if (!o) return 0;
    if (o->kind == ObjKind::Bitmap) {
        // With no buffer, the size needed is returned, and a buffer smaller than the structure
        // gets nothing. Pens and brushes give 0.
        if (!pv) return sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmWidth = o->bitmap->width;
        bm.bmHeight = o->bitmap->height;
        // Rows are padded to whole 16-bit words: 10 pixels at 24 bits is 240 bits, rounded to 15
        // words, so 30 bytes.
        bm.bmWidthBytes = ((o->bitmap->width * o->bitsPixel + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(o->bitsPixel);
        *static_cast<BITMAP*>(pv) = bm;
        return sizeof(BITMAP);
    }
    if (o->kind == ObjKind::Font) {
        if (!pv) return sizeof(LOGFONTW);
        if (c < static_cast<int>(sizeof(LOGFONTW))) return 0;
        *static_cast<LOGFONTW*>(pv) = o->font;
        return sizeof(LOGFONTW);
    }
    return 0;
}

// ---------------------------------------------------------------- device contexts

HDC GetDC(HWND hWnd) {
    // A null window gives a DC with no window, which only logs. A handle that is not a window
    // gives null.
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    auto dc = std::make_shared<Dc>();
    dc->window = hWnd;
    return AddDc(dc);
}

int ReleaseDC(HWND, HDC hDC) {
    auto dc = DcOf(hDC);
    // Memory DCs must be closed with DeleteDC, because ReleaseDC refuses them.
    if (!dc || dc->memory) return 0;
    RemoveDc(hDC);
    return 1;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    if (!IsWindow(hWnd)) return nullptr;
    // The whole window is validated, the paint rectangle is the whole client area, and the
    // background is always reported as needing erasure.
    ValidateRect(hWnd, nullptr);
    auto dc = std::make_shared<Dc>();
    dc->window = hWnd;
    dc->paint = true;
    HDC h = AddDc(dc);
    if (ps) {
        *ps = PAINTSTRUCT{};
        ps->hdc = h;
        ps->fErase = TRUE;
        GetClientRect(hWnd, &ps->rcPaint);
    }
    return h;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    RemoveDc(ps->hdc);
    return TRUE;
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<Dc>();
    dc->memory = true;
    HDC h = AddDc(dc);
    GLock lock(G().mu);
    // A memory device context starts with a 1 x 1 monochrome bitmap.
    auto o = NewObject(ObjKind::Bitmap);
    // The default bitmap is stock-marked, so it is not counted as created and DeleteObject keeps
    // it. RemoveDc erases it when the DC closes.
    o->stock = true;
    o->bitmap = std::make_shared<Canvas>(1, 1, 0);
    o->bitsPixel = 1;
    HGDIOBJ b = AddObject(o);
    dc->bitmap = b;
    dc->defaultBitmap = b;
    ++o->selectedIn;
    return h;
}

BOOL DeleteDC(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    RemoveDc(hdc);
    return TRUE;
}

HWND WindowFromDC(HDC hdc) {
    auto dc = DcOf(hdc);
    return dc ? dc->window : nullptr;
}

int SetMapMode(HDC hdc, int mode) {
    auto dc = DcOf(hdc);
    // Modes outside MM_TEXT to MM_ANISOTROPIC are rejected with 0 and leave the mode unchanged.
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    Record(dc, "SetMapMode", {mode});
    return old;
}

int GetMapMode(HDC hdc) {
    auto dc = DcOf(hdc);
    return dc ? dc->mapMode : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    auto dc = DcOf(hdc);
    // An unknown DC returns 0xFFFFFFFF instead of a previous color, and stored colors keep only 24
    // bits.
    if (!dc) return 0xFFFFFFFF;
    COLORREF old = dc->textColor;
    dc->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    auto dc = DcOf(hdc);
    if (!dc) return 0xFFFFFFFF;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    auto dc = DcOf(hdc);
    if (!dc) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int SetStretchBltMode(HDC hdc, int mode) {
    auto dc = DcOf(hdc);
    if (!dc) return 0;
    int old = dc->stretchMode;
    dc->stretchMode = mode;
    Record(dc, "SetStretchBltMode", {mode});
    return old;
}

// ---------------------------------------------------------------- drawing

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    // The call is logged even when the DC has no target to draw on.
    Record(dc, "Rectangle", {l, t, r, b});
    auto canvas = Target(dc);
    if (!canvas) return TRUE;
    auto brush = Obj(dc->brush);
    auto pen = Obj(dc->pen);
    // The brush fills the exclusive rectangle, and the pen then outlines its last row and column
    // inclusive, so {0,0,4,4} fills and frames pixels 0 to 3.
    if (brush && !brush->nullBrush) Fill(*canvas, RECT{l, t, r, b}, brush->color);
    if (pen && pen->penStyle != PS_NULL) {
        Line(*canvas, l, t, r - 1, t, pen->color, pen->penWidth, true);
        Line(*canvas, r - 1, t, r - 1, b - 1, pen->color, pen->penWidth, true);
        Line(*canvas, r - 1, b - 1, l, b - 1, pen->color, pen->penWidth, true);
        Line(*canvas, l, b - 1, l, t, pen->color, pen->penWidth, true);
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->cur;
    dc->cur = POINT{x, y};
    Record(dc, "MoveToEx", {x, y});
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    Record(dc, "LineTo", {x, y});
    auto canvas = Target(dc);
    auto pen = Obj(dc->pen);
    // The end point is left unpainted and becomes the new current position, so chained LineTo
    // calls do not paint shared corners twice.
    if (canvas && pen && pen->penStyle != PS_NULL)
        Line(*canvas, dc->cur.x, dc->cur.y, x, y, pen->color, pen->penWidth, false);
    dc->cur = POINT{x, y};
    return TRUE;
}

int FillRect(HDC hdc, const RECT* r, HBRUSH hbr) {
    auto dc = DcOf(hdc);
    auto brush = Obj(hbr);
    if (!dc || !r || !brush) return 0;
    Record(dc, "FillRect", {r->left, r->top, r->right, r->bottom});
    if (auto canvas = Target(dc); canvas && !brush->nullBrush) Fill(*canvas, *r, brush->color);
    return 1;
}

BOOL StretchBlt(HDC hdst, int xd, int yd, int wd, int hd, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
    auto dst = DcOf(hdst);
    if (!dst) return FALSE;
    auto src = hsrc ? DcOf(hsrc) : nullptr;
    // The pattern, blackness and whiteness codes need no source DC, and every other code fails
    // without one.
    bool needsSource = rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS;
    if (needsSource && !src) return FALSE;
    Record(dst, "StretchBlt", {xd, yd, wd, hd, xs, ys, ws, hs, static_cast<long long>(rop)});
    auto to = Target(dst);
    auto from = src ? Target(src) : nullptr;
    // With a zero size or no target nothing is drawn, but the call still succeeds after logging.
    if (!to || wd == 0 || hd == 0) return TRUE;
    auto brush = Obj(dst->brush);
    COLORREF pat = brush ? brush->color : 0;
    for (int j = 0; j < std::abs(hd); ++j) {
        for (int i = 0; i < std::abs(wd); ++i) {
            // A negative width or height mirrors: with xd 10 and wd -3 the destination columns are
            // 9, 8 and 7.
            int dx = wd > 0 ? xd + i : xd - 1 - i, dy = hd > 0 ? yd + j : yd - 1 - j;
            COLORREF s = 0;
            if (from && ws != 0 && hs != 0) {
                // Source pixels are picked by scaling down to the lower index: ws 2 over wd 4
                // reads source columns 0, 0, 1, 1 from xs. With no source or a zero source size, s
                // stays black.
                int sx = xs + static_cast<int>(static_cast<long long>(i) * ws / std::abs(wd));
                int sy = ys + static_cast<int>(static_cast<long long>(j) * hs / std::abs(hd));
                s = from->At(sx, sy);
            }
            to->Set(dx, dy, Rop(rop, s, to->At(dx, dy), pat));
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    Record(dc, "BitBlt", {x, y, cx, cy, x1, y1, static_cast<long long>(rop)});
    // The log gets a BitBlt entry and then a StretchBlt entry for the same call.
    return StretchBlt(hdc, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR s, UINT c, const INT*) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    std::u16string text = s ? std::u16string(s, c) : std::u16string();
    Record(dc, "ExtTextOutW", {x, y, static_cast<long long>(options)}, text);
    // With ETO_OPAQUE and a rectangle, the rectangle is filled in the background color before the
    // text is drawn.
    if ((options & ETO_OPAQUE) && r)
        if (auto canvas = Target(dc)) Fill(*canvas, *r, dc->bkColor);
    DrawText(dc, x, y, text);
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR s, int c) {
    auto dc = DcOf(hdc);
    if (!dc || c < 0) return FALSE;
    std::u16string text = s ? std::u16string(s, static_cast<size_t>(c)) : std::u16string();
    Record(dc, "TextOutW", {x, y}, text);
    DrawText(dc, x, y, text);
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR s, int c, LPRECT r, UINT format) {
    auto dc = DcOf(hdc);
    if (!dc || !s || !r) return 0;
    // A negative count means a terminated string.
    std::u16string raw = c < 0 ? std::u16string(s) : std::u16string(s, static_cast<size_t>(c));
    std::u16string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Unless DT_NOPREFIX is set, each & is dropped and the next character kept as it is.
        // "&File" becomes "File", "a&&b" becomes "a&b", and a trailing & vanishes.
        if (raw[i] == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < raw.size() && raw[i + 1] == u'&') text.push_back(u'&');
            ++i;
            if (i < raw.size() && raw[i] != u'&') text.push_back(raw[i]);
            continue;
        }
        text.push_back(raw[i]);
    }
    LOGFONTW f = FontOf(dc);
    int w = TextWidth(f, text), h = CellHeight(f);
    // DT_CALCRECT sets the rectangle to one line of the text's width and cell height, and nothing
    // is drawn or logged.
    if (format & DT_CALCRECT) {
        r->right = r->left + w;
        r->bottom = r->top + h;
        return h;
    }
    Record(dc, "DrawTextW", {r->left, r->top, r->right, r->bottom, static_cast<long long>(format)}, text);
    int x = r->left, y = r->top;
    // Text wider than the rectangle starts left of it when centered or right-aligned. Vertical
    // centering needs DT_SINGLELINE, and no clipping or wrapping is done.
    if (format & DT_CENTER) x = r->left + (r->right - r->left - w) / 2;
    else if (format & DT_RIGHT) x = r->right - w;
    if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) y = r->top + (r->bottom - r->top - h) / 2;
    DrawText(dc, x, y, text);
    return h;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    auto dc = DcOf(hdc);
    if (!dc || !tm) return FALSE;
    LOGFONTW f = FontOf(dc);
    int h = CellHeight(f);
    *tm = TEXTMETRICW{};
    tm->tmHeight = h;
    // The metrics use the same formulas as drawing, so measured and drawn text agree.
    tm->tmAscent = (h * 4 + 2) / 5;
    tm->tmDescent = h - tm->tmAscent;
    tm->tmAveCharWidth = AverageWidth(f);
    tm->tmMaxCharWidth = 2 * AverageWidth(f);
    tm->tmWeight = f.lfWeight ? f.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = u'?';
    tm->tmBreakChar = u' ';
    tm->tmItalic = f.lfItalic;
    tm->tmUnderlined = f.lfUnderline;
    tm->tmStruckOut = f.lfStrikeOut;
    tm->tmPitchAndFamily = f.lfPitchAndFamily;
    tm->tmCharSet = f.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int c, LPSIZE size) {
    auto dc = DcOf(hdc);
    // A null string is accepted only with count 0 and then measures 0 wide.
    if (!dc || !size || c < 0 || (!s && c > 0)) return FALSE;
    LOGFONTW f = FontOf(dc);
    size->cx = TextWidth(f, std::u16string_view(s ? s : u"", static_cast<size_t>(c)));
    size->cy = CellHeight(f);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    auto dc = DcOf(hdc);
    if (!dc || !icon) return FALSE;
    Record(dc, "DrawIcon", {x, y});
    // Any icon draws as a solid dark blue 24-pixel square, inset 4 pixels.
    if (auto canvas = Target(dc)) Fill(*canvas, RECT{x + 4, y + 4, x + 28, y + 28}, RGB(0, 0, 128));
    return TRUE;
}

// ---------------------------------------------------------------- looking

namespace qx::ui {

void RegisterBitmap(HINSTANCE module, int id, int width, int height, std::vector<COLORREF> pixels) {
    // Missing pixels are padded with white and extra ones dropped, so the vector always holds
    // width times height entries. A negative size counts as 0.
    pixels.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0xFFFFFF);
    GLock lock(G().mu);
    G().bitmaps[{Key(module), id}] = BitmapResource{width, height, std::move(pixels)};
}

std::vector<GdiCall> DrawLog(HWND window) {
    GLock lock(G().mu);
    auto it = G().logs.find(window);
    // A copy is returned, so later drawing does not change a log already taken.
    return it == G().logs.end() ? std::vector<GdiCall>{} : it->second;
}

void ClearDrawLog(HWND window) {
    GLock lock(G().mu);
    G().logs.erase(window);
}

GdiCounts GdiObjectCounts() {
    GLock lock(G().mu);
    return G().counts;
}

COLORREF WindowPixel(HWND window, int x, int y) {
    auto c = WindowCanvas(window);
    // Reading a pixel makes or resizes the window's canvas, as WindowCanvas does. A window without
    // a client rectangle gives 0xFFFFFFFF.
    return c ? c->At(x, y) : 0xFFFFFFFF;
}

}  // namespace qx::ui
