#!/usr/bin/env python3
"""Writes the program icon, drawn for each size the desktops ask for.

    python3 resources/make-icon.py            (re)write the files
    python3 resources/make-icon.py --check    only compare them with the drawings

Writes, next to this script:
  plaqo.png      32 x 32, 4-bit palette PNG (the window icon, built into the program)
  plaqo-icon.inc the same 32 x 32 picture as ready pixels, compiled into the program
  plaqo.ico      32 x 32, 4 bpp bitmap with AND mask (the Windows program icon MAINICON)
  plaqo-16.png, plaqo-24.png
                 the same plate drawn pixel by pixel at 16 and 24, 16 colours
  plaqo-48.png, plaqo-64.png, plaqo-128.png, plaqo-256.png
                 the plate drawn from its outline at each size, 8-bit RGBA: edges and
                 strokes are placed on that size's pixel grid and the stroke widths are
                 chosen for it, so no size is another one scaled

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

# The same plate for 16 and 24 pixels: the kanji drawn with one-pixel strokes, the
# lean and the strip of text kept, the top highlight dropped at 16 for room.
PICTURE_16 = """
................
................
..KKKKKKKKKKKK..
..KWYYYKYYYYDK..
..KWYYKKKKKYDK..
..KWYKYYYKYYDK..
..KWYYYKKYYYDK..
.KWYYYKKKKKYYDK.
.KWYYKYKYYKYYDK.
.KWYYYYKKKKYYDK.
.KWDDDDDDDDDDDK.
.KWSKKSDDSKKSDK.
.KKKKKKKKKKKKKK.
..DDDDDDDDDDDD..
................
................
"""

PICTURE_24 = """
........................
........................
........................
...KKKKKKKKKKKKKKKKKK...
...KWWWWWWWWWWWWWWWWK...
...KWYYYYYYKKYYYYYYDK...
...KWYYYYYKKKKKKKYYDK...
...KWYYYYKKYYYYKKYYDK...
...KWYYYKYKKYKKYYYYDK...
..KWYYYYYYYKKKYYYYYYDK..
..KWYYYYYKKKKKKKKKYYDK..
..KWYYYYKYYKYYYYYKYYDK..
..KWYYYYYYYKYYYYYKYYDK..
..KWYYYYYYYKKKKKKKYYDK..
..KWYYYYYYYYYYYYYYYYDK..
.KWDDDDDDDDDDDDDDDDDDDK.
.KWSSSSSSSSSSSSSSSSSSDK.
.KWSKKSDDSKKSDDSKKSSSDK.
.KWSSSSSSSSSSSSSSSSSSDK.
.KKKKKKKKKKKKKKKKKKKKKK.
...DDDDDDDDDDDDDDDDDD...
........................
........................
........................
"""


def parse(text, size=32):
    rows = text.split()
    if len(rows) != size or any(len(r) != size for r in rows):
        sys.exit("the picture must be %d rows of %d letters" % (size, size))
    return [[LETTERS[c] for c in row] for row in rows]


# -- The plate drawn from its outline, for 48 pixels and more ---------------------------
#
# Coordinates are in units of the 32-pixel picture (0..32 across), so the drawing and
# the picture above have the same plan. Shapes are convex polygons filled in order, each
# over the ones before it, on a grid of SUB x SUB samples a pixel.

SUB = 4


def clip(poly, a, b, c):
    """The part of a convex polygon where a*x + b*y <= c."""
    out = []
    for i, p in enumerate(poly):
        q = poly[(i + 1) % len(poly)]
        fp = a * p[0] + b * p[1] - c
        fq = a * q[0] + b * q[1] - c
        if fp <= 0:
            out.append(p)
        if (fp < 0 < fq) or (fq < 0 < fp):
            t = fp / (fp - fq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def band(poly, top, bottom):
    return clip(clip(poly, 0, -1, -top), 0, 1, bottom)


def inset(poly, left=0.0, top=0.0, right=0.0, bottom=0.0):
    """A trapezoid (top left, top right, bottom right, bottom left) with its edges moved
    inwards by the given distances, measured square to each edge."""
    (x0, y0), (x1, _), (x2, y2), (x3, _) = poly

    def shifted(ax, bx, d, sign):
        # A side from (ax, y0) to (bx, y2) moved by d square to itself, towards sign.
        length = ((bx - ax) ** 2 + (y2 - y0) ** 2) ** 0.5
        return sign * d * length / (y2 - y0)

    lx0, lx3 = x0 + shifted(x0, x3, left, 1), x3 + shifted(x0, x3, left, 1)
    rx1, rx2 = x1 - shifted(x1, x2, right, 1), x2 - shifted(x1, x2, right, 1)
    ny0, ny2 = y0 + top, y2 - bottom

    def at(xa, xb, y):
        return xa + (xb - xa) * (y - y0) / (y2 - y0)

    return [(at(lx0, lx3, ny0), ny0), (at(rx1, rx2, ny0), ny0),
            (at(rx1, rx2, ny2), ny2), (at(lx0, lx3, ny2), ny2)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def stroke(p, q, width):
    """A straight stroke of the given width with square ends, so that strokes meeting at
    an end join without a notch."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / length * width / 2, dy / length * width / 2
    nx, ny = -uy, ux
    return [(p[0] - ux + nx, p[1] - uy + ny), (q[0] + ux + nx, q[1] + uy + ny),
            (q[0] + ux - nx, q[1] + uy - ny), (p[0] - ux - nx, p[1] - uy - ny)]


