// SPDX-License-Identifier: MIT

#pragma once

// What the two test C64s share: their failure, their memory as a program finds it, the SYS
// address of a loaded BASIC line, and the VIC-II drawing one row of text.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessel/image.h"

namespace tessel::test {

// Whatever a test machine does not model, or a program should not do, fails with this.
class C64Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "$0801" for hex(0x801, 4).
std::string hex(unsigned value, int digits);

inline constexpr std::uint16_t BASIC_START = 0x0801;

inline constexpr std::size_t RAM_SIZE = 0x10000;
inline constexpr std::uint16_t COLOUR_RAM = 0xD800;
inline constexpr int COLOUR_RAM_CELLS = 1024;
inline constexpr int VIC_REGISTERS = 0x40;  // $D000-$D03F, mirrored through $D3FF

// VIC-II registers, as offsets from $D000.
namespace vic {
inline constexpr int CONTROL_1 = 0x11;   // raster bit 8, ECM, bitmap, display on, rows, y scroll
inline constexpr int RASTER = 0x12;      // raster line, bits 0-7; the compare line when written
inline constexpr int CONTROL_2 = 0x16;   // multicolour, columns, x scroll
inline constexpr int MEMORY = 0x18;      // screen and character memory
inline constexpr int IRQ_FLAGS = 0x19;   // interrupt flags; a 1 written clears one
inline constexpr int IRQ_MASK = 0x1A;    // interrupt enables
inline constexpr int BORDER = 0x20;      // $D020
inline constexpr int BACKGROUND = 0x21;  // $D021-$D024: background colours 0-3
}  // namespace vic

// Memory as a program finds it: RAM and colour RAM hold a fixed noise pattern from seed (so
// that anything a program fails to write shows up), the VIC-II registers are as BASIC
// leaves them: display on, 25 rows, 40 columns, screen at $0400 and the character ROM at
// $1000.
struct C64Memory {
    std::vector<std::uint8_t> ram;
    std::vector<std::uint8_t> colour_ram;  // the low nibbles
    std::vector<std::uint8_t> vic;
};
C64Memory memory_at_start(std::uint32_t seed);

// The address the first BASIC line's SYS jumps to, from 64 kB of RAM with a program at the
// start of BASIC.
std::uint16_t basic_sys_address(std::span<const std::uint8_t> ram);

// The display window without the border, and its text rows and columns.
inline constexpr int WINDOW_W = 320;
inline constexpr int WINDOW_H = 200;
inline constexpr int TEXT_COLUMNS = 40;
inline constexpr int TEXT_ROWS = 25;

// What the VIC-II draws one text row from: its registers and the row's screen codes and
// colour-RAM nibbles.
struct TextRow {
    std::uint8_t control_1 = 0;                 // $D011
    std::uint8_t control_2 = 0;                 // $D016
    std::uint8_t border = 0;                    // $D020
    std::array<std::uint8_t, 4> backgrounds{};  // $D021-$D024
    std::array<std::uint8_t, TEXT_COLUMNS> codes{};
    std::array<std::uint8_t, TEXT_COLUMNS> colours{};

    friend bool operator==(const TextRow&, const TextRow&) = default;
};

// Refuses a set-up the drawing does not model: bitmap mode or a scrolled screen (the display
// must be on for either to matter).
void check_text_mode(std::uint8_t control_1, std::uint8_t control_2);

// Draws text row `row` of the WINDOW_W x WINDOW_H image: standard, multicolour or extended
// colour text, the border where the display is off or 24 rows or 38 columns cover it.
// pattern(column, line) is the character byte of the row's cell `column` at pixel line
// `line` (0..7); it is asked only for cells that are drawn.
void draw_text_row(RgbImage& image, int row, const TextRow& text,
                   const std::function<std::uint8_t(int column, int line)>& pattern);

}  // namespace tessel::test
