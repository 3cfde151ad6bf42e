#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Writes the starting corpus for fuzz_load_png: tiny PNGs in every colour type.

Usage: python3 fuzz/make_seeds.py OUT_DIR
"""
import struct
import sys
import zlib
from pathlib import Path


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def scanlines(width, height, bits_per_pixel, sample, filters=(0,)):
    """Packed rows, each led by a filter byte taken in turn from filters; sample(x, y) gives
    the pixel's bits. The rows are not really filtered: any bytes decode to some picture."""
    out = bytearray()
    row_bytes = (width * bits_per_pixel + 7) // 8
    for y in range(height):
        out.append(filters[y % len(filters)])
        acc = 0
        nbits = 0
        row = bytearray()
        for x in range(width):
            acc = (acc << bits_per_pixel) | sample(x, y)
            nbits += bits_per_pixel
            while nbits >= 8:
                nbits -= 8
                row.append((acc >> nbits) & 0xFF)
        if nbits:
            row.append((acc << (8 - nbits)) & 0xFF)
        assert len(row) == row_bytes
        out += row
    return bytes(out)


def png(width, height, depth, colour_type, raw, interlace=0, extra_before=(), extra_idat_split=1,
        level=9):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    # Level 0 stores the rows uncompressed, where the fuzzer can change them directly.
    data = zlib.compress(raw, level)
    parts = [b"\x89PNG\r\n\x1a\n", chunk(b"IHDR", ihdr)]
    parts += [chunk(k, b) for k, b in extra_before]
    step = max(1, (len(data) + extra_idat_split - 1) // extra_idat_split)
    for i in range(0, len(data), step):
        parts.append(chunk(b"IDAT", data[i:i + step]))
    parts.append(chunk(b"IEND", b""))
    return b"".join(parts)


def adam7(width, height, channels_bits, sample):
    """The seven interlace passes, each as filtered scanlines."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        w = max(0, (width - x0 + dx - 1) // dx)
        h = max(0, (height - y0 + dy - 1) // dy)
        if w and h:
            out += scanlines(w, h, channels_bits, lambda x, y: sample(x0 + x * dx, y0 + y * dy))
    return out


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    rgb = lambda x, y: ((x * 40) << 16) | ((y * 30) << 8) | ((x ^ y) * 20 & 0xFF)
    seeds = {
        "rgb8.png": png(9, 7, 8, 2, scanlines(9, 7, 24, rgb)),
        "rgb8_stored_filters.png": png(9, 7, 8, 2, scanlines(9, 7, 24, rgb, (1, 2, 3, 4)), level=0),
        "rgba8.png": png(8, 8, 8, 6, scanlines(8, 8, 32, lambda x, y: (rgb(x, y) << 8) | (x * 32))),
        "grey1.png": png(10, 3, 1, 0, scanlines(10, 3, 1, lambda x, y: (x + y) & 1)),
        "grey8_stored_filters.png": png(9, 5, 8, 0, scanlines(9, 5, 8, lambda x, y: x * 25 + y,
                                                              (4, 3, 2, 1, 0)), level=0),
        "grey4_key.png": png(5, 5, 4, 0, scanlines(5, 5, 4, lambda x, y: (x * 3 + y) & 15),
                             extra_before=[(b"tRNS", b"\x00\x03")]),
        "grey_alpha16.png": png(3, 2, 16, 4,
                                scanlines(3, 2, 32, lambda x, y: (x * 9000 << 16) | (y * 30000))),
        "indexed4_trns.png": png(
            6, 4, 4, 3, scanlines(6, 4, 4, lambda x, y: (x + 2 * y) % 5),
            extra_before=[(b"PLTE", bytes([0, 0, 0, 255, 255, 255, 104, 55, 43, 112, 164, 178,
                                           111, 61, 134])),
                          (b"tRNS", bytes([0, 128, 255]))]),
        "indexed2.png": png(7, 2, 2, 3, scanlines(7, 2, 2, lambda x, y: (x + y) % 3),
                            extra_before=[(b"PLTE", bytes([0, 0, 0, 136, 57, 50, 184, 199, 111]))]),
        "rgb16_key.png": png(4, 3, 16, 2,
                             scanlines(4, 3, 48, lambda x, y: (x * 0x4000 << 32) | (y * 0x5000)),
                             extra_before=[(b"tRNS", struct.pack(">HHH", 0, 0, 0))]),
        "rgb8_interlaced.png": png(11, 9, 8, 2, adam7(11, 9, 24, rgb), interlace=1),
        "rgba8_split_idat.png": png(
            16, 8, 8, 6, scanlines(16, 8, 32, lambda x, y: (rgb(x, y) << 8) | 255),
            extra_before=[(b"gAMA", struct.pack(">I", 45455)), (b"tEXt", b"Title\x00seed")],
            extra_idat_split=3),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
