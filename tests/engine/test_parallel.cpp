// SPDX-License-Identifier: MIT

// Conversions on worker threads: blocks are processed on several threads, characters chosen
// in block order on the calling thread, so the result never depends on the thread count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/parallel.h"
#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"

namespace tessel {
namespace {

// A picture with smooth gradients and noise, so that nearly every block differs.
SourcePicture photo_like(int width, int height) {
    // The fixed seed gives the same noise on each run, so a difference between two conversions
    // can't come from the picture.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-24, 24);
    const RgbImage image = test::make_image(width, height, [&](int x, int y) {
        const double wave = 60 * std::sin(x * 0.11) * std::cos(y * 0.07);
        auto channel = [&](double base) {
            // The sum can leave the range of a byte: at x = 199 the red base is 239, and wave and
            // noise can take it to 323. It must be clamped before the cast, which would not limit
            // it.
            return static_cast<std::uint8_t>(std::clamp(base + wave + noise(rng), 0.0, 255.0));
        };
        // Braces evaluate their elements from left to right, so the three channels draw their
        // noise in a fixed order.
        return std::array<std::uint8_t, 3>{channel(40 + x), channel(200 - y), channel(90 + x / 2)};
    });
    return SourcePicture::decode(encode_png(image), SourcePicture::Extras::PaletteIndices,
                                 tessel::test::DEFAULT_PALETTE);
}

// The thread count is one setting for the whole process, so the tests here set it through
// convert_on and the fixture resets it afterwards.
class ParallelConversion : public ::testing::Test {
  protected:
    // Runs after a failed test too, so a count set by one test does not carry over into the next.
    void TearDown() override { parallel::set_thread_count(0); }

