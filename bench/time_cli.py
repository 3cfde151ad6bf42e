#!/usr/bin/env python3
# SPDX-License-Identifier: MIT

"""Times whole runs of the command line on a picture, against the start of the process.

    bench/time_cli.py BINARY[,BINARY...] PICTURE [RUNS]

Each case runs RUNS times (default 21), the binaries taking turns, so that a slow spell of
the machine hits all of them alike. Every run writes into an empty folder. Printed per
case: the fastest and the median run, less the fastest run of `BINARY -h` (the start).
When tessel_decode_time is built beside the first binary (bench/ in its build folder), the
picture's decode with libspng is timed between the cases too, and each case's fastest run
is also given as a multiple of the fastest decode.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

MODES = ["mc", "hi", "ecm"]
METHODS = ["none", "floyd", "atkinson", "diffuse", "levenshtein"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binaries = sys.argv[1].split(",")
    picture = sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    scratch = tempfile.mkdtemp(prefix="tessel-time-")

    def once(binary, args):
        out = os.path.join(scratch, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        args = [a.replace("OUT", os.path.join(out, "x")) for a in args]
        start = time.perf_counter()
        subprocess.run([binary] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (time.perf_counter() - start) * 1000

    def series(args):
        times = {b: [] for b in binaries}
        for _ in range(runs):
            for b in binaries:
                times[b].append(once(b, args))
        return {b: sorted(t) for b, t in times.items()}

    decoder = os.path.join(os.path.dirname(os.path.abspath(binaries[0])), "bench",
                           "tessel_decode_time")
    decodes = []

    def decode():
        if os.path.exists(decoder):
            out = subprocess.run([decoder, picture, "3"], stdout=subprocess.PIPE, text=True)
            decodes.append(float(out.stdout))
        return min(decodes) if decodes else 0

    start = {b: t[0] for b, t in series(["-h"]).items()}
    print("start (-h), fastest: " + "  ".join("%.1f ms" % start[b] for b in binaries))
    print("beyond the start, fastest / median, in ms; columns: " + ", ".join(binaries))
    for mode in MODES:
        for method in METHODS:
            decode()
            t = series(["-i", picture, "-s", mode, "-d", method, "-o", "OUT"])
            decoded = decode()
            cells = ["%5.1f / %5.1f" % (t[b][0] - start[b], t[b][len(t[b]) // 2] - start[b]) +
                     ("  %.2fx" % ((t[b][0] - start[b]) / decoded) if decoded else "")
                     for b in binaries]
            print("%-4s %-12s %s" % (mode, method, "    ".join(cells)))
    if decodes:
        print("decode with libspng, fastest: %.1f ms" % min(decodes))
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
