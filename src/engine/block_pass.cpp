// SPDX-License-Identifier: MIT

#include "block_pass.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "block_processing.h"
#include "parallel.h"
#include "tessel/dithering.h"

namespace tessel {

namespace {

using Scratch = CharacterCollection::Scratch;

RgbBlock block_at(const RgbImage& image, int bx, int by) {
    RgbBlock block;
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        const std::uint8_t* row = image.at(bx * BLOCK_SIZE, by * BLOCK_SIZE + r);
        for (int c = 0; c < BLOCK_SIZE; ++c)
            for (int ch = 0; ch < 3; ++ch)
                block[r][c][ch] = row[c * 3 + ch];
    }
    return block;
}

IndexBlock index_block_at(std::span<const std::uint8_t> indices, int width, int bx, int by) {
    IndexBlock block;
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        const std::uint8_t* row =
            &indices[static_cast<std::size_t>(by * BLOCK_SIZE + r) * width + bx * BLOCK_SIZE];
        for (int c = 0; c < BLOCK_SIZE; ++c)
            block[r][c] = row[c];
    }
    return block;
}

// The blocks in chunks: any thread processes a chunk, the calling thread takes the chunks
// over in order. While the set grows, chunks are processed at most WINDOW_PER_THREAD chunks
// per thread ahead of the one taken over, so that few blocks processed before the set was
// settled are left for the calling thread to substitute.
class BlockPass {
  public:
    BlockPass(ConversionResult& r, const RgbImage& image, std::span<const std::uint8_t> nearest,
              CharacterCollection& characters, int picture, int threads)
        : _r(r),
          _palette_table(NearestColour::of(r.palette.colours())),
          _image(image),
          _nearest(nearest),
          _total(r.blocks()),
          _chunk_size(std::clamp(_total / (threads * CHUNKS_PER_THREAD), MIN_CHUNK, MAX_CHUNK)),
          _chunks((_total + _chunk_size - 1) / _chunk_size),
          _window(threads * WINDOW_PER_THREAD),
          _window_end(characters.settled() ? _chunks : _window),
          _frozen_after(characters.settled() ? -1 : NOT_FROZEN),
          _done(static_cast<std::size_t>(_chunks), 0),
          _patterns(static_cast<std::size_t>(_total)),
          _characters(static_cast<std::size_t>(_total), UNCHOSEN),
          _table(characters),
          _picture(picture) {
        _r.block_ci.resize(static_cast<std::size_t>(_total));
        _r.char_map.reserve(static_cast<std::size_t>(_total));
        _r.d800_map.reserve(static_cast<std::size_t>(_total));
    }

    int chunks() const { return _chunks; }

    // A worker thread: processes chunks until none is left or the pass stops.
    void work() noexcept {
        try {
            Scratch scratch;
            std::unique_lock lock(_mutex);
            for (;;) {
                if (_stop || _next >= _chunks) return;
                if (_next < _window_end) {
                    const int chunk = _next++;
                    lock.unlock();
                    _process_chunk(chunk, scratch);
                    lock.lock();
                    _done[chunk] = 1;
                    _finished.notify_all();
                } else {
                    _claimable.wait(lock);
                }
            }
        } catch (...) {
            _fail(std::current_exception());
        }
    }

    // The calling thread: takes the chunks over in order, helping with the processing while
    // it waits.
    void take_over(const ProgressCallback& progress) {
        for (int chunk = 0; chunk < _chunks; ++chunk) {
            _wait_for(chunk);
            const int end = std::min(_total, (chunk + 1) * _chunk_size);
            for (int i = chunk * _chunk_size; i < end; ++i) {
                _choose(i);
                if (progress) progress(i + 1, _total);
            }
            std::lock_guard lock(_mutex);
            _window_end = _frozen_after == NOT_FROZEN ? chunk + 1 + _window : _chunks;
            _claimable.notify_all();
        }
    }

    // Each block's own pattern, once the pass has been taken over.
    std::vector<Pattern> take_patterns() { return std::move(_patterns); }

    // Tells the workers to stop after their current chunk.
    void stop() noexcept {
        std::lock_guard lock(_mutex);
        _stop = true;
        _claimable.notify_all();
        _finished.notify_all();
    }

  private:
    static constexpr int CHUNKS_PER_THREAD = 8;
    static constexpr int MIN_CHUNK = 8;
    static constexpr int MAX_CHUNK = 256;
    static constexpr int WINDOW_PER_THREAD = 2;
    static constexpr int UNCHOSEN = -1;
    static constexpr int NOT_FROZEN = INT_MAX;

