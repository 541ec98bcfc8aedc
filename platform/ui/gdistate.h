// Internal state of the GDI part: objects, device contexts and the pixel
// canvases they draw on.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/gdi.h"

namespace qx::ui::detail {

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
        : width(w), height(h), pixels(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), fill) {}
    void Set(int x, int y, COLORREF c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
    }
    COLORREF At(int x, int y) const {
        return (x >= 0 && y >= 0 && x < width && y < height) ? pixels[static_cast<size_t>(y) * width + x]
                                                             : RGB(255, 255, 255);
    }
};

enum class ObjKind { Pen, Brush, Font, Bitmap };

struct GdiObject {
    ObjKind kind = ObjKind::Pen;
    bool stock = false;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF color = 0;
    bool nullBrush = false;
    LOGFONTW font{};
    std::shared_ptr<Canvas> bitmap;
    int bitsPixel = 24;
    int selectedIn = 0;  // device contexts that hold it
};

struct Dc {
    HWND window = nullptr;
    bool memory = false;
    bool paint = false;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
    HGDIOBJ defaultBitmap = nullptr;  // the 1 x 1 bitmap a memory DC starts with
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int mapMode = MM_TEXT;
    int stretchMode = BLACKONWHITE;
    POINT cur{0, 0};
};

// The canvas a window draws on, sized to its client area.
std::shared_ptr<Canvas> WindowCanvas(HWND window);

}  // namespace qx::ui::detail
