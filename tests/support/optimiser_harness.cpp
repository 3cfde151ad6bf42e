/*
 * Rebuilds the input of the charset optimiser from a finished conversion and applies its result.
 * first_come_source loads and pads the picture again and recomputes each block's pattern, checking
 * size and block colours against the converter. charset_problem joins these patterns with the
 * converter's charset and map, and optimise writes a result back and redraws both images. The same
 * converter, source and method must be used throughout, while squared_error measures how far two
 * pictures differ.
 */
#include "support/optimiser_harness.h"

#include <algorithm>
#include <stdexcept>

#include "tessel/dithering.h"
#include "tessel/palette.h"

namespace tessel::test {

namespace {

// The picture grown to whole blocks with the fill colour, as the conversion pads it.
RgbImage pad(RgbImage image, int fill) {
    // Rounds up to a multiple: with blocks of 8, a width of 321 becomes 328 and 320 stays.
    const int w = (image.width + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
    const int h = (image.height + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
    if (w == image.width && h == image.height) return image;
    RgbImage padded(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                padded.at(x, y)[ch] = x < image.width && y < image.height
                                          ? image.at(x, y)[ch]
                                          : static_cast<std::uint8_t>(Palette::RGB[fill][ch]);
    return padded;
}

RgbBlock block_at(const RgbImage& image, int bx, int by) {
    RgbBlock block;
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            for (int ch = 0; ch < 3; ++ch)
                block[r][c][ch] = image.at(bx * BLOCK_SIZE + c, by * BLOCK_SIZE + r)[ch];
    return block;
}

}  // namespace

FirstComeSource first_come_source(const Converter& c, const std::filesystem::path& png,
                                  std::string_view method) {
    // ECM has no single background, so its first one fills the padding. The fill must match the
    // conversion's, or edge blocks would differ.
    const int fill = c.mode == "ECM" ? c.ecm_bgs[0] : c.bg;
    FirstComeSource source{pad(Converter::load_rgb(png, fill), fill), {}};
    if (source.padded.width != c.img_w || source.padded.height != c.img_h)
        throw std::logic_error("the picture is not the one converted");
    for (int i = 0; i < c.chars_x * c.chars_y; ++i) {
        const RgbBlock block = block_at(source.padded, i % c.chars_x, i / c.chars_x);
        const auto [pattern, ci] = c.mode == "HI" ? Converter::_process_hi(block, c.bg, method)
                                   : c.mode == "ECM"
                                       ? Converter::_process_ecm(block, c.ecm_bgs, method)
                                       : Converter::_process_mc(block, c.bg, c.mc0, c.mc1, method);
        // Equal colours show that this block was recomputed as in the conversion; a different
        // method or picture can be caught here.
        if (!(ci == c.block_ci()[i])) throw std::logic_error("block colours differ");
        source.block_patterns.push_back(pattern);
    }
    return source;
}

CharsetProblem charset_problem(const Converter& c, const FirstComeSource& source, int budget,
                               std::string_view method) {
    CharsetProblem problem;
    // Dereferenced unchecked, so c.mode must be a name that parse_screen_mode accepts.
    problem.mode = *parse_screen_mode(c.mode);
    problem.picture = source.padded.pixels;
    problem.chars_x = c.chars_x;
    problem.chars_y = c.chars_y;
    problem.block_ci = c.block_ci();
    problem.block_patterns = source.block_patterns;
    problem.charset = c.charset();
    problem.char_map = c.char_map();
    problem.budget = budget;
    problem.shapes = shapes_for(Dithering::method_from_name(method));
    return problem;
}

std::optional<OptimisedCharset> optimise(Converter& c, const FirstComeSource& source, int budget,
                                         std::string_view method, bool inline_sheet) {
    auto result = optimise_charset(charset_problem(c, source, budget, method));
    if (result) {
        // The characters go in before the two renders, which draw from the converter's state.
        // Without a result the converter stays untouched.
        c._replace_characters(result->charset, result->char_map, result->first_block,
                              result->block_ci);
        c.output_img = c._render_output();
        c.charset_img = c._render_sheet(inline_sheet);
    }
    return result;
}

std::int64_t squared_error(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height) throw std::logic_error("sizes differ");
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        // Both bytes are promoted to int, so the difference may be negative.
        const int d = a.pixels[i] - b.pixels[i];
        sum += d * d;
    }
    return sum;
}

}  // namespace tessel::test
