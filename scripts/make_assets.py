#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Regenerates every file under assets/: the window icon, the About banner, the thirteen
button icons and the C64 viewer template (.prg).

Standard library only, and deterministic: running it twice writes the same bytes.

    python3 scripts/make_assets.py [output-dir]      (default: assets/ next to scripts/)
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------
# PNG writing
# ---------------------------------------------------------------------------------------


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 0:
            p = 0
        elif kind == 1:
            p = a
        elif kind == 2:
            p = b
        elif kind == 3:
            p = (a + b) >> 1
        else:
            p = _paeth(a, b, c)
        out[i] = (x - p) & 0xFF
    return out


def png_bytes(width, height, channels, pixels):
    """An 8-bit PNG of colour type 2 (channels 3) or 6 (channels 4) from packed rows."""
    assert channels in (3, 4) and len(pixels) == width * height * channels
    stride = width * channels
    prev = bytes(stride)
    raw = bytearray()
    for y in range(height):
        row = bytes(pixels[y * stride:(y + 1) * stride])
        # The usual heuristic: the filter whose output has the smallest sum of magnitudes.
        best = None
        for kind in range(5):
            filtered = _filter_row(kind, row, prev, channels)
            cost = sum(v if v < 128 else 256 - v for v in filtered)
            if best is None or cost < best[0]:
                best = (cost, kind, filtered)
        raw.append(best[1])
        raw += best[2]
        prev = row

    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body +
                struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

    colour_type = 2 if channels == 3 else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# ---------------------------------------------------------------------------------------
# Colours
# ---------------------------------------------------------------------------------------

# The window's theme.
BG = hex_colour("#1a1a2e")
FG = hex_colour("#e0e0f0")
ACCENT = hex_colour("#7b5ea7")
BUTTON = hex_colour("#2d2b55")
FOCUS = hex_colour("#9b7ec8")
SELECTED = hex_colour("#3d3b6e")
ENTRY = hex_colour("#0f0f23")

# The sixteen C64 colours, as the converter knows them.
C64 = [
    (0, 0, 0), (255, 255, 255), (104, 55, 43), (112, 164, 178),
    (111, 61, 134), (88, 141, 67), (53, 40, 121), (184, 199, 111),
    (111, 79, 37), (67, 57, 0), (154, 103, 89), (68, 68, 68),
    (108, 108, 108), (154, 210, 132), (108, 94, 181), (149, 149, 149),
]


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------------------------------
# Pixel font: 8x8 cells, bold two-pixel verticals, the glyph in columns 0-6.
# ---------------------------------------------------------------------------------------