def plate_shapes(size):
    """The shapes of the plate at one size, in pixels, with their colours."""
    u = size / 32.0
    px = 1.0 / u  # one pixel in picture units

    def snap(v):
        # A picture coordinate moved onto the nearest pixel edge of this size.
        return round(v * u) / u

    outline = max(1, round(size / 48)) * px
    light = max(1, round(size / 40)) * px
    # The kanji's strokes: two pixels at 32, about a sixteenth of the size above.
    pen = max(2, round(size / 17)) * px

    shapes = []
    shapes.append((rect(snap(3), snap(26), snap(29), snap(27)), LETTERS["D"]))
    outer = [(snap(4), snap(4)), (snap(28), snap(4)), (snap(31), snap(26)), (snap(1), snap(26))]
    shapes.append((outer, LETTERS["K"]))
    face = inset(outer, outline, outline, outline, outline)
    shapes.append((face, LETTERS["W"]))
    lit = inset(face, light, light)
    shapes.append((lit, LETTERS["D"]))
    inner = inset(lit, 0, 0, light, light)
    panel_bottom = snap(19)
    strip_top = panel_bottom + max(light, px)
    shapes.append((band(inner, -1, panel_bottom), LETTERS["Y"]))
    shapes.append((band(inner, strip_top, 99), LETTERS["S"]))

    # A line of small print on the strip: finer and longer where there is room for it.
    line_top, line_bottom = snap(22), snap(22) + max(px, round(size / 32) * px)
    dash = 2.0 if size < 128 else 1.0
    x = 4.0
    colours = [LETTERS["K"], LETTERS["D"]]
    n = 0
    while x + dash <= 28.0:
        shapes.append((rect(snap(x), line_top, snap(x + dash), line_bottom), colours[n % 2]))
        x += dash * 1.5
        n += 1

    # The kanji 名 ("name"): the short falling stroke, the stroke that runs across and
    # then falls to the left, the dot, and the box under them.
    def hx(y):  # a horizontal stroke's centre, placed so that both its edges are on pixels
        return snap(y - pen / 2) + pen / 2

    def vx(x):
        return snap(x - pen / 2) + pen / 2

    top_y = hx(8.8)
    box_top, box_bottom = hx(13.6), hx(17.2)
    box_left, box_right = vx(14.0), vx(21.0)
    box_end = snap(18.3)
    strokes = [
        ((14.4, 6.8), (10.6, 11.0)),
        ((12.4, top_y), (19.4, top_y)),
        ((19.4, top_y), (10.2, 15.0)),
        ((12.7, 10.7), (14.3, 12.0)),
        ((box_left, box_top), (box_left, box_end - pen / 2)),
        ((box_left, box_top), (box_right, box_top)),
        ((box_right, box_top), (box_right, box_end - pen / 2)),
        ((box_left, box_bottom), (box_right, box_bottom)),
    ]
    for p, q in strokes:
        shapes.append((stroke(p, q, pen), LETTERS["K"]))
    return [([(x * u, y * u) for x, y in poly], colour) for poly, colour in shapes if poly]


