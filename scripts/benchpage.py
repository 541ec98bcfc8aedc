#!/usr/bin/env python3
"""Writes the benchmark label page: 1248 x 2400 dots (104 x 200 mm at 12 dots/mm)
with a frame, ruled lines, text-like cells, a barcode and a dithered grey ramp.

  benchpage.py pbm OUT.pbm           the page as a 1-bit portable bitmap
  benchpage.py raster OUT.ras PAGES  the same bits as an uncompressed cups
                                     raster stream (version 3, big-endian) of
                                     PAGES pages (1 = black)
  benchpage.py check STREAM PAGES    reads the raster blocks of each page of a
                                     printer stream back into a bitmap and
                                     fails unless each of the PAGES pages is
                                     the benchmark page, every dot of it
"""
import re
import struct
import sys

W, H = 1248, 2400
BAYER = [[0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
         [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
         [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
         [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21]]


def page():
    rows = [bytearray(W) for _ in range(H)]  # 1 = black

    def box(l, t, r, b):
        for y in range(max(t, 0), min(b, H)):
            rows[y][max(l, 0):min(r, W)] = b"\x01" * (min(r, W) - max(l, 0))

    # Frame, 8 dots wide, 24 dots in from the edge.
    box(24, 24, W - 24, 32); box(24, H - 32, W - 24, H - 24)
    box(24, 24, 32, H - 24); box(W - 32, 24, W - 24, H - 24)
    # Ruled lines between the fields.
    for y in (300, 700, 1100, 1500, 1900):
        box(32, y, W - 32, y + 4)
    # Text-like cells: rows of glyph boxes with strokes, in four fields.
    seed = 12345
    for field, top in enumerate((80, 340, 740, 1140)):
        for line in range(4 if field else 2):
            y0 = top + line * 56
            x = 60
            while x < W - 120:
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                w = 20 + seed % 16
                if seed % 7 == 0:
                    x += 24  # a word gap
                    continue
                box(x, y0, x + 4, y0 + 40)                   # stem
                box(x, y0 + (seed >> 8) % 30, x + w, y0 + (seed >> 8) % 30 + 4)  # bar
                box(x + w - 4, y0 + 10, x + w, y0 + 40)      # second stem
                x += w + 8
    # A barcode: bars of 1 to 4 modules of 4 dots, 400 dots high.
    x, seed = 100, 777
    while x < W - 140:
        seed = (seed * 69069 + 1) & 0xFFFFFFFF
        bar = 4 * (1 + (seed >> 16) % 4)
        space = 4 * (1 + (seed >> 20) % 3)
        box(x, 1550, x + bar, 1850)
        x += bar + space
    # A grey ramp, ordered-dithered, white at the left to black at the right.
    for y in range(1950, 2300):
        r = rows[y]
        m = BAYER[y & 7]
        for xx in range(60, W - 60):
            grey = 255 - (xx - 60) * 255 // (W - 121)
            r[xx] = 1 if grey < 4 * m[xx & 7] + 2 else 0
    return rows


def pack(rows):
    out = []
    for r in rows:
        b = bytearray((W + 7) // 8)
        for x in range(W):
            if r[x]:
                b[x >> 3] |= 0x80 >> (x & 7)
        out.append(bytes(b))
    return out


def raster_header():
    # The version 2 page header, big-endian after the "RaS3" sync word of an
    # uncompressed stream: 4
    # strings of 64, 41 words, 40 further words,
    # 16 strings of 64 and 3 strings of 64; 1796 bytes in all.
    strings = b"\0" * 256
    hw = 300
    words = [0] * 41
    words[5] = words[6] = hw                          # HWResolution
    words[24] = 295; words[25] = 567                  # PageSize in points
    words[21] = 1                                     # NumCopies
    words[29] = W; words[30] = H                      # cupsWidth, cupsHeight
    words[32] = 1; words[33] = 1                      # bits per colour, per pixel
    words[34] = (W + 7) // 8                          # bytes per line
    words[36] = 3                                     # colour space K
    more = [0] * 40
    more[0] = 1                                       # cupsNumColors
    head = strings + struct.pack(">41I", *words) + struct.pack(">I", more[0])
    head += struct.pack(">f", 0.0) + struct.pack(">2f", 295.0, 567.0) + struct.pack(">4f", 0, 0, 295.0, 567.0)
    head += b"\0" * (16 * 4 + 16 * 4) + b"\0" * (16 * 64) + b"\0" * (3 * 64)
    assert len(head) == 1796, len(head)
    return head


def packets(stream):
    """The (mode, payload) of each NP packet: ESC N P, the number of length
    digits (3 digits), the mode, the length, the payload."""
    at = 0
    while at < len(stream):
        if stream[at:at + 3] != b"\x1bNP":
            raise ValueError(f"no packet at byte {at}")
        digits = int(stream[at + 3:at + 6])
        mode = chr(stream[at + 6])
        length = int(stream[at + 7:at + 7 + digits])
        start = at + 7 + digits
        yield mode, stream[start:start + length]
        at = start + length


def raster_pages(stream):
    """Each page's bitmap (rows of bytes) from its raster blocks: ESC H and
    ESC V give the dot column and row (from 1), ESC GB the block's width in
    bytes and its count of eight-row groups, then the bytes row by row."""
    rowbytes = (W + 7) // 8
    pages = []
    for mode, body in packets(stream):
        if mode == "3":
            pages.append([bytearray(rowbytes) for _ in range(H)])
            continue
        if mode != "0" or not pages:
            continue
        bits, x, y, i = pages[-1], 0, 0, 0
        while i < len(body):
            if body[i] != 0x1B:
                i += 1
                continue
            m = re.match(rb"\x1b(H|V)(\d+)|\x1bGB(\d{3})(\d{3})", body[i:i + 9])
            if not m:
                i += 1
                continue
            if m.group(1) == b"H":
                x = int(m.group(2)) - 1
            elif m.group(1) == b"V":
                y = int(m.group(2)) - 1
            else:
                width, groups = int(m.group(3)), int(m.group(4))
                data = body[i + 9:i + 9 + width * 8 * groups]
                if x % 8 or len(data) != width * 8 * groups:
                    raise ValueError("a raster block off the byte grid or cut short")
                for r in range(8 * groups):
                    row = data[r * width:(r + 1) * width]
                    if y + r < H:
                        bits[y + r][x // 8:x // 8 + width] = row
                    elif any(row):
                        raise ValueError("raster dots below the page")
                i += 9 + len(data)
                continue
            i += m.end()
    return pages


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "check":
        want = pack(page())
        with open(out, "rb") as f:
            got = raster_pages(f.read())
        if len(got) != int(sys.argv[3]):
            sys.exit(f"benchpage: {out} has {len(got)} pages, not {sys.argv[3]}")
        for n, bits in enumerate(got):
            bad = [y for y in range(H) if bytes(bits[y]) != want[y]]
            if bad:
                sys.exit(f"benchpage: page {n + 1} of {out} differs from the benchmark page "
                         f"in {len(bad)} rows, the first {bad[0]}")
        return
    packed = pack(page())
    with open(out, "wb") as f:
        if kind == "pbm":
            f.write(b"P4\n%d %d\n" % (W, H))
            f.write(b"".join(packed))
        else:
            pages = int(sys.argv[3])
            f.write(b"RaS3")
            body = raster_header() + b"".join(packed)
            for _ in range(pages):
                f.write(body)


if __name__ == "__main__":
    main()
