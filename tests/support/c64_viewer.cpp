#include "support/c64_viewer.h"

#include <cstdio>

#include "support/test_support.h"
#include "tessel/palette.h"

namespace tessel::test {

namespace {

constexpr std::size_t RAM_SIZE = 0x10000;
constexpr int COLOUR_RAM_CELLS = 1024;
constexpr int VIC_REGISTERS = 0x40;  // $D000-$D03F, mirrored through $D3FF

// VIC-II registers, as offsets from $D000.
constexpr int CONTROL_1 = 0x11;   // $D011: raster bit 8, ECM, bitmap, display on, rows, y scroll
constexpr int CONTROL_2 = 0x16;   // $D016: multicolour, columns, x scroll
constexpr int MEMORY = 0x18;      // $D018: screen and character memory
constexpr int BORDER = 0x20;      // $D020
constexpr int BACKGROUND = 0x21;  // $D021-$D024: background colours 0-3

constexpr std::uint16_t COLOUR_RAM = 0xD800;
// Polls of $D011 between two flips of the raster's bit 8, i.e. half a frame.
constexpr long READS_PER_HALF_FRAME = 3;

constexpr int COLS = 40;  // screen cells per row

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

// The only stores the viewer routine makes: its own operand at $19C8, the screen and
// character memory at $3000-$3BFF, the VIC-II registers it sets and colour RAM.
bool store_expected(std::uint16_t address) {
    if (address == 0x19C8) return true;
    if (address >= 0x3000 && address <= 0x3BFF) return true;
    if (address >= COLOUR_RAM && address < COLOUR_RAM + COLOUR_RAM_CELLS) return true;
    const int reg = address - 0xD000;
    return reg == CONTROL_1 || reg == CONTROL_2 || reg == MEMORY ||
           (reg >= BORDER && reg <= BACKGROUND + 3);
}

// RAM as the CPU sees it with BASIC and the KERNAL switched in.
bool is_cpu_ram(std::uint16_t address) {
    return address < 0xA000 || (address >= 0xC000 && address < 0xD000);
}

}  // namespace

C64::C64() : _ram(RAM_SIZE), _colour_ram(COLOUR_RAM_CELLS), _vic(VIC_REGISTERS, 0) {
    // Left-over contents, so that anything the program fails to copy shows up.
    std::uint32_t noise = 0x2545F491u;
    auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<std::uint8_t>(noise >> 24);
    };
    for (auto& byte : _ram)
        byte = next();
    for (auto& nibble : _colour_ram)
        nibble = next() & 0x0F;
    _vic[CONTROL_1] = 0x1B;
    _vic[CONTROL_2] = 0xC8;
    _vic[MEMORY] = 0x15;
    _vic[BORDER] = 0xFE;
    _vic[BACKGROUND] = 0xF6;
    _vic[BACKGROUND + 1] = 0xF1;
    _vic[BACKGROUND + 2] = 0xF2;
    _vic[BACKGROUND + 3] = 0xF3;
}

void C64::load_prg(std::span<const std::uint8_t> prg) {
    if (prg.size() < 2) throw C64Error("the .prg has no load address");
    const unsigned address = prg[0] | prg[1] << 8;
    if (address != BASIC_START)
        throw C64Error("the .prg loads at " + hex(address, 4) + ", not at the start of BASIC");
    const std::size_t length = prg.size() - 2;
    if (address + length > 0xA000) throw C64Error("the .prg runs past the end of BASIC memory");
    std::copy(prg.begin() + 2, prg.end(), _ram.begin() + address);
}

std::uint16_t C64::basic_sys_address() const {
    // Link (2 bytes), line number (2 bytes), then the tokenised line.
    std::uint16_t p = BASIC_START;
    if ((_ram[p] | _ram[p + 1] << 8) == 0) throw C64Error("the BASIC program is empty");
    p += 4;
    while (_ram[p] == ' ')
        ++p;
    if (_ram[p] != 0x9E) throw C64Error("the first BASIC line does not start with SYS");
    ++p;
    while (_ram[p] == ' ')
        ++p;
    unsigned target = 0;
    int digits = 0;
    for (; _ram[p] >= '0' && _ram[p] <= '9' && digits < 5; ++p, ++digits)
        target = target * 10 + (_ram[p] - '0');
    if (digits == 0 || target > 0xFFFF || _ram[p] != 0)
        throw C64Error("the SYS of the first BASIC line has no plain address");
    return static_cast<std::uint16_t>(target);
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
    _colour_ram.at(cell) = value & 0x0F;
}

std::uint8_t C64::read(std::uint16_t address) {
    if (is_cpu_ram(address)) return _ram[address];
    if ((address & 0xFC00) == 0xD000 && (address & 0x3F) == CONTROL_1) {
        // Bit 7 is bit 8 of the raster line: it flips every few polls, so that a loop
        // waiting for it to change sees one frame pass.
        const bool high = (_raster_reads++ / READS_PER_HALF_FRAME) % 2 == 1;
        return static_cast<std::uint8_t>((_vic[CONTROL_1] & 0x7F) | (high ? 0x80 : 0));
    }
    throw C64Error("read from " + hex(address, 4) + ", which the viewer has no business with");
}

