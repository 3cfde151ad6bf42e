#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Draws examples/sample.png: a 320x200 sunset over the sea with the name "KARVO" in the
sky, a picture that fits one C64 screen. It mixes smooth gradients (sky and sea, which
show off the dithering methods) with flat areas and small details (trees, a boat, stars),
and most 8x8 blocks hold only a few dominant colours.

Standard library only, deterministic.

    python3 scripts/make_sample.py [output-file]     (default: examples/sample.png)
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from make_assets import (png_bytes, polygon, segment, text_pixels, text_width, union,  # noqa: E402
                         write_file, circle)

WIDTH, HEIGHT = 320, 200
HORIZON = 124
SAMPLES = 3  # per axis, for smooth edges

SKY = [(0.00, (34, 26, 92)), (0.35, (100, 86, 176)), (0.62, (150, 84, 140)),
       (0.84, (214, 124, 92)), (1.00, (244, 212, 124))]
SEA = [(0.00, (170, 176, 196)), (0.25, (112, 164, 178)), (0.70, (60, 70, 150)),
       (1.00, (40, 30, 104))]


def gradient(stops, t):
    t = max(0.0, min(1.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(a + (b - a) * f for a, b in zip(c0, c1))
    return stops[-1][1]


def _noise(x, y):
    h = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 0xFFFFFFFF


SUN_X, SUN_Y, SUN_R = 232.0, 116.0, 26.0

# Distant mountains along the horizon on the right.
MOUNTAINS = polygon([(150, HORIZON + 0.5), (170, 112), (184, 116), (204, 100), (222, 111),
                     (240, 106), (262, 96), (284, 108), (300, 104), (320, 110),
                     (320, HORIZON + 0.5)])

# An island on the left with a wooded hill.
ISLAND = polygon([(0, 78), (22, 76), (48, 84), (78, 98), (104, 110), (128, 120),
                  (140, HORIZON + 3), (120, 131), (70, 134), (0, 136)])
BEACH = polygon([(0, 130), (60, 128), (116, 127), (140, HORIZON + 3), (120, 131), (70, 135),
                 (0, 137)])


def _pine(x, base, height):
    half = height * 0.28
    tiers = [polygon([(x - half * (1 - 0.2 * k), base - height * 0.3 * k),
                      (x + half * (1 - 0.2 * k), base - height * 0.3 * k),
                      (x, base - height * (0.3 * k + 0.55))]) for k in range(3)]
    return union(*tiers)


PINES = union(*[_pine(x, b, h) for x, b, h in [
    (10, 88, 24), (24, 84, 30), (38, 90, 22), (52, 96, 26), (66, 100, 20),
    (80, 108, 18), (94, 112, 14), (30, 100, 16), (60, 110, 14),
]])

BOAT_HULL = polygon([(170, 150), (204, 150), (198, 157), (176, 157)])
BOAT_SAIL = polygon([(187, 118), (187, 148), (204, 148)])
BOAT_JIB = polygon([(185, 124), (185, 148), (172, 148)])
BOAT_MAST = segment(186, 116, 186, 151, 1.6)


def scene(x, y):
    """The colour at a point of the picture, before the text goes on."""
    if BOAT_HULL(x, y):
        return (104, 55, 43)
    if BOAT_SAIL(x, y):
        return (248, 248, 240)
    if BOAT_JIB(x, y):
        return (214, 206, 220)
    if BOAT_MAST(x, y):
        return (60, 40, 24)
    if PINES(x, y):
        return (22, 46, 30)
    if BEACH(x, y):
        return (196, 176, 112) if y < 132 else (160, 136, 80)
    if ISLAND(x, y):
        t = (y - 76) / 60
        return tuple(a + (b - a) * t for a, b in zip((96, 160, 72), (54, 96, 44)))
    if y < HORIZON:
        if MOUNTAINS(x, y):
            return (96, 70, 130) if y < 110 else (84, 60, 118)
        d2 = (x - SUN_X) ** 2 + (y - SUN_Y) ** 2
        if d2 <= SUN_R ** 2:
            t = (y - (SUN_Y - SUN_R)) / (2 * SUN_R)
            return tuple(a + (b - a) * t for a, b in zip((255, 250, 210), (250, 190, 90)))
        sky = gradient(SKY, y / HORIZON)
        glow = max(0.0, 1.0 - math.sqrt(d2) / 70.0) ** 2 * 0.5
        return tuple(c + (255 - c) * glow * w for c, w in zip(sky, (1.0, 0.8, 0.4)))
    # The sea, with the sun's reflection broken into ripples.
    t = (y - HORIZON) / (HEIGHT - HORIZON)
    sea = gradient(SEA, t)
    row = int(y)
    spread = 18 + 30 * t
    wobble = 6 * math.sin(row * 1.7) + 4 * math.sin(row * 0.6)
    length = spread * (0.4 + 0.6 * _noise(row, 3))
    if abs(x - (SUN_X + wobble)) < length and _noise(row, 5) < 0.7 - 0.4 * t:
        return (250, 226, 150) if t < 0.5 else (214, 190, 130)
    if _noise(row // 2, int(x) // 12) < 0.08:  # little white caps
        return tuple(c + (235 - c) * 0.5 for c in sea)
    return sea


def render():
    pixels = bytearray()
    offsets = [(k + 0.5) / SAMPLES for k in range(SAMPLES)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            acc = [0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    c = scene(x + ox, y + oy)
                    for i in range(3):
                        acc[i] += c[i]
            pixels += bytes(round(v / SAMPLES ** 2) for v in acc)

    def put(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            pixels[(y * WIDTH + x) * 3:(y * WIDTH + x) * 3 + 3] = bytes(colour)

    # Stars in the dark top of the sky.
    for n in range(40):
        x, y = int(_noise(n, 11) * WIDTH), int(_noise(n, 13) * 40)
        put(x, y, (255, 255, 255) if n % 3 else (200, 200, 255))

    # "KARVO" across the sky, white on a black shadow.
    scale = 6
    text = "KARVO"
    x0 = (WIDTH - text_width(text, scale) + scale) // 2
    y0 = 14
    for dx, dy, colour in [(3, 3, (0, 0, 0)), (0, 0, (255, 255, 255))]:
        for px, py in text_pixels(text, scale):
            for j in range(scale):
                for i in range(scale):
                    put(x0 + px + i + dx, y0 + py + j + dy, colour)
    return pixels


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), os.pardir, "examples", "sample.png")
    data = png_bytes(WIDTH, HEIGHT, 3, render())
    write_file(os.path.normpath(out), data)
    print("%s %d bytes" % (os.path.normpath(out), len(data)))


if __name__ == "__main__":
    main(sys.argv)
