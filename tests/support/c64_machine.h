// SPDX-License-Identifier: MIT

#pragma once

// A fuller C64 for the tests of the multi-picture player: 64 kB of RAM behind the processor
// port's banking, colour RAM, a 6502 with every documented instruction and its cycle
// counts, a PAL VIC-II that steps its raster with the CPU (63 cycles a line, 312 lines, bad
// lines stealing 40 cycles), raises raster interrupts and fetches each text row at its bad
// line, and CIA 1's keyboard matrix, with keys a test presses and lets go.
//
// It records what the program shows, frame by frame, as the VIC-II fetched it, and every
// store into what the VIC-II shows (colour RAM, the screen matrix and the character set in
// use) with the raster position. Whatever it does not model fails loudly with C64Error: the
// ROMs (it has none; where the VIC-II would fetch the character ROM it gets a fixed stand-in
// pattern), the CIA timers, the SID, decimal arithmetic, undocumented opcodes, BRK, bitmap
// mode and scrolled screens.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "support/c64_parts.h"
#include "tessel/image.h"

namespace tessel::test {

// A key of the keyboard matrix: the CIA 1 port A bit that selects its column and the port B
// bit its row pulls low.
struct MatrixKey {
    int column = 0;
    int row = 0;
};
inline constexpr MatrixKey KEY_RETURN{0, 1};
inline constexpr MatrixKey KEY_SPACE{7, 4};

// One text row as the VIC-II fetched it: registers, codes and colours, and the eight
// pattern bytes of every cell's character.
struct RowFetch {
    TextRow text;
    std::array<std::array<std::uint8_t, 8>, TEXT_COLUMNS> patterns{};

    friend bool operator==(const RowFetch&, const RowFetch&) = default;
};

// Frames in a row that looked the same.
struct FrameRun {
    long first_frame = 0;
    long frames = 0;
    bool display_on = false;  // off: the border colour everywhere
    int border = 0;           // $D020 at the end of the frame
    std::array<RowFetch, TEXT_ROWS> rows{};
    RgbImage screen;  // the display window, WINDOW_W x WINDOW_H

    bool same_picture(const FrameRun& other) const {
        return display_on == other.display_on && border == other.border && rows == other.rows;
    }
};

// A store into what the VIC-II shows.
struct DisplayWrite {
    enum class Target { ColourRam, Screen, Charset };
    long frame = 0;  // frames since the machine started
    int line = 0;    // raster line 0..311
    int cycle = 0;   // cycle of that line 0..62
    Target target = Target::Screen;
    int offset = 0;  // colour-RAM or screen cell 0..1023, or character set byte 0..2047
};

class C64Machine {
  public:
    static constexpr int CYCLES_PER_LINE = 63;
    static constexpr int LINES_PER_FRAME = 312;
    static constexpr int BAD_LINE_STALL = 40;
    static constexpr int FIRST_TEXT_LINE = 51;         // with y scroll 3
    static constexpr int FRAME_END_LINE = 251;         // the first line below the text rows
    static constexpr std::uint16_t LOAD_END = 0xD000;  // a plain LOAD must stop below I/O

    // RAM holds a fixed noise pattern; the registers are as BASIC's RUN leaves them
    // (BASIC and KERNAL in, display on at $0400, CIA 1's timer interrupt on, interrupts
    // allowed). The raster stands at the start of start_line.
    explicit C64Machine(int start_line = 0);

    // Copies the file body to its load address, which must be the start of BASIC; the body
    // must end below LOAD_END.
    void load_prg(std::span<const std::uint8_t> prg);
    std::uint16_t basic_sys_address() const;
    // The CPU continues at address, as SYS does (stack pointer $F6, I flag clear).
    void sys(std::uint16_t address);

    // Runs until `frames` more frames have ended (the raster reaching FRAME_END_LINE).
    void run_frames(long frames);
    // Runs until the program counter reaches address; throws after cycle_limit cycles.
    // Returns the cycles taken.
    long run_until_pc(std::uint16_t address, long cycle_limit);

