// SPDX-License-Identifier: MIT

#include "support/c64_parts.h"

#include <cstdio>

#include "support/test_support.h"
#include "tessel/palette.h"

namespace tessel::test {

// digits is a minimum width, padded with zeros: hex(0x5, 2) gives "$05", while a wider value
// prints in full. The buffer holds the dollar sign, up to six digits and the terminating zero.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

C64Memory memory_at_start(std::uint32_t seed) {
    C64Memory memory{std::vector<std::uint8_t>(RAM_SIZE),
                     std::vector<std::uint8_t>(COLOUR_RAM_CELLS),
                     std::vector<std::uint8_t>(VIC_REGISTERS, 0)};
    // One xorshift sequence fills RAM and then colour RAM, so the order of the two loops fixes
    // what each cell holds for a given seed. A seed of 0 would stay 0 and give no noise.
    std::uint32_t noise = seed;
    auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<std::uint8_t>(noise >> 24);
    };
    for (auto& byte : memory.ram)
        byte = next();
    for (auto& nibble : memory.colour_ram)
        nibble = next() & 0x0F;
    memory.vic[vic::CONTROL_1] = 0x1B;
    memory.vic[vic::CONTROL_2] = 0xC8;
    // Screen 1 * $400 = $0400 from the high nibble, characters 2 * $800 = $1000 from bits 1-3.
    memory.vic[vic::MEMORY] = 0x15;
    memory.vic[vic::BORDER] = 0xFE;
    memory.vic[vic::BACKGROUND] = 0xF6;
    memory.vic[vic::BACKGROUND + 1] = 0xF1;
    memory.vic[vic::BACKGROUND + 2] = 0xF2;
    memory.vic[vic::BACKGROUND + 3] = 0xF3;
    return memory;
}

std::uint16_t basic_sys_address(std::span<const std::uint8_t> ram) {
    // Link (2 bytes), line number (2 bytes), then the tokenised line.
    std::size_t p = BASIC_START;
    // A zero link marks the end of a BASIC program, so finding one here means there is no first
    // line.
    if ((ram[p] | ram[p + 1] << 8) == 0) throw C64Error("the BASIC program is empty");
    p += 4;
    while (ram[p] == ' ')
        ++p;
    if (ram[p] != 0x9E) throw C64Error("the first BASIC line does not start with SYS");
    ++p;
    while (ram[p] == ' ')
        ++p;
    unsigned target = 0;
    int digits = 0;
    // Stopping at five digits keeps target at 99999 or less, so it can't overflow before the range
    // check.
    for (; ram[p] >= '0' && ram[p] <= '9' && digits < 5; ++p, ++digits)
        target = target * 10 + (ram[p] - '0');
    // The zero that ends the line must follow the digits directly: "2061" passes, while a sixth
    // digit, a trailing space or an expression is refused.
    if (digits == 0 || target > 0xFFFF || ram[p] != 0)
        throw C64Error("the SYS of the first BASIC line has no plain address");
    return static_cast<std::uint16_t>(target);
}

void check_text_mode(std::uint8_t control_1, std::uint8_t control_2) {
    const bool display_on = control_1 & 0x10;
    // With the display off both checks pass, whatever the mode and scroll bits say.
    if (display_on && (control_1 & 0x20)) throw C64Error("bitmap mode is set in $D011");
    if (display_on && ((control_1 & 0x07) != 3 || (control_2 & 0x07) != 0))
        throw C64Error("scrolled screen: $D011 = " + hex(control_1, 2) +
                       ", $D016 = " + hex(control_2, 2));
}

void draw_text_row(RgbImage& image, int row, const TextRow& text,
                   const std::function<std::uint8_t(int column, int line)>& pattern) {
    const bool display_on = text.control_1 & 0x10;
    const bool ecm = text.control_1 & 0x40;
    const bool multicolour = text.control_2 & 0x10;
    const bool rows_25 = text.control_1 & 0x08;
    const bool columns_40 = text.control_2 & 0x08;
    // The mask drops the high nibble, which may hold ones: $F6 is colour 6.
    auto background = [&text](int n) { return text.backgrounds[n] & 0x0F; };

    for (int y = row * 8; y < row * 8 + 8; ++y) {
        for (int x = 0; x < WINDOW_W; ++x) {
            // 24 rows hide four lines at the top and bottom; 38 columns hide seven pixels on the
            // left and nine on the right, leaving x 7 to 310.
            const bool covered = !display_on || (!rows_25 && (y < 4 || y >= WINDOW_H - 4)) ||
                                 (!columns_40 && (x < 7 || x >= WINDOW_W - 9));
            int index = 0;
            if (covered) {
                index = text.border & 0x0F;
            } else if (ecm && multicolour) {
                index = 0;  // an invalid mode: the VIC-II draws black
            } else {
                const int cell = x / 8;
                const std::uint8_t code = text.codes[cell];
                const int cell_colour = text.colours[cell] & 0x0F;
                const std::uint8_t bits = pattern(cell, y % 8);
                const int column = x % 8;
                // Multicolour is chosen per cell by bit 3 of its colour; cells with colours 0-7
                // stay in single-pixel resolution.
                if (multicolour && (cell_colour & 0x08)) {
                    // Two neighbouring pixels share one bit pair: columns 4 and 5 both shift by 2
                    // and take bits 3-2.
                    const int pair = (bits >> (6 - (column / 2) * 2)) & 0x03;
                    index = pair == 3 ? cell_colour & 0x07 : background(pair);
                } else {
                    const bool set = (bits >> (7 - column)) & 1;
                    // In extended colour mode the top two bits of the code pick the background, so
                    // $C1 uses register 3.
                    index = set ? (multicolour ? cell_colour & 0x07 : cell_colour)
                                : background(ecm ? code >> 6 : 0);
                }
            }
            const Rgb8& rgb = DEFAULT_PALETTE.rgb8(index);
            std::uint8_t* pixel = image.at(x, y);
            for (int ch = 0; ch < 3; ++ch)
                pixel[ch] = static_cast<std::uint8_t>(rgb[ch]);
        }
    }
}

}  // namespace tessel::test
