#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Runs two tesselrun builds over the same command lines and compares what they do.

    scripts/compare_cli.py OLD_BINARY NEW_BINARY [SAMPLE_PNG]

For a change that must leave every output alone: each command line runs once per binary,
in an empty folder of its own holding the same input files, and the two runs must agree on
the exit code, every byte of standard output and every file written (names and bytes). The
command lines cover the modes, dithering methods, budgets, crops, formats, syntaxes and
switches on the sample picture and on small generated ones, scaling, palettes (named and
from files), several pictures sharing a set, and the errors. Prints each
difference and the count of command lines; exits 1 when any differs.
"""
import itertools
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# The sixteen palette colours, for pictures made here.
PALETTE = [
    (0, 0, 0), (255, 255, 255), (104, 55, 43), (112, 164, 178), (111, 61, 134), (88, 141, 67),
    (53, 40, 121), (184, 199, 111), (111, 79, 37), (67, 57, 0), (154, 103, 89), (68, 68, 68),
    (108, 108, 108), (154, 210, 132), (108, 94, 181), (149, 149, 149),
]


def png(width, height, pixel, alpha=False):
    """A PNG of 8-bit RGB (or RGBA) whose pixel (x, y) is pixel(x, y)."""
    channels = 4 if alpha else 3
    rows = b"".join(
        b"\0" + bytes(v for x in range(width) for v in pixel(x, y)[:channels])
        for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def rng_colours(seed):
    """Sixteen colours near the palette's, the same on every run."""
    rng = random.Random(seed)
    return [tuple(max(0, min(255, c + rng.randrange(-30, 31))) for c in colour)
            for colour in PALETTE]


