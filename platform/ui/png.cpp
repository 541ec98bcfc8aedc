// A window's picture as a PNG file: the window's own drawing with its
// visible children drawn over it, written with uncompressed deflate blocks.
#include <algorithm>
#include <cstdio>

#include "platform/ui/gdistate.h"
#include "platform/ui/uistate.h"

namespace {

using qx::ui::detail::Canvas;

// CRC-32 as PNG chunks use, with its table built on the first call; from lets the caller leave out
// the chunk's length, so only the type and body are covered.
uint32_t Crc(const std::vector<uint8_t>& data, size_t from) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < data.size(); ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes big-endian, as PNG stores its numbers.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    Put32(png, static_cast<uint32_t>(body.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc(png, start));
}

// Each row is a 0 filter byte followed by 8-bit red, green and blue for each pixel.
std::vector<uint8_t> Encode(const Canvas& c) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(c.height) * (1 + 3 * static_cast<size_t>(c.width)));
    for (int y = 0; y < c.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < c.width; ++x) {
            COLORREF p = c.At(x, y);
            raw.push_back(GetRValue(p));
            raw.push_back(GetGValue(p));
            raw.push_back(GetBValue(p));
        }
    }
    // A zlib header followed by stored blocks of at most 65535 bytes each: a byte that is 1 only
    // on the last block, then the length and its complement, both low byte first. The do-while
    // writes one empty final block even for an empty picture.
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed rows, written big-endian after the blocks as zlib requires.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(c.width));
    Put32(ihdr, static_cast<uint32_t>(c.height));
    // Bit depth 8, colour type 2 (RGB), then standard compression and filter, and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

void Composite(Canvas& into, HWND window, int ox, int oy) {
    // Copies the window's own canvas at the offset, if it has one; a window without a canvas adds
    // only its children.
    if (auto own = qx::ui::detail::WindowCanvas(window))
        for (int y = 0; y < own->height; ++y)
            for (int x = 0; x < own->width; ++x) into.Set(ox + x, oy + y, own->At(x, y));
    // Visible children are drawn after their parent and in GW_CHILD order, each one over the ones
    // before it; their positions are found from screen rectangles converted to this window's
    // client coordinates.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        POINT p{r.left, r.top};
        ScreenToClient(window, &p);
        Composite(into, child, ox + p.x, oy + p.y);
    }
}

}  // namespace

namespace qx::ui {

std::vector<uint8_t> WindowPng(HWND window) {
    RECT rc{};
    // An empty client area, or a failed GetClientRect, gives an empty vector.
    if (!GetClientRect(window, &rc) || rc.right <= 0 || rc.bottom <= 0) return {};
    Canvas picture(rc.right, rc.bottom);
    Composite(picture, window, 0, 0);
    return Encode(picture);
}

}  // namespace qx::ui
