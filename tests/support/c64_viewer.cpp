// SPDX-License-Identifier: MIT

#include "support/c64_viewer.h"

#include <cstdio>
#include <utility>

#include "support/test_support.h"
#include "tessel/palette.h"

namespace tessel::test {

namespace {

using vic::BACKGROUND;
using vic::BORDER;
using vic::CONTROL_1;
using vic::CONTROL_2;
using vic::MEMORY;

// Polls of $D011 between two flips of the raster's bit 8, i.e. half a frame.
constexpr long READS_PER_HALF_FRAME = 3;

// The only stores the viewer routine makes: its own operand at $19C8, the screen and
// character memory at $3000-$3BFF, the VIC-II registers it sets and colour RAM.
bool store_expected(std::uint16_t address) {
    if (address == 0x19C8) return true;
    if (address >= 0x3000 && address <= 0x3BFF) return true;
    if (address >= COLOUR_RAM && address < COLOUR_RAM + COLOUR_RAM_CELLS) return true;
    // For addresses below $D000 this is negative and matches no register. Register mirrors such as
    // $D060 don't match either, so a store has to use the base address.
    const int reg = address - 0xD000;
    return reg == CONTROL_1 || reg == CONTROL_2 || reg == MEMORY ||
           (reg >= BORDER && reg <= BACKGROUND + 3);
}

// RAM as the CPU sees it with BASIC and the KERNAL switched in.
bool is_cpu_ram(std::uint16_t address) {
    // This leaves out the BASIC ROM at $A000-$BFFF, I/O at $D000-$DFFF and the KERNAL from $E000
    // up.
    return address < 0xA000 || (address >= 0xC000 && address < 0xD000);
}

}  // namespace

C64::C64() {
    // The seed is fixed, so every run starts from the same memory and gives repeatable results.
    C64Memory memory = memory_at_start(0x2545F491u);
    _ram = std::move(memory.ram);
    _colour_ram = std::move(memory.colour_ram);
    _vic = std::move(memory.vic);
}

void C64::load_prg(std::span<const std::uint8_t> prg) {
    if (prg.size() < 2) throw C64Error("the .prg has no load address");
    // The load address is stored low byte first: $01 $08 means $0801.
    const unsigned address = prg[0] | prg[1] << 8;
    if (address != BASIC_START)
        throw C64Error("the .prg loads at " + hex(address, 4) + ", not at the start of BASIC");
    const std::size_t length = prg.size() - 2;
    // A body whose last byte lands at $9FFF still fits, as the sum is the address just past the
    // end.
    if (address + length > 0xA000) throw C64Error("the .prg runs past the end of BASIC memory");
    std::copy(prg.begin() + 2, prg.end(), _ram.begin() + address);
}

std::uint16_t C64::basic_sys_address() const {
    // The qualified name reaches the free function; unqualified, the call would find this member
    // and its parameter list.
    return tessel::test::basic_sys_address(_ram);
}

std::uint8_t C64::vic(int reg) const {
    return _vic.at(reg);
}
void C64::set_vic(int reg, std::uint8_t value) {
    _vic.at(reg) = value;
}
std::uint8_t C64::colour_ram(int cell) const {
    return _colour_ram.at(cell);
}
void C64::set_colour_ram(int cell, std::uint8_t value) {
    // Colour RAM is four bits wide, so each cell is kept within 0-15 here and in write.
    _colour_ram.at(cell) = value & 0x0F;
}

std::uint8_t C64::read(std::uint16_t address) {
    if (is_cpu_ram(address)) return _ram[address];
    // Accepts $D011 and its mirrors every 64 bytes through $D3FF. Other I/O reads, colour RAM
    // included, fall through to the error.
    if ((address & 0xFC00) == 0xD000 && (address & 0x3F) == CONTROL_1) {
        // Bit 7 is bit 8 of the raster line: it flips every few polls, so that a loop
        // waiting for it to change sees one frame pass.
        const bool high = (_raster_reads++ / READS_PER_HALF_FRAME) % 2 == 1;
        // Counts 0-2 return bit 7 clear, 3-5 set, 6-8 clear again. The other bits come from the
        // register as last stored, whose own bit 7 is ignored.
        return static_cast<std::uint8_t>((_vic[CONTROL_1] & 0x7F) | (high ? 0x80 : 0));
    }
    throw C64Error("read from " + hex(address, 4) + ", which the viewer has no business with");
}

void C64::write(std::uint16_t address, std::uint8_t value) {
    if (!store_expected(address))
        throw C64Error("store of " + hex(value, 2) + " to " + hex(address, 4) +
                       ", outside what the viewer fills");
    // Colour RAM must be tested first: it also lies above $D000, and the next case would fold
    // $D800 onto register 0.
    if (address >= COLOUR_RAM && address < COLOUR_RAM + COLOUR_RAM_CELLS)
        _colour_ram[address - COLOUR_RAM] = value & 0x0F;
    else if (address >= 0xD000)
        _vic[address & 0x3F] = value;
    else
        _ram[address] = value;
}

std::uint8_t C64::fetch() {
    // Instruction bytes go through read, so a program counter that strays into BASIC or KERNAL
    // space throws instead of running noise.
    return read(_pc++);
}

std::uint16_t C64::fetch_word() {
    // The low byte is fetched in its own statement because the operands of | have no fixed order
    // of evaluation. Bytes $11 $D0 give $D011.
    const std::uint8_t low = fetch();
    return static_cast<std::uint16_t>(low | fetch() << 8);
}

void C64::set_nz(std::uint8_t value) {
    _n = value & 0x80;
    _z = value == 0;
}

void C64::branch(bool taken) {
    // The offset is fetched even when the branch is not taken, to move the program counter past
    // it. A taken branch counts from the next instruction: at $1000 with offset $FB (-5) it goes
    // to $1002 - 5 = $0FFD.
    const auto offset = static_cast<std::int8_t>(fetch());
    if (taken) _pc = static_cast<std::uint16_t>(_pc + offset);
}

long C64::run(std::uint16_t start, long step_limit) {
    // Only the program counter is set; registers and flags keep what they held before the call.
    _pc = start;
    for (long steps = 0; steps < step_limit; ++steps) {
        // Kept from before the fetch, to recognise a jump to itself and to name the right address
        // in an error.
        const std::uint16_t at = _pc;
        const std::uint8_t opcode = fetch();
        switch (opcode) {
            case 0x78:  // SEI
                _i = true;
                break;
            case 0x2C: {  // BIT abs
                const std::uint8_t m = read(fetch_word());
                // N and V come straight from bits 7 and 6 of the memory byte, not from the AND
                // with A. So BIT $D011 followed by BPL or BMI tests the raster's top bit and
                // leaves A alone.
                _n = m & 0x80;
                _v = m & 0x40;
                _z = (_a & m) == 0;
                break;
            }
            case 0x10:  // BPL
                branch(!_n);
                break;
            case 0x30:  // BMI
                branch(_n);
                break;
            case 0xF0:  // BEQ
                branch(_z);
                break;
            case 0xD0:  // BNE
                branch(!_z);
                break;
            case 0xA9:  // LDA #imm
                _a = fetch();
                set_nz(_a);
                break;
            case 0xAD:  // LDA abs
                _a = read(fetch_word());
                set_nz(_a);
                break;
            case 0xBD:  // LDA abs,X
                // The cast wraps the indexed address at 64 kB: $FFFF with X = 2 reads $0001.
                _a = read(static_cast<std::uint16_t>(fetch_word() + _x));
                set_nz(_a);
                break;
            case 0x8D:  // STA abs
                write(fetch_word(), _a);
                break;
            case 0x9D:  // STA abs,X
                // The address is checked by write after X is added, so an index that runs too far
                // throws even when the base is allowed.
                write(static_cast<std::uint16_t>(fetch_word() + _x), _a);
                break;
            case 0xC9: {  // CMP #imm
                const std::uint8_t m = fetch();
                // Carry set means no borrow. With A = $10 and an operand of $20 carry is clear,
                // and the difference wraps to $F0, which sets N.
                _c = _a >= m;
                set_nz(static_cast<std::uint8_t>(_a - m));
                break;
            }
            case 0x4C: {  // JMP abs
                const std::uint16_t target = fetch_word();
                // A JMP to its own address is the one normal way out of run. The count returned
                // leaves out that JMP; a branch to itself would run into the step limit instead.
                if (target == at) return steps;  // the closing endless loop
                _pc = target;
                break;
            }
            case 0xA2:  // LDX #imm
                _x = fetch();
                set_nz(_x);
                break;
            case 0xCA:  // DEX
                // X wraps from 0 to $FF, so a DEX/BNE loop entered with X = 0 makes 256 passes.
                // Carry is unchanged.
                set_nz(--_x);
                break;
            default:
                throw C64Error("unknown opcode " + hex(opcode, 2) + " at " + hex(at, 4));
        }
    }
    throw C64Error("no endless loop reached after " + std::to_string(step_limit) +
                   " instructions (PC at " + hex(_pc, 4) + ")");
}

std::uint8_t C64::vic_read(std::uint16_t address) const {
    // Bank 0 ($0000-$3FFF), the one BASIC selects in CIA 2. The VIC-II sees the character
    // ROM, not RAM, at $1000-$1FFF; there is no ROM image here.
    if (address >= 0x1000 && address < 0x2000)
        throw C64Error("the VIC-II would read " + hex(address, 4) +
                       " from the character ROM, which this machine lacks");
    return _ram[address];
}

RgbImage C64::render_screen() const {
    check_text_mode(_vic[CONTROL_1], _vic[CONTROL_2]);
    const bool display_on = _vic[CONTROL_1] & 0x10;
    // Both addresses are offsets in bank 0. For example, $CE gives the screen at 12 * $400 = $3000
    // and the characters at 7 * $800 = $3800.
    const std::uint16_t screen = ((_vic[MEMORY] >> 4) & 0x0F) * 0x400;
    const std::uint16_t charset = ((_vic[MEMORY] >> 1) & 0x07) * 0x800;

    RgbImage image(SCREEN_W, SCREEN_H);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        // Each row gets the same registers, as they stand when this is called, so changes made
        // partway down a frame don't show.
        TextRow text;
        text.control_1 = _vic[CONTROL_1];
        text.control_2 = _vic[CONTROL_2];
        text.border = _vic[BORDER];
        for (int i = 0; i < 4; ++i)
            text.backgrounds[i] = _vic[BACKGROUND + i];
        const int first_cell = row * TEXT_COLUMNS;
        // With the display off nothing is fetched, so a screen address in the character ROM range
        // doesn't throw; draw_text_row then fills the row with the border colour.
        for (int column = 0; display_on && column < TEXT_COLUMNS; ++column) {
            text.codes[column] = vic_read(static_cast<std::uint16_t>(screen + first_cell + column));
            text.colours[column] = _colour_ram[first_cell + column];
        }
        const bool ecm = text.control_1 & 0x40;
        draw_text_row(image, row, text, [&](int column, int line) {
            // Extended colour mode has 64 characters: $C1 draws character 1, and draw_text_row
            // uses the two bits masked off here for the background.
            const int char_number = ecm ? text.codes[column] & 0x3F : text.codes[column];
            return vic_read(static_cast<std::uint16_t>(charset + char_number * 8 + line));
        });
    }
    return image;
}

C64Picture run_prg(std::span<const std::uint8_t> prg) {
    C64 c64;
    c64.load_prg(prg);
    // Loading has to come first, since the SYS address is read from the BASIC line in RAM. The
    // picture is taken once run has met the closing loop; any C64Error on the way passes to the
    // caller.
    c64.run(c64.basic_sys_address());
    return {c64.render_screen(), c64.border_colour()};
}

RgbImage run_prg_and_render(std::span<const std::uint8_t> prg) {
    return run_prg(prg).screen;
}

}  // namespace tessel::test
