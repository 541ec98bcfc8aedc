// The raster image: the band bitmap as KVML raster blocks. Rows are taken in
// groups of eight; in each group the filled byte columns form runs (up to
// seven empty columns stay inside a run), and each run becomes one block of
// eight rows at its own position. Blank rows are skipped.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "driver/common/textconv.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"

namespace {

// One raster block: position, "GB" with the width and the block count, then
// eight rows of the run's bytes (rows past the bitmap are zero).
DWORD FormatRasterBlock(BYTE* dest, const RASTERSOURCE& src, DWORD column, DWORD width, DWORD row, DWORD rows,
                        const std::function<void(LONG*, LONG*)>& transform) {
    LONG x = static_cast<LONG>(8 * column);
    LONG y = static_cast<LONG>(row);
    transform(&x, &y);
    char head[64];
    int n = FormatHPosition(head, sizeof head, x);
    n += FormatVPosition(head + n, sizeof head - n, y);
    head[n++] = '\x1B';
    head[n++] = 'G';
    head[n++] = 'B';
    n += PutDecimal(head + n, static_cast<int32_t>(width), 3);
    n += PutDecimal(head + n, static_cast<int32_t>((rows - 1) / RASTER_GROUP_ROWS + 1), 3);
    std::memcpy(dest, head, n);
    BYTE* out = dest + n;
    for (DWORD r = 0; r < RASTER_GROUP_ROWS; ++r) {
        if (r < rows)
            std::memcpy(out, src.Bits + static_cast<size_t>(row + r) * src.RowBytes + column, width);
        else
            std::memset(out, 0, width);
        out += width;
    }
    return static_cast<DWORD>(out - dest);
}

uint64_t LoadWord(const BYTE* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The index of the highest-addressed non-zero byte of a word read from
// memory (not 0).
DWORD HighestByte(uint64_t word) {
    static_assert(std::endian::native == std::endian::little);
    return static_cast<DWORD>((63 - std::countl_zero(word)) / 8);
}

// to[i] |= from[i] for `length` bytes of two buffers that do not overlap
// (so the compiler may take many bytes at a time).
void OrInto(BYTE* __restrict to, const BYTE* __restrict from, DWORD length) {
    for (DWORD i = 0; i < length; ++i) to[i] = static_cast<BYTE>(to[i] | from[i]);
}

bool RowIsBlank(const BYTE* row, DWORD length) {
    DWORD i = 0;
    for (; i + 8 <= length; i += 8)
        if (LoadWord(row + i)) return false;
    for (; i < length; ++i)
        if (row[i]) return false;
    return true;
}

// The first non-zero byte of `bytes` at or after `from`, or `length`.
DWORD NextFilled(const BYTE* bytes, DWORD from, DWORD length) {
    DWORD c = from;
    while (c < length && (c & 7)) {
        if (bytes[c]) return c;
        ++c;
    }
    while (c + 8 <= length && LoadWord(bytes + c) == 0) c += 8;
    while (c < length && !bytes[c]) ++c;
    return c;
}

}  // namespace

void EncodeRaster(const RASTERSOURCE& src, BYTE* scratch, DWORD scratchSize,
                  const std::function<void(LONG*, LONG*)>& transform,
                  const std::function<void(const BYTE*, DWORD)>& send) {
    if (!src.Bits || !scratch || src.Width == 0 || src.Height == 0) return;
    const DWORD bytesPerRow = std::min<DWORD>((src.Width + 7) / 8, src.RowBytes);
    // A run wider than one block can carry in the scratch buffer is split.
    if (scratchSize <= RASTER_BLOCK_SLACK + RASTER_GROUP_ROWS) return;
    const DWORD widest = (scratchSize - RASTER_BLOCK_SLACK) / RASTER_GROUP_ROWS - 1;
    DWORD buffered = 0;
    auto sendBuffered = [&] {
        if (buffered) send(scratch, buffered);
        buffered = 0;
    };
    auto addBlock = [&](DWORD column, DWORD width, DWORD row, DWORD rows) {
        while (width > 0) {
            DWORD w = std::min(width, widest);
            if (buffered + RASTER_GROUP_ROWS * w + RASTER_BLOCK_SLACK >= scratchSize) sendBuffered();
            buffered += FormatRasterBlock(scratch + buffered, src, column, w, row, rows, transform);
            column += w;
            width -= w;
        }
    };

    // The columns of a group of rows that hold a dot: its rows or-ed together,
    // a word at a time.
    std::vector<BYTE> filled(bytesPerRow + 8);
    DWORD r = 0;
    while (r < src.Height) {
        const BYTE* rowBits = src.Bits + static_cast<size_t>(r) * src.RowBytes;
        if (RowIsBlank(rowBits, bytesPerRow)) {
            sendBuffered();
            ++r;
            continue;
        }
        const DWORD rows = std::min<DWORD>(RASTER_GROUP_ROWS, src.Height - r);
        std::memcpy(filled.data(), rowBits, bytesPerRow);
        for (DWORD k = 1; k < rows; ++k) OrInto(filled.data(), rowBits + static_cast<size_t>(k) * src.RowBytes, bytesPerRow);
        // Runs: filled columns with fewer than RASTER_GAP_COLUMNS empty ones
        // between them. The eight columns after a run's last filled one are
        // read as one word: while any is filled the run reaches the last
        // filled of them (the zero bytes past the row end none).
        static_assert(RASTER_GAP_COLUMNS == sizeof(uint64_t));
        DWORD c = NextFilled(filled.data(), 0, bytesPerRow);
        while (c < bytesPerRow) {
            const DWORD start = c;
            DWORD last = c;
            for (uint64_t ahead; (ahead = LoadWord(filled.data() + last + 1)) != 0;)
                last += 1 + HighestByte(ahead);
            c = NextFilled(filled.data(), last + 1 + RASTER_GAP_COLUMNS, bytesPerRow);
            addBlock(start, last - start + 1, r, rows);
        }
        r += rows;
    }
    sendBuffered();
}