def inputs(sample):
    """The input files by name: the sample and generated pictures, and files that are not."""
    rng = random.Random(18)
    noise = [[PALETTE[rng.randrange(16)] for _ in range(100)] for _ in range(70)]
    files = {
        "sample.png": open(sample, "rb").read(),
        # 100x70: padded to 13x9 blocks, nearly every block different.
        "noise.png": png(100, 70, lambda x, y: noise[y][x]),
        # 300 different HI patterns on black: over one character set.
        "many.png": png(160, 120, lambda x, y: PALETTE[
            1 if (x % 8 + 8 * (y % 8)) < 9 and ((y // 8 * 20 + x // 8 + 1) >> (x % 8 + 8 * (y % 8))) & 1
            else 0]),
        # Wider than the screen.
        "wide.png": png(336, 40, lambda x, y: PALETTE[(x // 8 + y // 8) % 16]),
        # Transparent on the left, colours on the right.
        "alpha.png": png(24, 16, lambda x, y: (200, 10, 10, 0) if x < 12
                         else PALETTE[(x * y) % 16] + (255,), alpha=True),
        "tiny.png": png(1, 1, lambda x, y: PALETTE[7]),
        # Smooth colours: every dithering method has work to do.
        "ramp.png": png(64, 48, lambda x, y: (x * 4 % 256, y * 5 % 256, (x + y) * 2 % 256)),
        # Narrower than the others and of another height, for several pictures.
        "strip.png": png(48, 24, lambda x, y: PALETTE[(x // 4 * 3 + y // 8) % 16]),
        # Large enough that its nearest colours are found in bands while it is decoded.
        "big.png": png(400, 330, lambda x, y: ((x * 3 + y) % 256, (x * y // 64) % 256,
                                               (y * 7 - x) % 256)),
        # Palette files of every form the program reads.
        "mine.vpl": "".join(f"{r:02X} {g:02X} {b:02X} 0\n" for r, g, b in rng_colours(5)).encode(),
        "mine.gpl": ("GIMP Palette\nName: mine\n#\n" + "".join(
            f"{r} {g} {b}\tcolour {i}\n" for i, (r, g, b) in enumerate(rng_colours(6)))).encode(),
        "mine.txt": "".join(f"#{r:02X}{g:02X}{b:02X}\n" for r, g, b in rng_colours(7)).encode(),
        "short.vpl": b"00 00 00 0\nFF FF FF 0\n",
        "notes.txt": b"just some text\n",
        "photo.jpg": b"\xff\xd8\xff\xe0\0\x10JFIF\0" + bytes(64),
        "broken.png": png(16, 8, lambda x, y: PALETTE[1])[:60],
    }
    return files


def command_lines():
    """Every command line compared; "IN" stands for the input file."""
    lines = []
    # Modes x methods x budgets on the sample, with a few switches that change the bytes.
    for mode, method, budget in itertools.product(
            ["MC", "hi", "ecm"], ["none", "floyd", "atkinson", "diffuse", "levenshtein"],
            ["256", "64", "7", "2048"]):
        lines.append(["-i", "sample.png", "-s", mode, "-d", method, "-nchars", budget,
                      "-img", "-c64", "-o", "out/s"])
    # Formats and syntaxes, with packing and crop.
    for fmt, syntax, crop, compress in itertools.product(
            ["b", "t"], ["kick", "acme", "64tass", "ca65", "c"],
            [None, "2,37,1,23", "5,2,30,1"], [False, True]):
        line = ["-i", "sample.png", "-f", fmt, "-asm", syntax, "-o", "out/f"]
        if crop:
            line += ["-crop", crop]
        if compress:
            line += ["-compress"]
        lines.append(line)
    # A random selection of everything else on every picture, reproducible.
    rng = random.Random(1800)
    pictures = ["sample.png", "noise.png", "many.png", "wide.png", "alpha.png", "tiny.png",
                "ramp.png"]
    for _ in range(220):
        line = ["-i", rng.choice(pictures), "-s", rng.choice(["MC", "HI", "ECM", "mc", "Ecm"]),
                "-d", rng.choice(["none", "floyd", "atkinson", "diffuse", "levenshtein", "FLOYD"]),
                "-o", rng.choice(["out/r", "deep/er/r.png", "r"])]
        line += rng.choice([[], ["-nchars", str(rng.choice([1, 3, 40, 64, 100, 256, 300, 2048]))]])
        line += rng.choice([[], [], ["-unrestricted"]])
        if rng.random() < 0.4:
            line += ["-g", rng.choice(["false", "0", "no"]), "-bg", str(rng.randrange(16)),
                     "-mc0", str(rng.randrange(16)), "-mc1", str(rng.randrange(16))]
        line += rng.choice([[], ["-f", "t", "-asm", rng.choice(["kick", "acme", "64tass", "ca65", "c"])]])
        line += rng.choice([[], [], ["-crop", rng.choice(["0,3,0,2", "1,1,1,1", "3,0,2,0", "0,99,0,99"])]])
        for switch in ["-1to1", "-optimise", "-inline", "-compress", "-c64", "-img"]:
            if rng.random() < 0.3:
                line.append(switch)
        if rng.random() < 0.3:
            line += ["-c64-border", str(rng.choice([0, 6, 15, 20, -3]))]
        lines.append(line)
    # Scaling: every fit, shape and filter on pictures larger, smaller and transparent.
    rng = random.Random(1801)
    for _ in range(70):
        line = ["-i", rng.choice(["sample.png", "big.png", "ramp.png", "alpha.png", "tiny.png",
                                  "wide.png"]),
                "-fit", rng.choice(["fit", "fill", "stretch", "FIT", "none"]),
                "-s", rng.choice(["MC", "HI", "ECM"]),
                "-d", rng.choice(["none", "floyd", "atkinson", "diffuse", "levenshtein"]),
                "-o", "out/sc"]
        line += rng.choice([[], [], ["-size", rng.choice(["160x96", "64x40", "320x200", "8x8"])]])
        line += rng.choice([[], ["-aspect", rng.choice(["square", "pal", "ntsc"])]])
        line += rng.choice([[], ["-filter", rng.choice(["smooth", "nearest"])]])
        line += rng.choice([[], ["-nchars", str(rng.choice([16, 64, 300]))]])
        if rng.random() < 0.3:
            line += ["-g", "false", "-bg", str(rng.randrange(16))]
        for switch in ["-optimise", "-c64", "-img", "-crop"]:
            if rng.random() < 0.3:
                line += [switch] if switch != "-crop" else ["-crop", "2,30,1,20"]
        lines.append(line)
    # Palettes: every name, in any letter case, and palette files.
    rng = random.Random(1802)
    for _ in range(45):
        line = ["-i", rng.choice(["sample.png", "ramp.png", "big.png", "alpha.png"]),
                "-palette", rng.choice(["pepto", "pepto-ntsc", "colodore", "vice-colodore",
                                        "deekay", "ptoing", "Colodore", "mine.vpl", "mine.gpl",
                                        "mine.txt"]),
                "-s", rng.choice(["MC", "HI", "ECM"]),
                "-d", rng.choice(["none", "floyd", "diffuse", "levenshtein"]), "-o", "out/p"]
        if rng.random() < 0.3:
            line += ["-fit", "fit", "-size", "160x96"]
        for switch in ["-optimise", "-img", "-c64"]:
            if rng.random() < 0.3:
                line.append(switch)
        lines.append(line)
    # Several pictures: one set, its maps per picture, the player.
    rng = random.Random(1803)
    several = ["sample.png", "noise.png", "many.png", "strip.png", "alpha.png", "tiny.png",
               "ramp.png", "big.png"]
    for _ in range(70):
        count = rng.choice([2, 2, 3, 4, 12])
        line = []
        for name in [rng.choice(several) for _ in range(count)]:
            line += ["-i", name]
        line += ["-s", rng.choice(["MC", "HI", "ECM"]),
                 "-d", rng.choice(["none", "floyd", "atkinson", "diffuse", "levenshtein"]),
                 "-o", rng.choice(["out/m", "m"])]
        line += rng.choice([[], ["-nchars", str(rng.choice([8, 40, 64, 256, 600]))]])
        if rng.random() < 0.3:
            line += ["-g", "false", "-bg", str(rng.randrange(16)), "-mc0", "3", "-mc1", "7"]
        if rng.random() < 0.3:
            line += ["-fit", rng.choice(["fit", "fill"]), "-size", rng.choice(["64x40", "160x96"])]
        if rng.random() < 0.25:
            line += ["-palette", rng.choice(["colodore", "mine.gpl"])]
        line += rng.choice([[], ["-f", "t", "-asm", rng.choice(["kick", "acme", "c"])]])
        line += rng.choice([[], [], ["-crop", rng.choice(["0,3,0,2", "1,20,1,10"])]])
        for switch in ["-1to1", "-optimise", "-inline", "-compress", "-c64", "-img"]:
            if rng.random() < 0.3:
                line.append(switch)
        if rng.random() < 0.3:
            line += ["-delay", str(rng.choice([0, 1, 25, 65535]))]
        lines.append(line)
    # Refusals and errors, each once.
    errors = [
        [], ["-h"], ["-s", "HI"], ["-i"], ["-i", "", "-s", "HI"], ["-i", "missing.png"],
        ["-i", "notes.txt"], ["-i", "photo.jpg"], ["-i", "broken.png"],
        ["-i", "sample.png", "-s", "XY"], ["-i", "sample.png", "-d", "bayer"],
        ["-i", "sample.png", "-nchars", "0"], ["-i", "sample.png", "-nchars", "2049"],
        ["-i", "sample.png", "-nchars", "+0007"], ["-i", "sample.png", "-nchars", " 12 "],
        ["-i", "sample.png", "-nchars", "99999999999999999999"],
        ["-i", "sample.png", "-nchars", "-5"], ["-i", "sample.png", "-nchars", "abc"],
        ["-i", "sample.png", "-nchars", "300", "-unrestricted"],
        ["-i", "sample.png", "-f", "x"], ["-i", "sample.png", "-asm", "masm"],
        ["-i", "sample.png", "-crop", "1,2,3"], ["-i", "sample.png", "-crop", "a,b,c,d"],
        ["-i", "sample.png", "-g", "false", "-bg", "16"],
        ["-i", "sample.png", "-g", "no", "-mc1", "-1"],
        ["-i", "sample.png", "-c64-border", "x"],
        ["-i", "sample.png", "-1to1", "-optimise"],
        ["-i", "sample.png", "-1to1", "-nchars", "100"],
        ["-i", "sample.png", "-s", "ecm", "-1to1"],
        ["-i", "many.png", "-s", "hi", "-unrestricted", "-c64"],
        ["-i", "many.png", "-s", "hi", "-unrestricted", "-crop", "0,9,0,9"],
        ["-i", "wide.png", "-c64"], ["-i", "wide.png", "-c64", "-crop", "0,5,0,4"],
        ["-i", "noise.png", "-s", "hi", "-nchars", "256", "-crop", "1,2,1,2", "-c64"],
        ["-i", "sample.png", "-o", "blocked/x"],  # a file stands where the folder goes
        ["-i", "sample.png", "-o", "-h"], ["whatever", "-h", "-nchars"],
        ["-psn_0_1", "-h"], ["-i", "sample.png", "-o", "-psn_1", "psn"],
        ["-i", "sample.png", "-palette", "short.vpl"], ["-i", "sample.png", "-palette", "x"],
        ["-i", "sample.png", "-palette", "missing.vpl"],
        ["-i", "sample.png", "-fit", "fit", "-size", "100x100"],
        ["-i", "sample.png", "-fit", "wide"], ["-i", "sample.png", "-fit", "fit", "-aspect", "x"],
        ["-i", "sample.png", "-i", "missing.png"], ["-i", "sample.png", "-i", "broken.png"],
        ["-i", "broken.png", "-i", "sample.png", "-g", "false"],
        ["-i", "sample.png", "-i", "noise.png", "-1to1"],
        ["-i", "noise.png", "-i", "noise.png", "-s", "hi", "-1to1", "-nchars", "200"],
        ["-i", "wide.png", "-i", "sample.png", "-c64"],
        ["-i", "many.png", "-i", "sample.png", "-s", "hi", "-unrestricted", "-c64"],
        ["-i", "sample.png", "-i", "noise.png", "-delay", "70000"],
        ["-i", "sample.png", "-i", "noise.png", "-o", "blocked/x"],
        # Arguments that are no option: more pictures after -i's, or notes.
        ["-i", "tiny.png", "alpha.png", "-s", "hi", "-o", "glob"],
        ["-i", "tiny.png", "-g", "no", "stray", "-fitt", "-5", "-c64"],
        ["sample.png", "-s", "HI"], ["-i", "tiny.png", "-o", "-fitt", "-c64-border", "-2"],
    ] + [["-i", "tiny.png"] * 40 + ["-c64", "-s", "hi", "-o", "out/t"]]
    return lines + errors


def run(binary, args, folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "blocked"), "wb") as f:
        f.write(b"a file, not a folder")
    done = subprocess.run([binary] + args, cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=600)
    written = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if relative in files or relative == "blocked":
                continue
            with open(path, "rb") as f:
                written[relative] = f.read()
    return done.returncode, done.stdout, written


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sample = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
        os.path.dirname(__file__), "..", "examples", "sample.png")
    files = inputs(sample)
    scratch = tempfile.mkdtemp(prefix="tessel-compare-")
    differing = 0
    lines = command_lines()
    try:
        for n, args in enumerate(lines):
            a = run(old, args, os.path.join(scratch, f"{n}a"), files)
            b = run(new, args, os.path.join(scratch, f"{n}b"), files)
            if a != b:
                differing += 1
                print("differs:", " ".join(args))
                for what, x, y in zip(["exit code", "output", "files"], a, b):
                    if x != y:
                        print(f"  {what}:")
                        if what == "files":
                            for name in sorted(set(x) | set(y)):
                                if x.get(name) != y.get(name):
                                    print(f"    {name}")
                        else:
                            print(f"    old: {x!r}\n    new: {y!r}")
            shutil.rmtree(os.path.join(scratch, f"{n}a"))
            shutil.rmtree(os.path.join(scratch, f"{n}b"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(lines)} command lines, {differing} differing")
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