_FONT_ROWS = {
    "A": ["..XXX...", ".XX.XX..", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX."],
    "B": ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX.."],
    "C": [".XXXXX..", "XX...XX.", "XX......", "XX......", "XX......", "XX...XX.", ".XXXXX.."],
    "D": ["XXXXX...", "XX..XX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX..XX..", "XXXXX..."],
    "E": ["XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XXXXXXX."],
    "F": ["XXXXXXX.", "XX......", "XX......", "XXXXXX..", "XX......", "XX......", "XX......"],
    "G": [".XXXXX..", "XX...XX.", "XX......", "XX.XXXX.", "XX...XX.", "XX...XX.", ".XXXXXX."],
    "H": ["XX...XX.", "XX...XX.", "XX...XX.", "XXXXXXX.", "XX...XX.", "XX...XX.", "XX...XX."],
    "I": [".XXXX...", "..XX....", "..XX....", "..XX....", "..XX....", "..XX....", ".XXXX..."],
    "J": ["...XXXX.", ".....XX.", ".....XX.", ".....XX.", "XX...XX.", "XX...XX.", ".XXXXX.."],
    "K": ["XX...XX.", "XX..XX..", "XX.XX...", "XXXX....", "XX.XX...", "XX..XX..", "XX...XX."],
    "L": ["XX......", "XX......", "XX......", "XX......", "XX......", "XX......", "XXXXXXX."],
    "M": ["XX...XX.", "XXX.XXX.", "XXXXXXX.", "XX.X.XX.", "XX...XX.", "XX...XX.", "XX...XX."],
    "N": ["XX...XX.", "XXX..XX.", "XXXX.XX.", "XX.XXXX.", "XX..XXX.", "XX...XX.", "XX...XX."],
    "O": [".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX.."],
    "P": ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX......", "XX......", "XX......"],
    "Q": [".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XX..XX..", ".XXX.XX."],
    "R": ["XXXXXX..", "XX...XX.", "XX...XX.", "XXXXXX..", "XX.XX...", "XX..XX..", "XX...XX."],
    "S": [".XXXXX..", "XX...XX.", "XX......", ".XXXXX..", ".....XX.", "XX...XX.", ".XXXXX.."],
    "T": ["XXXXXX..", "..XX....", "..XX....", "..XX....", "..XX....", "..XX....", "..XX...."],
    "U": ["XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX.."],
    "V": ["XX...XX.", "XX...XX.", "XX...XX.", "XX...XX.", ".XX.XX..", "..XXX...", "...X...."],
    "W": ["XX...XX.", "XX...XX.", "XX...XX.", "XX.X.XX.", "XXXXXXX.", "XXX.XXX.", "XX...XX."],
    "X": ["XX...XX.", ".XX.XX..", "..XXX...", "..XXX...", "..XXX...", ".XX.XX..", "XX...XX."],
    "Y": ["XX..XX..", "XX..XX..", "XX..XX..", ".XXXX...", "..XX....", "..XX....", "..XX...."],
    "Z": ["XXXXXXX.", ".....XX.", "....XX..", "...XX...", "..XX....", ".XX.....", "XXXXXXX."],
    "a": ["........", "........", ".XXXXX..", ".....XX.", ".XXXXXX.", "XX...XX.", ".XXXXXX."],
    "i": ["..XX....", "........", ".XXX....", "..XX....", "..XX....", "..XX....", ".XXXX..."],
    "k": ["XX......", "XX......", "XX..XX..", "XX.XX...", "XXXX....", "XX.XX...", "XX..XX.."],
    "n": ["........", "........", "XXXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", "XX...XX."],
    "o": ["........", "........", ".XXXXX..", "XX...XX.", "XX...XX.", "XX...XX.", ".XXXXX.."],
    "s": ["........", "........", ".XXXXXX.", "XX......", ".XXXXX..", ".....XX.", "XXXXXX.."],
    "0": [".XXXXX..", "XX...XX.", "XX..XXX.", "XX.X.XX.", "XXX..XX.", "XX...XX.", ".XXXXX.."],
    "1": ["..XX....", ".XXX....", "..XX....", "..XX....", "..XX....", "..XX....", ".XXXX..."],
    "4": ["....XX..", "...XXX..", "..XXXX..", ".XX.XX..", "XXXXXXX.", "....XX..", "....XX.."],
    "6": ["..XXXX..", ".XX.....", "XX......", "XXXXXX..", "XX...XX.", "XX...XX.", ".XXXXX.."],
    "-": ["........", "........", "........", ".XXXXX..", "........", "........", "........"],
    ".": ["........", "........", "........", "........", "........", "..XX....", "..XX...."],
    " ": ["........"] * 7,
}
FONT = {ch: rows + ["........"] for ch, rows in _FONT_ROWS.items()}
assert all(len(rows) == 8 and all(len(r) == 8 for r in rows) for rows in FONT.values())


def text_width(text, scale, spacing=8):
    return len(text) * spacing * scale


def text_pixels(text, scale, spacing=8):
    """Yields the top-left corners of the scale x scale squares that make up the text."""
    for n, ch in enumerate(text):
        rows = FONT[ch]
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == "X":
                    yield (n * spacing + gx) * scale, gy * scale


# ---------------------------------------------------------------------------------------
# Canvases
# ---------------------------------------------------------------------------------------


class RgbCanvas:
    """Plain pixel art: whole pixels, no blending."""

    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [list(colour) for _ in range(width * height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(colour)

    def get(self, x, y):
        return tuple(self.pixels[y * self.width + x])

    def fill_rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = list(colour)

    def text(self, text, x, y, scale, colour, shadow=None, shadow_offset=None):
        if shadow is not None:
            dx, dy = shadow_offset or (scale, scale)
            for px, py in text_pixels(text, scale):
                self.fill_rect(x + px + dx, y + py + dy, x + px + dx + scale,
                               y + py + dy + scale, shadow)
        for px, py in text_pixels(text, scale):
            self.fill_rect(x + px, y + py, x + px + scale, y + py + scale, colour)

    def rgb_bytes(self):
        out = bytearray()
        for p in self.pixels:
            out += bytes(max(0, min(255, int(round(v)))) for v in p[:3])
        return out


# Shapes for the anti-aliased icons: predicates over continuous coordinates, where pixel
# (i, j) covers [i, i + 1) x [j, j + 1).


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y):
                xc = xa + (y - ya) * (xb - xa) / (yb - ya)
                if x < xc:
                    result = not result
        return result
    return inside


def segment(xa, ya, xb, yb, width):
    """A stroke with round ends."""
    def inside(x, y):
        vx, vy = xb - xa, yb - ya
        t = ((x - xa) * vx + (y - ya) * vy) / (vx * vx + vy * vy)
        t = max(0.0, min(1.0, t))
        dx, dy = x - (xa + t * vx), y - (ya + t * vy)
        return dx * dx + dy * dy <= (width / 2) ** 2
    return inside


def arc(cx, cy, r0, r1, start, end):
    """Part of a ring; angles in degrees, 0 pointing right, growing clockwise (y down)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx))
        return (a - start) % 360 <= (end - start) % 360
    return inside


def rotated(shape, degrees, cx, cy):
    c, s = math.cos(math.radians(-degrees)), math.sin(math.radians(-degrees))
    return lambda x, y: shape(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


class AaCanvas:
    """An RGBA canvas painted with shapes, each pixel sampled on a SAMPLES x SAMPLES grid."""

    SAMPLES = 8

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # premultiplied

    def paint(self, shape, colour, opacity=1.0):
        n = self.SAMPLES
        offsets = [(k + 0.5) / n for k in range(n)]
        for y in range(self.height):
            for x in range(self.width):
                hits = sum(1 for oy in offsets for ox in offsets if shape(x + ox, y + oy))
                if not hits:
                    continue
                a = opacity * hits / (n * n)
                p = self.pixels[y * self.width + x]
                for i in range(3):
                    p[i] = colour[i] * a + p[i] * (1 - a)
                p[3] = a + p[3] * (1 - a)

    def rgba_bytes(self):
        out = bytearray()
        for r, g, b, a in self.pixels:
            alpha = round(a * 255)
            if alpha == 0:
                out += b"\0\0\0\0"
                continue
            out += bytes(max(0, min(255, round(v / a))) for v in (r, g, b))
            out.append(alpha)
        return out


# ---------------------------------------------------------------------------------------
# Button icons, 18x18 RGBA
# ---------------------------------------------------------------------------------------

ICON_SIZE = 18
WHITE = (248, 246, 255)
LAVENDER = (206, 194, 244)
PALE = (226, 224, 242)
YELLOW = (250, 214, 96)
AMBER = (214, 150, 52)
RED = (232, 80, 74)
GREEN = (150, 222, 140)


def icon_play(c):
    c.paint(polygon([(4.8, 2.6), (15.6, 9.0), (4.8, 15.4)]), WHITE)


def icon_bulb(c):
    glass = union(circle(9, 7.2, 5.4), polygon([(5.0, 9.0), (13.0, 9.0), (11.2, 12.6),
                                                  (6.8, 12.6)]))
    c.paint(glass, YELLOW)
    c.paint(arc(9, 7.2, 3.0, 4.0, 190, 250), (255, 248, 214))  # shine
    c.paint(polygon([(7.4, 12.6), (8.2, 9.4), (9.8, 9.4), (10.6, 12.6), (9.8, 12.6),
                     (9.0, 10.4), (8.2, 12.6)]), AMBER)  # filament
    c.paint(rounded_rect(6.4, 12.9, 11.6, 14.3, 0.5), PALE)
    c.paint(rounded_rect(6.4, 14.7, 11.6, 16.1, 0.5), PALE)
    c.paint(rounded_rect(7.6, 16.3, 10.4, 17.4, 0.5), LAVENDER)


def icon_gear(c):
    teeth = [rotated(rect(7.4, 0.8, 10.6, 4.5), k * 45, 9, 9) for k in range(8)]
    c.paint(minus(union(circle(9, 9, 6.1), *teeth), circle(9, 9, 2.5)), PALE)


def icon_info(c):
    letter = union(circle(9, 4.9, 1.45), rounded_rect(7.75, 7.3, 10.25, 14.0, 0.4))
    c.paint(minus(circle(9, 9, 8.2), letter), LAVENDER)


def icon_joystick(c):
    c.paint(polygon([(3.0, 16.8), (15.0, 16.8), (14.0, 12.6), (4.0, 12.6)]), LAVENDER)
    c.paint(rect(3.0, 15.6, 15.0, 16.8), FOCUS)
    c.paint(circle(6.0, 12.4, 1.5), RED)  # fire button
    c.paint(segment(10.0, 13.6, 10.0, 6.0, 2.2), PALE)
    c.paint(circle(10.0, 4.6, 3.1), RED)
    c.paint(circle(9.0, 3.6, 0.9), (255, 186, 178))


def icon_save(c):
    c.paint(polygon([(2.0, 2.0), (13.2, 2.0), (16.0, 4.8), (16.0, 16.0), (2.0, 16.0)]),
            LAVENDER)
    c.paint(rect(5.0, 2.0, 12.2, 7.0), WHITE)  # metal shutter
    c.paint(rect(9.4, 3.0, 11.0, 6.0), (96, 80, 150))  # its window
    c.paint(rect(4.2, 9.4, 13.8, 16.0), WHITE)  # label
    c.paint(rect(5.6, 11.0, 12.4, 11.8), FOCUS)
    c.paint(rect(5.6, 13.2, 12.4, 14.0), FOCUS)


def icon_folder(c):
    c.paint(polygon([(1.4, 3.4), (6.8, 3.4), (8.4, 5.4), (16.2, 5.4), (16.2, 15.4),
                     (1.4, 15.4)]), AMBER)
    c.paint(polygon([(3.6, 7.8), (17.4, 7.8), (16.2, 15.4), (1.4, 15.4)]), YELLOW)


def icon_refresh(c):
    cx = cy = 9.0
    r0, r1 = 4.1, 6.3
    start, end = 0.0, 262.0  # the ring runs clockwise from start to end
    c.paint(arc(cx, cy, r0, r1, start, end), GREEN)
    # The arrow head continues the ring clockwise from its end.
    a = math.radians(end)
    rm = (r0 + r1) / 2
    bx, by = cx + rm * math.cos(a), cy + rm * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # clockwise tangent
    nx, ny = math.cos(a), math.sin(a)  # outward normal
    head = polygon([(bx + 4.2 * tx, by + 4.2 * ty), (bx + 3.6 * nx, by + 3.6 * ny),
                    (bx - 3.6 * nx, by - 3.6 * ny)])
    c.paint(head, GREEN)


def icon_crop(c):
    c.paint(union(rect(4.0, 0.8, 6.2, 14.0), rect(4.0, 11.8, 17.2, 14.0)), PALE)
    c.paint(union(rect(0.8, 4.0, 14.0, 6.2), rect(11.8, 4.0, 14.0, 17.2)), LAVENDER)


def icon_copy(c):
    # Two sheets of text, the copy in front of the original.
    c.paint(rounded_rect(1.6, 1.6, 11.4, 12.4, 1.2), LAVENDER)
    c.paint(rounded_rect(6.2, 5.6, 16.4, 16.4, 1.2), WHITE)
    for y in (8.4, 10.8, 13.2):
        c.paint(rect(8.2, y, 14.4, y + 0.9), FOCUS)


def icon_remove(c):
    c.paint(rounded_rect(2.6, 7.4, 15.4, 10.6, 1.2), RED)


def arrow_points(tip_y, base_y, stem_end_y):
    """An arrow pointing up (tip above base) or down, centred on x = 9."""
    return [(9.0, tip_y), (15.4, base_y), (11.2, base_y), (11.2, stem_end_y),
            (6.8, stem_end_y), (6.8, base_y), (2.6, base_y)]


def icon_up(c):
    c.paint(polygon(arrow_points(1.8, 8.6, 16.2)), FOCUS)


def icon_down(c):
    c.paint(polygon(arrow_points(16.2, 9.4, 1.8)), FOCUS)


ICONS = {
    "play": icon_play,
    "bulb": icon_bulb,
    "gear": icon_gear,
    "info": icon_info,
    "joystick": icon_joystick,
    "save": icon_save,
    "folder": icon_folder,
    "refresh": icon_refresh,
    "crop": icon_crop,
    "copy": icon_copy,
    "remove": icon_remove,
    "up": icon_up,
    "down": icon_down,
}


def make_icon(name):
    canvas = AaCanvas(ICON_SIZE, ICON_SIZE)
    ICONS[name](canvas)
    return png_bytes(ICON_SIZE, ICON_SIZE, 4, canvas.rgba_bytes())


# ---------------------------------------------------------------------------------------
# Character cells, as the C64 shows them
# ---------------------------------------------------------------------------------------


def mosaic_cells(canvas, x0, y0, cols, rows, colour_at, cell=8):
    """Paints cols x rows character cells like a C64 in hi-res mode: each 8x8 cell keeps
    only the two colours that cover most of it, every pixel taking the nearer one."""
    for row in range(rows):
        for col in range(cols):
            samples = [colour_at(col * cell + i, row * cell + j)
                       for j in range(cell) for i in range(cell)]
            counts = {}
            for s in samples:
                counts[s] = counts.get(s, 0) + 1
            ranked = sorted(counts, key=lambda k: (-counts[k], k))
            pair = ranked[:2]
            for n, s in enumerate(samples):
                best = min(pair, key=lambda p: (sum((a - b) ** 2 for a, b in zip(p, s)), p))
                canvas.set(x0 + col * cell + n % cell, y0 + row * cell + n // cell, best)


# ---------------------------------------------------------------------------------------
# Window icon, 128x128 RGB: a "K" laid in mosaic tiles, one tile per character cell
# ---------------------------------------------------------------------------------------


def _hash(*values):
    h = 2166136261
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    return h


def make_window_icon():
    size, tile = 128, 8
    canvas = RgbCanvas(size, size, ENTRY)
    letter = union(
        polygon([(26, 18), (48, 18), (48, 110), (26, 110)]),
        polygon([(46, 60), (84, 18), (110, 18), (64, 68)]),
        polygon([(56, 60), (110, 110), (84, 110), (46, 76)]),
    )
    top, bottom = (250, 248, 255), FOCUS
    for ty in range(size // tile):
        for tx in range(size // tile):
            h = _hash(tx, ty)
            ground = [BUTTON, SELECTED, BUTTON, (36, 33, 70)][h % 4]
            if tx in (0, 15) or ty in (0, 15):
                ground = ACCENT if (tx + ty) % 2 == 0 else (110, 84, 152)
            for j in range(tile - 1):
                for i in range(tile - 1):
                    x, y = tx * tile + i, ty * tile + j
                    if letter(x + 0.5, y + 0.5) and 0 < tx < 15 and 0 < ty < 15:
                        colour = mix(top, bottom, y / size)
                    else:
                        colour = ground
                    canvas.set(x, y, colour)
    return png_bytes(size, size, 3, canvas.rgb_bytes())


# ---------------------------------------------------------------------------------------
# About banner, 640x400 RGB
# ---------------------------------------------------------------------------------------

TITLE = "KARVO - Mosaikon"
SUBTITLE = "PNG TO C64 CHARACTERS"


def _banner_scene(x, y, width, height):
    """A sunset over hills, in flat bands; the caller snaps it to character cells."""
    horizon = height * 0.72
    hills_back = horizon - 26 - 18 * math.sin(x / 46.0) - 10 * math.sin(x / 17.0 + 1)
    hills_front = horizon + 10 - 16 * math.sin(x / 70.0 + 2.0) - 6 * math.sin(x / 23.0)
    if y >= hills_front:
        return ENTRY
    if y >= hills_back:
        return BUTTON
    sun_x, sun_y, sun_r = width * 0.5, horizon - 4, height * 0.40
    if (x - sun_x) ** 2 + (y - sun_y) ** 2 <= sun_r ** 2 and y < horizon:
        t = (y - (sun_y - sun_r)) / sun_r  # 0 at the top of the sun, 1 at its centre
        # Slits across the lower half, wider towards the horizon, like an old poster.
        slits = [(0.50, 1.5), (0.64, 2.5), (0.78, 3.5), (0.92, 4.5)]
        if not any(sun_y - sun_r * (1 - at) <= y < sun_y - sun_r * (1 - at) + w
                   for at, w in slits):
            return [(255, 226, 150), (246, 176, 128), (232, 128, 140)][min(2, int(t * 3))]
    if y >= horizon:
        return SELECTED
    bands = [BG, (36, 32, 68), BUTTON, SELECTED, (84, 64, 124), ACCENT, FOCUS]
    return bands[min(len(bands) - 1, int(y / horizon * len(bands)))]


def _sheet_glyph(n, i, j):
    """Whether pixel (i, j) of the n-th decorative character is set."""
    kind = n % 8
    if kind == 0:
        return (i + j) % 2 == 0  # checkerboard
    if kind == 1:
        return i + j < 8  # diagonal half
    if kind == 2:
        return j >= 4  # lower half
    if kind == 3:
        return (i < 4) == (j < 4)  # quarters
    if kind == 4:
        return (i - 3.5) ** 2 + (j - 3.5) ** 2 < 12  # ball
    if kind == 5:
        return j % 2 == 0  # stripes
    if kind == 6:
        return i >= j  # the other diagonal
    return (_hash(n, 99) >> (i + j * 3) % 24) & 1 == 1  # noise


def make_banner():
    w, h = 640, 400
    canvas = RgbCanvas(w, h, BG)

    # The scene, as a "screen" of 64 x 24 character cells inside a border.
    sx, sy, cols, rows = 64, 24, 64, 24
    canvas.fill_rect(sx - 8, sy - 8, sx + cols * 8 + 8, sy + rows * 8 + 8, ACCENT)
    mosaic_cells(canvas, sx, sy, cols, rows,
                 lambda x, y: _banner_scene(x, y, cols * 8, rows * 8))
    # A few stars in the top bands.
    for n in range(22):
        hx = _hash(n, 7)
        x = sx + 8 + hx % (cols * 8 - 16)
        y = sy + 4 + (hx >> 12) % 40
        canvas.set(x, y, FG)

    # Title and subtitle, centred.
    scale = 4
    tx = (w - text_width(TITLE, scale) + scale) // 2
    canvas.text(TITLE, tx, 248, scale, FG, shadow=ACCENT, shadow_offset=(4, 4))
    scale = 2
    tx = (w - text_width(SUBTITLE, scale) + scale) // 2
    canvas.text(SUBTITLE, tx, 300, scale, FOCUS)

    # A row of block-graphics characters, like a strip of a character sheet.
    cell, count = 22, 24
    gx0 = (w - count * cell + (cell - 16)) // 2
    for n in range(count):
        colour = mix(ACCENT, FOCUS, (n % 8) / 7)
        for j in range(8):
            for i in range(8):
                if _sheet_glyph(n, i, j):
                    canvas.fill_rect(gx0 + n * cell + 2 * i, 336 + 2 * j,
                                     gx0 + n * cell + 2 * i + 2, 336 + 2 * j + 2, colour)

    # The sixteen C64 colours along the foot.
    for n, colour in enumerate(C64):
        canvas.fill_rect(n * 40, h - 8, n * 40 + 40, h, colour)
    return png_bytes(w, h, 3, canvas.rgb_bytes())


# ---------------------------------------------------------------------------------------
# C64 viewer template, 4560 bytes
# ---------------------------------------------------------------------------------------

PRG_SIZE = 4560
BASIC_LINE = bytes.fromhex("0B 08 0A 00 9E 36 34 30 30 00 00 00")  # 10 SYS6400
DEFAULT_PARAMETERS = bytes.fromhex("00 00 00 00 00 D8")
VIEWER_OFFSET = 4353  # C64 address $1900
VIEWER_ROUTINE = bytes.fromhex("""
    78 2C 11 D0 10 FB 2C 11 D0 30 FB A9 00 8D 11 D0
    A9 1B 8D C8 19 AD 15 08 F0 11 C9 02 F0 08 A9 D8
    8D 16 D0 4C 30 19 A9 5B 8D C8 19 A9 C8 8D 16 D0
    AD 10 08 8D 20 D0 AD 11 08 8D 21 D0 AD 12 08 8D
    22 D0 AD 13 08 8D 23 D0 AD 14 08 8D 24 D0 A2 00
    BD 00 0D 9D 00 D8 BD 00 0E 9D 00 D9 BD 00 0F 9D
    00 DA BD 00 10 9D 00 DB BD 00 09 9D 00 38 BD 00
    0A 9D 00 39 BD 00 0B 9D 00 3A BD 00 0C 9D 00 3B
    CA D0 CD A2 00 BD 00 11 9D 00 30 BD 00 12 9D 00
    31 BD 00 13 9D 00 32 BD 00 14 9D 00 33 BD 00 15
    9D 00 34 BD 00 16 9D 00 35 BD 00 17 9D 00 36 BD
    00 18 9D 00 37 CA D0 CD A9 EC 8D 18 D0 2C 11 D0
    10 FB 2C 11 D0 30 FB A9 00 8D 11 D0 4C CC 19
""")


def make_prg_template():
    data = bytearray(PRG_SIZE)
    data[0:2] = b"\x01\x08"  # load address $0801
    data[2:14] = BASIC_LINE
    data[17:23] = DEFAULT_PARAMETERS
    data[VIEWER_OFFSET:VIEWER_OFFSET + len(VIEWER_ROUTINE)] = VIEWER_ROUTINE
    assert len(BASIC_LINE) == 12 and len(VIEWER_ROUTINE) == 207
    assert VIEWER_OFFSET + len(VIEWER_ROUTINE) == PRG_SIZE
    return bytes(data)


# ---------------------------------------------------------------------------------------


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      os.pardir, "assets")
    out = os.path.normpath(out)
    files = {
        "icon.png": make_window_icon(),
        "about.png": make_banner(),
        "prg_template.prg": make_prg_template(),
    }
    for name in ICONS:
        files["icons/%s.png" % name] = make_icon(name)
    for name, data in files.items():
        write_file(os.path.join(out, name), data)
        print("%-22s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main(sys.argv)