void C64::write(std::uint16_t address, std::uint8_t value) {
    if (!store_expected(address))
        throw C64Error("store of " + hex(value, 2) + " to " + hex(address, 4) +
                       ", outside what the viewer fills");
    if (address >= COLOUR_RAM && address < COLOUR_RAM + COLOUR_RAM_CELLS)
        _colour_ram[address - COLOUR_RAM] = value & 0x0F;
    else if (address >= 0xD000)
        _vic[address & 0x3F] = value;
    else
        _ram[address] = value;
}

std::uint8_t C64::fetch() {
    return read(_pc++);
}

std::uint16_t C64::fetch_word() {
    const std::uint8_t low = fetch();
    return static_cast<std::uint16_t>(low | fetch() << 8);
}

void C64::set_nz(std::uint8_t value) {
    _n = value & 0x80;
    _z = value == 0;
}

void C64::branch(bool taken) {
    const auto offset = static_cast<std::int8_t>(fetch());
    if (taken) _pc = static_cast<std::uint16_t>(_pc + offset);
}

long C64::run(std::uint16_t start, long step_limit) {
    _pc = start;
    for (long steps = 0; steps < step_limit; ++steps) {
        const std::uint16_t at = _pc;
        const std::uint8_t opcode = fetch();
        switch (opcode) {
            case 0x78:  // SEI
                _i = true;
                break;
            case 0x2C: {  // BIT abs
                const std::uint8_t m = read(fetch_word());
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
                _a = read(static_cast<std::uint16_t>(fetch_word() + _x));
                set_nz(_a);
                break;
            case 0x8D:  // STA abs
                write(fetch_word(), _a);
                break;
            case 0x9D:  // STA abs,X
                write(static_cast<std::uint16_t>(fetch_word() + _x), _a);
                break;
            case 0xC9: {  // CMP #imm
                const std::uint8_t m = fetch();
                _c = _a >= m;
                set_nz(static_cast<std::uint8_t>(_a - m));
                break;
            }
            case 0x4C: {  // JMP abs
                const std::uint16_t target = fetch_word();
                if (target == at) return steps;  // the closing endless loop
                _pc = target;
                break;
            }
            case 0xA2:  // LDX #imm
                _x = fetch();
                set_nz(_x);
                break;
            case 0xCA:  // DEX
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
    const std::uint8_t control_1 = _vic[CONTROL_1];
    const std::uint8_t control_2 = _vic[CONTROL_2];
    const bool display_on = control_1 & 0x10;
    const bool ecm = control_1 & 0x40;
    const bool bitmap = control_1 & 0x20;
    const bool multicolour = control_2 & 0x10;
    const bool rows_25 = control_1 & 0x08;
    const bool columns_40 = control_2 & 0x08;
    if (display_on && bitmap) throw C64Error("bitmap mode is set in $D011");
    if (display_on && ((control_1 & 0x07) != 3 || (control_2 & 0x07) != 0))
        throw C64Error("scrolled screen: $D011 = " + hex(control_1, 2) +
                       ", $D016 = " + hex(control_2, 2));

    const std::uint16_t screen = ((_vic[MEMORY] >> 4) & 0x0F) * 0x400;
    const std::uint16_t charset = ((_vic[MEMORY] >> 1) & 0x07) * 0x800;
    auto colour = [this](int reg) { return _vic[reg] & 0x0F; };

    RgbImage image(SCREEN_W, SCREEN_H);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const bool covered = !display_on || (!rows_25 && (y < 4 || y >= SCREEN_H - 4)) ||
                                 (!columns_40 && (x < 7 || x >= SCREEN_W - 9));
            int index = 0;
            if (covered) {
                index = colour(BORDER);
            } else if (ecm && multicolour) {
                index = 0;  // an invalid mode: the VIC-II draws black
            } else {
                const int cell = (y / 8) * COLS + x / 8;
                const std::uint8_t code = vic_read(static_cast<std::uint16_t>(screen + cell));
                const int cell_colour = _colour_ram[cell];
                const int char_number = ecm ? code & 0x3F : code;
                const std::uint8_t row =
                    vic_read(static_cast<std::uint16_t>(charset + char_number * 8 + y % 8));
                const int column = x % 8;
                if (multicolour && (cell_colour & 0x08)) {
                    const int pair = (row >> (6 - (column / 2) * 2)) & 0x03;
                    index = pair == 3 ? cell_colour & 0x07 : colour(BACKGROUND + pair);
                } else {
                    const bool set = (row >> (7 - column)) & 1;
                    const int background = ecm ? BACKGROUND + (code >> 6) : BACKGROUND;
                    index =
                        set ? (multicolour ? cell_colour & 0x07 : cell_colour) : colour(background);
                }
            }
            const Rgb8& rgb = DEFAULT_PALETTE.rgb8(index);
            std::uint8_t* pixel = image.at(x, y);
            for (int ch = 0; ch < 3; ++ch)
                pixel[ch] = static_cast<std::uint8_t>(rgb[ch]);
        }
    }
    return image;
}

C64Picture run_prg(std::span<const std::uint8_t> prg) {
    C64 c64;
    c64.load_prg(prg);
    c64.run(c64.basic_sys_address());
    return {c64.render_screen(), c64.border_colour()};
}

RgbImage run_prg_and_render(std::span<const std::uint8_t> prg) {
    return run_prg(prg).screen;
}

}  // namespace tessel::test
