#!/usr/bin/env python3
"""Writes the golden streams of tests/golden and their listings, from the
printer's command tables, the packet layout and the driver's conversion rules
(not from the driver's output).

Both jobs print one page on the default label (paper 0: 63 x 58 mm, printable
60 x 55 mm with offsets 0, gap 3 mm, 305 dpi, portrait, Position 1), so a page
point (x, y) is the printer point (x, y) and a position command carries the
value + 1.

black_bar.json: a black fill of [8, 16, 24, 20), byte columns 1 and 2 of rows
16 to 19, sent as one raster block.

example_label.json: examples/label.json without its image. The image's raster
is the engine's halftone of a grey ramp, which cannot be derived by hand, so
the golden job leaves it out; everything else is there: the frame as a box
command and the ruled line (LineByCommand on), the JAN-13 barcode of the
barcode bitmap, and three text items: "ZEPA X23", "ZEPA X21" and the numbered
create font "Serial" (resident font X22). Text positions and pitches follow
from the resident font table: the engine places each glyph from its baseline
origin by the advance the driver's font query gives (the font described at 10
points in an em of 8782 units), and the driver moves the baseline up by the
ascent to the character cell.
"""
import os

ESC = b"\x1b"
RESOLUTION = 305
UNITS_PER_EM = 8782


def esc(command):
    return ESC + command


def packet(mode, payload):
    """NP packet: ESC NP, three digits counting the length's digits, the
    mode, the length, the payload."""
    length = str(len(payload)).encode()
    return esc(b"NP") + b"%03d" % len(length) + mode + length + payload


# ---- Blocks every job has -------------------------------------------------

def job_header():
    """Speed row 2 (CS4), density level 3 letter A, base point 0/0, issue
    mode 0 (continuous), pitch offset 0, reflective sensor, label 696 x 756
    dots (length, width), gap 36 dots."""
    return [b"A", b"CS4", b"#E3A", b"A3V+000H+000", b"PM0", b"PO3+00", b"IG0", b"A106960756", b"TG36", b"Z"]


def page_header(document):
    """Block start, the job name (a name under 16 bytes stays whole), KC1."""
    return [b"A", b"WK" + document, b"KC1"]


def rotation():
    """The page body's rotation command; portrait: %0."""
    return b"%0"


def page_trailer():
    """One copy, cut command 0000 (no cut every n labels), block end."""
    return [b"Q1", b"~0000", b"Z"]


def position(x, y):
    """H and V position commands: the printer point + 1."""
    return [b"H%d" % (x + 1), b"V%d" % (y + 1)]


# ---- Ruled lines and boxes ------------------------------------------------

def box(corner0, corner2, w):
    """A rectangle stroked with a w-dot pen: the box's outer edge, h = w / 2
    outside the path, W + w across and H + w down."""
    x, y = min(corner0[0], corner2[0]), min(corner0[1], corner2[1])
    width, height = abs(corner2[0] - corner0[0]), abs(corner2[1] - corner0[1])
    h = w // 2
    return position(x - h, y - h) + [b"FW%02d%02dV%04dH%04d" % (w, w, height + w, width + w)]


