// SPDX-License-Identifier: MIT

#pragma once

// A small C64 for the tests of the .prg export: 64 kB of RAM, colour RAM, the VIC-II
// registers the viewer routine uses and a 6502 that knows only the instructions of that
// routine. It loads a .prg, runs it as RUN would (the SYS address of its BASIC line) up to
// the routine's closing endless loop, and draws the text screen as the VIC-II shows it.
//
// Whatever the routine is not expected to do fails loudly with C64Error: an instruction
// the interpreter does not know, a store outside the areas the routine fills, a read from
// ROM or from an I/O register other than $D011, a step limit reached without arriving at
// the endless loop, a display set-up the renderer does not model.

#include <cstdint>
#include <span>
#include <vector>

#include "support/c64_parts.h"
#include "tessel/image.h"

namespace tessel::test {

class C64 {
  public:
    static constexpr std::uint16_t BASIC_START = tessel::test::BASIC_START;
    static constexpr long DEFAULT_STEP_LIMIT = 1'000'000;
    static constexpr int SCREEN_W = WINDOW_W;  // the display window, without the border
    static constexpr int SCREEN_H = WINDOW_H;

    // RAM and colour RAM hold a fixed noise pattern (what a machine holds before the
    // program runs); the VIC-II registers are as BASIC leaves them: display on, 25 rows,
    // 40 columns, screen at $0400 and the character ROM at $1000.
    C64();

    // Copies the file body to the load address in its first two bytes, which must be the
    // start of BASIC (where RUN expects the program).
    void load_prg(std::span<const std::uint8_t> prg);
    // The address that the first BASIC line's SYS jumps to.
    std::uint16_t basic_sys_address() const;
    // Executes from start until the program counter stands on a JMP to itself; returns the
    // number of instructions executed before it.
    long run(std::uint16_t start, long step_limit = DEFAULT_STEP_LIMIT);

    std::uint8_t ram(std::uint16_t address) const { return _ram[address]; }
    void set_ram(std::uint16_t address, std::uint8_t value) { _ram[address] = value; }
    // Register $D000 + reg as last written (bit 7 of $D011 is the raster line when read by
    // the CPU, not here).
    std::uint8_t vic(int reg) const;
    void set_vic(int reg, std::uint8_t value);
    // Colour RAM cell 0..1023 ($D800 + cell); only the low nibble exists.
    std::uint8_t colour_ram(int cell) const;
    void set_colour_ram(int cell, std::uint8_t value);
    bool interrupts_disabled() const { return _i; }
    // Reads of $D011 so far (each poll of the frame-wait loops is one).
    long raster_reads() const { return _raster_reads; }

    // Palette index of the border, from $D020.
    int border_colour() const { return _vic[0x20] & 0x0F; }
    // The 320 x 200 display window in text mode (standard, multicolour or extended colour).
    RgbImage render_screen() const;

  private:
    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t fetch();
    std::uint16_t fetch_word();
    void set_nz(std::uint8_t value);
    void branch(bool taken);
    // What the VIC-II sees at address (0..$3FFF) of bank 0.
    std::uint8_t vic_read(std::uint16_t address) const;

    std::vector<std::uint8_t> _ram;
    std::vector<std::uint8_t> _colour_ram;
    std::vector<std::uint8_t> _vic;
    long _raster_reads = 0;

    std::uint16_t _pc = 0;
    std::uint8_t _a = 0, _x = 0;
    bool _n = false, _v = false, _z = false, _c = false, _i = false;
};

// What the exported program shows once its viewer routine has finished.
struct C64Picture {
    RgbImage screen;  // SCREEN_W x SCREEN_H
    int border_colour = 0;
};

// Loads prg, runs it from its BASIC line's SYS address and renders the result.
C64Picture run_prg(std::span<const std::uint8_t> prg);
RgbImage run_prg_and_render(std::span<const std::uint8_t> prg);

}  // namespace tessel::test
