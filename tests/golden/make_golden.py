#!/usr/bin/env python3
"""Writes the golden stream of black_bar.json and its listing, from the
printer's command tables and the packet layout (not from the driver).

black_bar.json prints one page on the default label (paper 0: 63 x 58 mm,
printable 60 x 55 mm, gap 3 mm, 305 dpi, portrait, Position 1): a black fill
of [8, 16, 24, 20), byte columns 1 and 2 of rows 16 to 19.
"""
import os

ESC = b"\x1b"


def esc(command):
    return ESC + command


def packet(mode, payload):
    """NP packet: ESC NP, three digits counting the length's digits, the
    mode, the length, the payload."""
    length = str(len(payload)).encode()
    return esc(b"NP") + b"%03d" % len(length) + mode + length + payload


# Job header: speed row 2 (CS4), density level 3 letter A, base point 0/0,
# issue mode 0 (continuous), pitch offset 0, reflective sensor, label
# 696 x 756 dots (length, width), gap 36 dots.
job_header = [b"A", b"CS4", b"#E3A", b"A3V+000H+000", b"PM0", b"PO3+00", b"IG0", b"A106960756", b"TG36", b"Z"]
# Page header: block start, job name, KC1, then the page body's rotation
# command (portrait: %0) before the raster leaves in packets of its own.
page_header = [b"A", b"WKGolden", b"KC1", b"%0"]
# Raster: one block of 2 bytes x 8 rows at column 8 + 1, row 16 + 1; four
# rows of ff ff, then four empty rows.
raster_rows = b"\xff" * 8 + b"\x00" * 8
raster = [b"H9", b"V17", b"GB002001"]
# Page trailer: one copy, cut command 0000 (no cut every n labels), block end.
trailer = [b"Q1", b"~0000", b"Z"]

calls = [
    (b"0", b"".join(esc(c) for c in job_header)),
    (b"3", b"".join(esc(c) for c in page_header)),
    (b"0", b"".join(esc(c) for c in raster) + raster_rows),
    (b"0", b"".join(esc(c) for c in trailer)),
]
stream = [packet(mode, payload) for mode, payload in calls]

MODES = {b"0": "data", b"3": "page header"}
COMMANDS = {0: job_header, 1: page_header, 3: trailer}
lines = []
offset = 0
for n, ((mode, payload), block) in enumerate(zip(calls, stream)):
    where = "" if offset == 0 else " (stream offset %d)" % offset
    lines.append("WritePrinter #%d: %d bytes%s" % (n + 1, len(block), where))
    lines.append("  NP '%s' %s, %d bytes" % (mode.decode(), MODES[mode], len(payload)))
    if n == 2:
        # Raster rows are shown as a count and their first eight bytes.
        lines += ["    ESC " + c.decode() for c in raster[:2]]
        lines.append("    ESC GB002001 + 16 raster bytes: " + " ".join("%02x" % b for b in raster_rows[:8]) + " ...")
    else:
        lines += ["    ESC " + c.decode() for c in COMMANDS[n]]
    offset += len(block)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "black_bar.kvml"), "wb") as f:
    f.write(b"".join(stream))
with open(os.path.join(here, "black_bar.list"), "w") as f:
    f.write("\n".join(lines) + "\n")
