#pragma once

// Runs the character set optimiser on a Converter's finished result, as the conversion
// pipeline does between processing the blocks and rendering, for the tests and the quality
// benchmark.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tessel/charset_optimiser.h"
#include "tessel/converter.h"

namespace tessel::test {

// What the optimiser needs besides the Converter's result: the padded source picture and
// every block's own pattern.
struct FirstComeSource {
    RgbImage padded;
    std::vector<Pattern> block_patterns;
};

// Rebuilds both from the picture with the settings of c's last conversion, which used the
// dithering method `method`.
FirstComeSource first_come_source(const Converter& c, const std::filesystem::path& png,
                                  std::string_view method);

CharsetProblem charset_problem(const Converter& c, const FirstComeSource& source, int budget,
                               std::string_view method);

// Optimises c's result in place and renders its pictures anew; the optimiser's answer is
// returned (nothing when it left the result as it was).
std::optional<OptimisedCharset> optimise(Converter& c, const FirstComeSource& source, int budget,
                                         std::string_view method, bool inline_sheet = false);

// The sum of the squared channel differences of two pictures of the same size.
std::int64_t squared_error(const RgbImage& a, const RgbImage& b);

}  // namespace tessel::test