    // The count stays as set until the next call or TearDown. Without a callback, an empty one is
    // passed on to the converter.
    static ConversionResult convert_on(int threads, const SourcePicture& picture,
                                       const ConversionSettings& settings,
                                       const tessel::ProgressCallback& progress = {}) {
        parallel::set_thread_count(threads);
        return Converter::build(picture, settings, progress);
    }
};

// Uses EXPECT rather than ASSERT, so one run shows all the fields that differ, not just the first.
void expect_same(const ConversionResult& a, const ConversionResult& b) {
    EXPECT_EQ(a.n_chars, b.n_chars);
    EXPECT_EQ(a.charset, b.charset);
    EXPECT_EQ(a.char_map, b.char_map);
    EXPECT_EQ(a.block_ci, b.block_ci);
    EXPECT_EQ(a.first_block, b.first_block);
    EXPECT_EQ(a.d800_map, b.d800_map);
    EXPECT_EQ(a.output_img, b.output_img);
    EXPECT_EQ(a.charset_img, b.charset_img);
}

// The run on one thread is the reference, and runs on 2, 3 and 16 threads must match it field by
// field.
TEST_F(ParallelConversion, ResultIsTheSameOnAnyNumberOfThreads) {
    const SourcePicture picture = photo_like(200, 120);  // 375 blocks
    struct Case {
        ScreenMode mode;
        DitherMethod dither;
        int max_chars;  // few: nearly every block substituted; 2048: the set never fills
        bool one_to_one;
    };
    const Case cases[] = {
        {ScreenMode::MC, DitherMethod::None, 3, false},
        {ScreenMode::MC, DitherMethod::FloydSteinberg, 60, false},
        {ScreenMode::MC, DitherMethod::Levenshtein, 60, false},
        {ScreenMode::MC, DitherMethod::Diffuse, 2048, false},
        {ScreenMode::HI, DitherMethod::Atkinson, 1, false},
        {ScreenMode::HI, DitherMethod::Levenshtein, 30, false},
        {ScreenMode::HI, DitherMethod::None, 2048, true},
        {ScreenMode::ECM, DitherMethod::FloydSteinberg, 20, false},
        {ScreenMode::ECM, DitherMethod::None, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(screen_mode_name(c.mode)) + " " +
                     std::string(dither_method_name(c.dither)) + " " + std::to_string(c.max_chars));
        ConversionSettings settings;
        settings.mode = c.mode;
        settings.bg = 6;
        settings.mc0 = 11;
        settings.mc1 = 14;
        // The first background equals settings.bg, so both settings name the same colour.
        settings.ecm_bgs = EcmBackgrounds{6, 0, 11, 14};
        settings.dither = c.dither;
        settings.max_chars = c.max_chars;
        settings.one_to_one = c.one_to_one;
        const ConversionResult alone = convert_on(1, picture, settings);
        for (int threads : {2, 3, 16}) {
            SCOPED_TRACE(threads);
            expect_same(convert_on(threads, picture, settings), alone);
        }
    }
}

TEST_F(ParallelConversion, ProgressComesInBlockOrderOnTheCallingThread) {
    const SourcePicture picture = photo_like(160, 96);
    ConversionSettings settings;
    settings.mode = ScreenMode::MC;
    settings.max_chars = 40;
    // Filled without a lock, which relies on the reports coming from a single thread. The
    // elsewhere flag checks that this is the calling thread.
    std::vector<std::pair<int, int>> calls;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    convert_on(8, picture, settings, [&](int done, int total) {
        calls.emplace_back(done, total);
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    // 160 / 8 = 20 blocks across and 96 / 8 = 12 down, 240 in all.
    const int total = 20 * 12;
    std::vector<std::pair<int, int>> expected;
    for (int i = 1; i <= total; ++i)
        expected.emplace_back(i, total);
    // The last block's report is followed by a closing one with the same numbers, which makes 241
    // calls.
    expected.emplace_back(total, total);
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(elsewhere);
}

TEST_F(ParallelConversion, CancellingStopsAtOnceAndLeavesTheThreadsReady) {
    const SourcePicture picture = photo_like(160, 96);  // 240 blocks: 241 reports
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    settings.max_chars = 20;
    const ConversionResult expected = convert_on(1, picture, settings);
    // Stops at the first block, in the middle, at the last block and at the closing report after
    // it.
    for (int stop_at_call : {1, 100, 240, 241}) {
        SCOPED_TRACE(stop_at_call);
        int calls = 0;
        EXPECT_THROW(convert_on(8, picture, settings,
                                [&](int, int) {
                                    if (++calls == stop_at_call) throw Cancelled();
                                }),
                     Cancelled);
        // No further report may arrive once the callback has thrown, although other threads may
        // still have blocks in hand.
        EXPECT_EQ(calls, stop_at_call);
        // A full conversion straight after the cancelled one shows that nothing of it is left in
        // the worker threads.
        expect_same(convert_on(8, picture, settings), expected);
    }
}

// Steps inside steps (pictures read in parallel, each read mapping its colours in parallel)
// share one pool: never more threads at work than the thread count, and a step run on a
// pool thread finishes even when every other pool thread is busy.
TEST(ParallelSteps, NestedStepsNeverWorkOnMoreThreadsThanTheCount) {
    // This test has no fixture, so a local object resets the count when the test ends, however it
    // is left.
    struct RestoreCount {
        ~RestoreCount() { parallel::set_thread_count(0); }
    } restore;
    for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        parallel::set_thread_count(threads);
        // working counts the inner pieces running now, most keeps the highest such count, and
        // pieces counts those finished.
        std::atomic<int> working{0}, most{0}, pieces{0};
        parallel::for_each_piece(6, 1, [&](int, int) {
            parallel::for_each_piece(8, 1, [&](int, int) {
                const int now = ++working;
                // Raises most to now unless it is already as high. A failed exchange reloads seen
                // with the current value, so the loop ends as soon as another thread has stored a
                // higher one.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                // Holds each piece long enough for pieces to overlap. Without it they could finish
                // one after another and hide a thread too many.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --working;
                ++pieces;
            });
        });
        EXPECT_EQ(pieces, 6 * 8);
        // An upper bound only: how many threads overlap in practice depends on the scheduler.
        EXPECT_LE(most, threads);
    }
}

// One of the sixteen inner pieces throws, and the exception has to cross both levels to reach the
// caller.
TEST(ParallelSteps, AnExceptionInANestedStepPassesOutOnce) {
    parallel::set_thread_count(3);
    EXPECT_THROW(parallel::for_each_piece(4, 1,
                                          [](int first, int) {
                                              parallel::for_each_piece(4, 1, [&](int inner, int) {
                                                  if (first == 2 && inner == 1)
                                                      throw std::runtime_error("piece");
                                              });
                                          }),
                 std::runtime_error);
    // EXPECT_THROW does not leave the test when it fails, so the count is reset either way.
    parallel::set_thread_count(0);
}

}  // namespace
}  // namespace tessel
