// SPDX-License-Identifier: MIT
// The time to decode a PNG with libspng, nothing else, as the measure the command line's
// runs are compared with (bench/time_cli.py).
//
//   tessel_decode_time PICTURE [RUNS]     prints the fastest of RUNS decodes (default 21), ms

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tessel/palette.h"
#include "tessel/source_picture.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessel_decode_time PICTURE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    double best = 1e9;
    try {
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const tessel::SourcePicture picture = tessel::SourcePicture::load(
                argv[1], tessel::SourcePicture::Extras::None, tessel::Palette());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (picture.width() > 0) best = std::min(best, ms);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%.3f\n", best);
    return 0;
}
