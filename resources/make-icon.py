#!/usr/bin/env python3
"""Writes the program icon from the picture below.

    python3 resources/make-icon.py            (re)write the files
    python3 resources/make-icon.py --check    only compare them with the picture

Writes, next to this script:
  plaqo.png      32 x 32, 4-bit palette PNG (the window icon, built into the program)
  plaqo.ico      32 x 32, 4 bpp bitmap with AND mask (the Windows program icon MAINICON)
  plaqo-64.png   the same picture doubled, for desktop menus and software centres
  plaqo-128.png  the same picture at four times the size

Only the Python standard library is used, and the output is byte for byte the
same on every run, so the committed files can be checked against the script.
"""

import os
import struct
import sys
import zlib

# The Windows 16-colour (VGA) palette, in its usual index order.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia: unused by the picture, so it marks transparency in the PNG
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]
TRANSPARENT = 13

# One letter per palette entry; "." is transparent.
LETTERS = {
    "K": 0, "M": 1, "G": 2, "O": 3, "N": 4, "P": 5, "T": 6, "S": 7,
    "D": 8, "R": 9, "L": 10, "Y": 11, "B": 12, "A": 14, "W": 15,
    ".": TRANSPARENT,
}

# A desk name plate leaning back, lit from the top left: a yellow name panel
# with the kanji 名 ("name") in black, a grey strip with a line of text under
# it, and its shadow on the desk. The strokes of the kanji are two pixels wide
# where they can be, so that the mark survives being drawn at 16 x 16.
PICTURE = """
................................
................................
................................
................................
....KKKKKKKKKKKKKKKKKKKKKKKK....
....KWWWWWWWWWWWWWWWWWWWWWWK....
....KWYYYYYYYYYYYYYYYYYYYYDK....
....KWYYYYYYYKKYYYYYYYYYYYDK....
...KWYYYYYYYKKKKKKKKYYYYYYYDK...
...KWYYYYYYKKYYYYYKKYYYYYYYDK...
...KWYYYYYKKYKKYYKKYYYYYYYYDK...
...KWYYYYYYYYYKKKKYYYYYYYYYDK...
...KWYYYYYYYKKKKKYYYYYYYYYYDK...
...KWYYYYYYKKKKKKKKKKKYYYYYDK...
...KWYYYYYKYYKKYYYYYKKYYYYYDK...
..KWYYYYYYYYYKKYYYYYKKYYYYYYDK..
..KWYYYYYYYYYKKKKKKKKKYYYYYYDK..
..KWYYYYYYYYYKKYYYYYKKYYYYYYDK..
..KWYYYYYYYYYYYYYYYYYYYYYYYYDK..
..KWDDDDDDDDDDDDDDDDDDDDDDDDDK..
..KWSSSSSSSSSSSSSSSSSSSSSSSSDK..
..KWSSSSSSSSSSSSSSSSSSSSSSSSDK..
.KWSKKSDDSKKSDDSKKSDDSKKSDDSSDK.
.KWSSSSSSSSSSSSSSSSSSSSSSSSSSDK.
.KWDDDDDDDDDDDDDDDDDDDDDDDDDDDK.
.KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK.
...DDDDDDDDDDDDDDDDDDDDDDDDDD...
................................
................................
................................
................................
................................
"""


def parse(text):
    rows = text.split()
    if len(rows) != 32 or any(len(r) != 32 for r in rows):
        sys.exit("the picture must be 32 rows of 32 letters")
    return [[LETTERS[c] for c in row] for row in rows]


def scaled(pixels, factor):
    return [[p for p in row for _ in range(factor)] for row in pixels for _ in range(factor)]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for i in range(0, width, 2):
            raw.append(row[i] << 4 | row[i + 1])
    plte = b"".join(bytes(rgb) for rgb in PALETTE)
    trns = bytes(0 if i == TRANSPARENT else 255 for i in range(len(PALETTE)))
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
        + png_chunk(b"PLTE", plte)
        + png_chunk(b"tRNS", trns)
        + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + png_chunk(b"IEND", b"")
    )


def ico(pixels):
    height, width = len(pixels), len(pixels[0])
    # Bitmap rows go bottom-up, each padded to four bytes. A transparent pixel is
    # colour 0 (black) in the colour bitmap with its mask bit set.
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        colours = [0 if p == TRANSPARENT else p for p in row]
        line = bytearray(colours[i] << 4 | colours[i + 1] for i in range(0, width, 2))
        xor += line + bytes(-len(line) % 4)
        bits = bytearray((width + 7) // 8)
        for x, p in enumerate(row):
            if p == TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits + bytes(-len(bits) % 4)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack(
        "<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0
    )
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = parse(PICTURE)
    outputs = {
        "plaqo.png": png(pixels),
        "plaqo.ico": ico(pixels),
        "plaqo-64.png": png(scaled(pixels, 2)),
        "plaqo-128.png": png(scaled(pixels, 4)),
    }
    if sys.argv[1:] == ["--check"]:
        # The build's test: the committed files must be what the picture gives.
        stale = []
        for name, data in outputs.items():
            try:
                with open(os.path.join(here, name), "rb") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != data:
                stale.append(name)
        if stale:
            sys.exit("not made from the picture: %s (run resources/make-icon.py)" % " ".join(stale))
        print("icon files match the picture")
        return
    for name, data in outputs.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