def horizontal_rule(start, end, w):
    """A horizontal segment centred on the path: the smaller x, y - w / 2."""
    return position(min(start[0], end[0]), start[1] - w // 2) + [b"FW%02dH%04d" % (w, abs(end[0] - start[0]))]


# ---- Barcodes -------------------------------------------------------------

def to_dots(tenths_mm):
    """A length in 0.1 mm at the head density, rounded."""
    return (tenths_mm * RESOLUTION + 127) // 254


def jan13(x, y, expand, height_tenths_mm, data):
    """JAN-13 (kind 400, type letter 3, guide 0: B%c%02d%03d), at most 13
    data bytes and no count; the item's rotation and position first."""
    return [rotation()] + position(x, y) + [b"B3%02d%03d" % (expand, to_dots(height_tenths_mm)) + data[:13]]


# ---- Device fonts and text ------------------------------------------------

# Resident fonts used here: code, pitch (1 fixed), ascent, cell height,
# average width, extra height (all dots). The create font "Serial" takes the
# row of "ZEPA X22" (its resident name X22, fixed pitch).
RESIDENT = {
    "ZEPA X21": (b"X21", 1, 13, 17, 17, 0),
    "ZEPA X22": (b"X22", 1, 19, 22, 24, 2),
    "ZEPA X23": (b"X23", 1, 37, 47, 48, 1),
}


def scale_font_height(v):
    """Dots of the font described at 10 points to font units."""
    t = (v * 723100 + 999) // 1000
    u = (t * 4391 + 50 * RESOLUTION - 1) // (50 * RESOLUTION)
    return u - 1 if u % 100 < 50 else u


def at_ten_points(v, cell_height):
    """A metric of the font header scaled to the 10-point height."""
    height = (RESOLUTION * 10 + 71) // 72
    return (v * height + cell_height - 1) // cell_height


def ascent_dots(font, em):
    """The face's ascender in font units, brought back to dots of an em of
    `em` pixels: rounded up in tenths, then to the nearest dot."""
    _, _, ascent, cell_height, _, _ = RESIDENT[font]
    ascender = scale_font_height(at_ten_points(ascent, cell_height))
    tenths = -(-ascender * em * 10 // UNITS_PER_EM)
    return (tenths + 5) // 10


def fixed_advance(font, em):
    """The font query's advance of a fixed-pitch face (every code has the
    scaled average width): the unit vector 4096 in 28.4 dots, times the width,
    rounded to whole 28.4 units, then to pixels by the engine."""
    _, _, _, cell_height, average, _ = RESIDENT[font]
    width = scale_font_height(at_ten_points(average, cell_height))
    unit = int(4096 * em / UNITS_PER_EM * 16 + 0.5)
    fx = (((unit * width) >> 12) + 8) & ~15
    return (fx + 8) >> 4


def text_cell(font, em, origin):
    """The captured item's first position and cell height: the baseline
    moved up by the ascent, then the cell grown by the extra height, which
    moves the item up by as much."""
    _, _, _, cell_height, _, extra = RESIDENT[font]
    grow = (em * extra + cell_height - 1) // cell_height
    return (origin[0], origin[1] - ascent_dots(font, em) - grow), em + grow


def expansion(font, em, item_height):
    """L%02d%02d: item width over the average width and item height over
    the cell height (the item is the em wide), each held to 1-12."""
    _, _, _, cell_height, average, _ = RESIDENT[font]
    item_width = (average * em + cell_height - 1) // cell_height
    ex = min(max((item_width - 1) // average, 1), 12)
    ey = min(max((item_height - 1) // cell_height, 1), 12)
    return ex, ey


def font_select(font, text):
    """ESC and the font code; X codes add ","; X23 adds the digit 0."""
    code = RESIDENT[font][0]
    return code + b"," + (b"0" if code.startswith(b"X23") else b"") + text


def resident_text(font, em, origin, text):
    """A resident-font item in one segment (every advance alike): the
    expansion, PR (fixed pitch), rotation, position, the pitch (the advance
    less the cell width), the font selection and the text."""
    average = RESIDENT[font][4]
    (x, y), item_height = text_cell(font, em, origin)
    ex, ey = expansion(font, em, item_height)
    gap = fixed_advance(font, em) - average * ex
    return [b"L%02d%02d" % (ex, ey), b"PR", rotation()] + position(x, y) + [b"P%d" % (gap // ex), font_select(font, text)]


def numbering(print_num, increment, activate, negative, mode):
    """F%04d%c%04d,%02d,%02d,%1d."""
    sign = b"+" if increment >= 0 else b"-"
    return b"F%04d%c%04d,%02d,%02d,%1d" % (print_num, sign[0], abs(increment), activate, negative, mode)


def numbered_text(font, em, origin, text, expand, number):
    """A decorated create font with numbering: its own expansion, PR (its
    pitch setting 1), the numbering command, then the whole text at the first
    position with the pitch 2 of a resident font."""
    ex, ey = expand
    (x, y), _ = text_cell(font, em, origin)
    return [b"L%02d%02d" % (ex, ey), b"PR", numbering(*number), rotation()] + position(x, y) + [b"P2", font_select(font, text)]


# ---- The jobs -------------------------------------------------------------

def black_bar():
    """Raster: one block of 2 bytes x 8 rows at column 8 + 1, row 16 + 1;
    four rows of ff ff, then four empty rows."""
    raster_rows = b"\xff" * 8 + b"\x00" * 8
    raster = position(8, 16) + [b"GB002001"]
    shown = ["ESC " + c.decode() for c in raster[:2]]
    shown.append("ESC GB002001 + 16 raster bytes: " + " ".join("%02x" % b for b in raster_rows[:8]) + " ...")
    return [
        (b"0", job_header(), b"", None),
        (b"3", page_header(b"Golden") + [rotation()], b"", None),
        (b"0", raster, raster_rows, shown),
        (b"0", page_trailer(), b"", None),
    ]


def example_label():
    """Drawn in order: frame, line and barcode become commands at once; the
    text items follow when the page body is written, before its rotation."""
    body = (box((20, 20), (700, 640), 4)
            + horizontal_rule((20, 180), (700, 180), 1)
            + jan13(60, 280, 3, 80, b"4901234567894")
            + resident_text("ZEPA X23", 47, (60, 110), b"PLAXEN LABEL")
            + resident_text("ZEPA X21", 17, (60, 150), b"Lot 2026-12 / Line 3")
            + numbered_text("ZEPA X22", 22, (60, 240), b"0001", (1, 1), (1, 1, 4, 0, 0))
            + [rotation()])
    return [
        (b"0", job_header(), b"", None),
        (b"3", page_header(b"Example label") + body, b"", None),
        (b"0", page_trailer(), b"", None),
    ]


# ---- Stream and listing ---------------------------------------------------

MODES = {b"0": "data", b"3": "page header"}


def write_job(here, name, calls):
    stream, lines, offset = b"", [], 0
    for n, (mode, commands, tail, shown) in enumerate(calls):
        payload = b"".join(esc(c) for c in commands) + tail
        block = packet(mode, payload)
        where = "" if offset == 0 else " (stream offset %d)" % offset
        lines.append("WritePrinter #%d: %d bytes%s" % (n + 1, len(block), where))
        lines.append("  NP '%s' %s, %d bytes" % (mode.decode(), MODES[mode], len(payload)))
        lines += ["    " + s for s in (shown or ["ESC " + c.decode() for c in commands])]
        stream += block
        offset += len(block)
    with open(os.path.join(here, name + ".kvml"), "wb") as f:
        f.write(stream)
    with open(os.path.join(here, name + ".list"), "w") as f:
        f.write("\n".join(lines) + "\n")


here = os.path.dirname(os.path.abspath(__file__))
write_job(here, "black_bar", black_bar())
write_job(here, "example_label", example_label())