    void press(MatrixKey key);
    void release(MatrixKey key);

    // Every completed frame since the machine started, as runs of equal frames (a frame is
    // complete when the machine saw it from its first line on); the last is what the
    // screen shows now.
    const std::vector<FrameRun>& frame_runs() const { return _runs; }
    const std::vector<DisplayWrite>& display_writes() const { return _display_writes; }

    long frame() const { return _frame; }
    int raster_line() const { return _line; }
    int raster_cycle() const { return _cycle; }
    long cycles() const { return _cycles; }

    std::uint8_t ram(std::uint16_t address) const { return _ram[address]; }
    void set_ram(std::uint16_t address, std::uint8_t value) { _ram[address] = value; }
    std::uint8_t colour_ram(int cell) const { return _colour_ram.at(cell); }
    std::uint8_t vic(int reg) const { return _vic.at(reg); }
    std::uint8_t a() const { return _a; }
    std::uint8_t x() const { return _x; }
    std::uint8_t y() const { return _y; }
    std::uint8_t sp() const { return _sp; }
    // N V - B D I Z C, with bit 5 and B set as PHP pushes it.
    std::uint8_t status() const;
    std::uint16_t pc() const { return _pc; }

  private:
    enum class Op : std::uint8_t;
    enum class Mode : std::uint8_t;
    struct Instruction;
    static const std::array<Instruction, 256>& instructions();

    void step();
    void interrupt();
    void execute(Op op, Mode mode, std::uint16_t address, int& extra_cycles);
    void branch(bool taken, std::uint16_t target, int& extra_cycles);
    void compare(std::uint8_t reg, std::uint8_t m);
    void add(std::uint8_t m);
    void set_nz(std::uint8_t value);
    void set_status(std::uint8_t p);
    void allow_interrupts();
    void push(std::uint8_t value);
    std::uint8_t pull();

    // The clock: cycles pass, lines begin.
    void advance(int cycles);
    void begin_line();
    bool bad_line() const;
    void fetch_row();
    void end_frame();

    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read_io(std::uint16_t address);
    void write_io(std::uint16_t address, std::uint8_t value);
    std::uint8_t keyboard_rows() const;
    // The processor port's banking bits as the pins show them.
    int banking() const;
    bool io_visible() const;
    // The VIC-II's view: its bank from CIA 2, RAM everywhere but the character ROM images.
    std::uint16_t vic_bank() const;
    std::uint16_t screen_base() const;
    std::uint16_t charset_base() const;
    std::uint8_t vic_read(std::uint16_t offset) const;
    void log_display_write(std::uint16_t address);

    std::vector<std::uint8_t> _ram;
    std::vector<std::uint8_t> _colour_ram;
    std::vector<std::uint8_t> _vic;
    std::uint8_t _port_ddr = 0x2F, _port = 0x37;
    std::uint8_t _cia1_pra = 0x7F, _cia1_ddra = 0xFF, _cia1_ddrb = 0x00, _cia1_mask = 0x01;
    std::uint8_t _cia2_pra = 0x97, _cia2_ddra = 0x3F, _cia2_mask = 0x00;
    std::array<std::uint8_t, 8> _keys{};  // per column: the rows of the keys held down
    std::uint8_t _irq_flags = 0, _irq_mask = 0;
    int _raster_compare = 0;

    long _cycles = 0;
    long _frame = 0;
    long _frames_ended = 0;
    int _line = 0;
    int _cycle = 0;
    bool _den_latched = false;  // the display was on at line $30: bad lines this frame
    bool _frame_whole = false;  // the machine saw this frame from its first line on
    int _rows_fetched = 0;
    std::array<RowFetch, TEXT_ROWS> _fetched{};
    std::vector<FrameRun> _runs;
    std::vector<DisplayWrite> _display_writes;

    std::uint16_t _pc = 0;
    std::uint8_t _a = 0, _x = 0, _y = 0, _sp = 0xF6;
    bool _n = false, _v = false, _d = false, _i = false, _z = false, _c = false;
};

}  // namespace tessel::test