    void _process_chunk(int chunk, Scratch& scratch) {
        const int begin = chunk * _chunk_size;
        const int end = std::min(_total, begin + _chunk_size);
        // A few blocks at a time, quantised side by side.
        constexpr int GROUP = Dithering::LANES;
        std::array<RgbBlock, GROUP> blocks;
        std::array<IndexBlock, GROUP> nearest;
        std::array<std::pair<Pattern, ColourInfo>, GROUP> processed;
        for (int first = begin; first < end; first += GROUP) {
            const int count = std::min(GROUP, end - first);
            for (int k = 0; k < count; ++k) {
                const int bx = (first + k) % _r.chars_x, by = (first + k) / _r.chars_x;
                blocks[k] = block_at(_image, bx, by);
                if (!_nearest.empty()) nearest[k] = index_block_at(_nearest, _image.width, bx, by);
            }
            process_block_group(
                _r, *_palette_table, std::span(blocks).first(count),
                _nearest.empty() ? std::span<const IndexBlock>{} : std::span(nearest).first(count),
                std::span(processed).first(count));
            for (int k = 0; k < count; ++k) {
                _patterns[first + k] = processed[k].first;
                _r.block_ci[first + k] = processed[k].second;
            }
        }
        int frozen_after;
        {
            std::lock_guard lock(_mutex);
            frozen_after = _frozen_after;
        }
        if (frozen_after == NOT_FROZEN) return;  // NOT_FROZEN + 1 would overflow
        for (int i = std::max(begin, frozen_after + 1); i < end; ++i)
            _characters[i] = _table.choose_from_full(_patterns[i], _r.block_ci[i], scratch);
    }

    void _wait_for(int chunk) {
        std::unique_lock lock(_mutex);
        while (!_done[chunk]) {
            if (_error) std::rethrow_exception(_error);
            if (_next < _chunks && _next < _window_end) {
                const int other = _next++;
                lock.unlock();
                _process_chunk(other, _scratch);
                lock.lock();
                _done[other] = 1;
            } else {
                _finished.wait(lock);
            }
        }
    }

    void _choose(int i) {
        ColourInfo& ci = _r.block_ci[i];
        int character = _characters[i];
        if (character == UNCHOSEN) {
            const bool was_settled = _table.settled();
            character = _table.choose(_patterns[i], ci, {_picture, i}, _scratch);
            if (!was_settled && _table.settled()) {
                std::lock_guard lock(_mutex);
                _frozen_after = i;
                _window_end = _chunks;
                _claimable.notify_all();
            }
        }
        _r.char_map.push_back(character);
        _r.d800_map.push_back(colour_ram_colour(_r.mode, ci));
    }

    void _fail(std::exception_ptr error) noexcept {
        std::lock_guard lock(_mutex);
        if (!_error) _error = error;
        _stop = true;
        _claimable.notify_all();
        _finished.notify_all();
    }

    ConversionResult& _r;
    const std::shared_ptr<const NearestColour> _palette_table;
    const RgbImage& _image;
    const std::span<const std::uint8_t> _nearest;  // of every pixel of _image, or empty
    const int _total;
    const int _chunk_size;
    const int _chunks;
    const int _window;  // chunks processed ahead of the one taken over, while the set grows

    // Shared with the workers, under _mutex.
    std::mutex _mutex;
    std::condition_variable _claimable;  // a chunk may be claimed, or the pass stops
    std::condition_variable _finished;   // a chunk is done, or a worker failed
    int _next = 0;                       // the next chunk to claim
    int _window_end;                     // chunks below it may be claimed
    int _frozen_after;  // the block that settled the set; -1 when it was settled before
    bool _stop = false;
    std::exception_ptr _error;
    std::vector<char> _done;  // per chunk

    // Per block, written by the thread that processes its chunk.
    std::vector<Pattern> _patterns;
    std::vector<int> _characters;  // a substitute chosen by a worker, else UNCHOSEN

    CharacterCollection& _table;
    const int _picture;
    Scratch _scratch;  // the calling thread's
};

}  // namespace

std::vector<Pattern> process_picture_blocks(ConversionResult& r, const RgbImage& image,
                                            std::span<const std::uint8_t> nearest,
                                            CharacterCollection& characters, int picture,
                                            const ProgressCallback& progress) {
    const int threads = parallel::thread_count();
    BlockPass pass(r, image, nearest, characters, picture, threads);
    parallel::Workers workers;
    struct StopAndJoin {
        BlockPass& pass;
        parallel::Workers& workers;
        ~StopAndJoin() {
            pass.stop();
            workers.join();
        }
    } stop_and_join{pass, workers};
    const int helpers = std::min(threads, pass.chunks()) - 1;
    for (int i = 0; i < helpers; ++i)
        if (!workers.start([&pass] { pass.work(); })) break;
    pass.take_over(progress);
    return pass.take_patterns();
}

}  // namespace tessel