def rasterize(size, shapes):
    """The shapes on a SUB x SUB sample grid, then each pixel as the mean of its samples
    (transparent samples add nothing), as rows of (r, g, b, a)."""
    n = size * SUB
    canvas = [bytearray([TRANSPARENT]) * n for _ in range(n)]
    for poly, colour in shapes:
        ys = [y for _, y in poly]
        first = max(0, int(min(ys) * SUB))
        last = min(n - 1, int(max(ys) * SUB) + 1)
        fill = bytes([colour]) * n
        for j in range(first, last + 1):
            y = (j + 0.5) / SUB
            xs = []
            for i, p in enumerate(poly):
                q = poly[(i + 1) % len(poly)]
                if (p[1] <= y < q[1]) or (q[1] <= y < p[1]):
                    xs.append(p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]))
            if len(xs) < 2:
                continue
            # Samples whose centres lie inside.
            a = max(0, int(min(xs) * SUB + 0.5))
            b = min(n, int(max(xs) * SUB + 0.5))
            if a < b:
                canvas[j][a:b] = fill[a:b]

    channels = [bytes(PALETTE[i][k] if i != TRANSPARENT else 0 for i in range(256) if i < 16)
                + bytes(256 - 16) for k in range(3)]
    opaque = bytes(0 if i == TRANSPARENT else 1 for i in range(16)) + bytes(256 - 16)
    image = []
    for y in range(size):
        rows = canvas[y * SUB:(y + 1) * SUB]
        planes = [[row.translate(table) for row in rows] for table in channels + [opaque]]
        line = []
        for x in range(size):
            s = slice(x * SUB, (x + 1) * SUB)
            sums = [sum(sum(r[s]) for r in plane) for plane in planes]
            count = sums[3]
            if count == 0:
                line.append((0, 0, 0, 0))
                continue
            line.append(tuple((2 * v + count) // (2 * count) for v in sums[:3])
                        + ((2 * 255 * count + SUB * SUB) // (2 * SUB * SUB),))
        image.append(line)
    return image


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_rgba(image):
    height, width = len(image), len(image[0])
    raw = bytearray()
    for row in image:
        raw.append(0)  # filter: none
        for pixel in row:
            raw += bytes(pixel)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
        + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + png_chunk(b"IEND", b"")
    )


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


def pixels_inc(pixels):
    """The 32 x 32 picture as 0xAARRGGBB words (transparent is 0), compiled into the
    program so that it shows its icon without decoding a PNG at start."""
    words = []
    for row in pixels:
        for i in row:
            if i == TRANSPARENT:
                words.append(0)
            else:
                r, g, b = PALETTE[i]
                words.append(0xFF000000 | r << 16 | g << 8 | b)
    lines = ["// Written by resources/make-icon.py from the same picture as plaqo.png."]
    for k in range(0, len(words), 8):
        lines.append(" ".join("0x%08x," % w for w in words[k:k + 8]))
    return ("\n".join(lines) + "\n").encode()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = parse(PICTURE)
    outputs = {
        "plaqo.png": png(pixels),
        "plaqo.ico": ico(pixels),
        "plaqo-icon.inc": pixels_inc(pixels),
        "plaqo-16.png": png(parse(PICTURE_16, 16)),
        "plaqo-24.png": png(parse(PICTURE_24, 24)),
    }
    for size in (48, 64, 128, 256):
        outputs["plaqo-%d.png" % size] = png_rgba(rasterize(size, plate_shapes(size)))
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
