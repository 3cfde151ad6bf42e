// SPDX-License-Identifier: MIT

#include "support/c64_machine.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tessel::test {

namespace {

using vic::BACKGROUND;
using vic::BORDER;
using vic::CONTROL_1;
using vic::CONTROL_2;
using vic::IRQ_FLAGS;
using vic::IRQ_MASK;
using vic::MEMORY;
using vic::RASTER;

// The display enable bit of CONTROL_1 is sampled on this line, and bad lines fall between it and
// LAST_BAD_LINE. The range $30 to $F7 is 200 lines, enough for 25 text rows of 8.
constexpr int DISPLAY_ENABLE_LINE = 0x30;
constexpr int LAST_BAD_LINE = 0xF7;
constexpr std::uint8_t RASTER_IRQ = 0x01;

// The processor port's banking bits.
constexpr int LORAM = 1, HIRAM = 2, CHAREN = 4;

}  // namespace

// ---- The instruction table ----

enum class C64Machine::Op : std::uint8_t {
    // This is the value of every table slot that no entry fills, because the array starts out
    // value-initialised. step() throws when it meets it.
    None,
    ADC,
    AND,
    ASL,
    BCC,
    BCS,
    BEQ,
    BIT,
    BMI,
    BNE,
    BPL,
    BRK,
    BVC,
    BVS,
    CLC,
    CLD,
    CLI,
    CLV,
    CMP,
    CPX,
    CPY,
    DEC,
    DEX,
    DEY,
    EOR,
    INC,
    INX,
    INY,
    JMP,
    JSR,
    LDA,
    LDX,
    LDY,
    LSR,
    NOP,
    ORA,
    PHA,
    PHP,
    PLA,
    PLP,
    ROL,
    ROR,
    RTI,
    RTS,
    SBC,
    SEC,
    SED,
    SEI,
    STA,
    STX,
    STY,
    TAX,
    TAY,
    TSX,
    TXA,
    TXS,
    TYA,
};

// Tells step() how to turn the bytes after the opcode into one address. Implied and Accumulator
// yield no address; execute() tells Accumulator apart so that shifts work on A instead of memory.
enum class C64Machine::Mode : std::uint8_t {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    Indirect,
    IndirectX,
    IndirectY,
    Relative,
};

struct C64Machine::Instruction {
    Op op = Op::None;
    Mode mode = Mode::Implied;
    // The base time. Taken branches add theirs in branch(), and bad lines add the bus stall in
    // advance().
    std::uint8_t cycles = 0;
    bool page_penalty = false;  // one cycle more when indexing crosses a page
};

// The table is built by the lambda on the first call and shared by all machines afterwards. It is
// indexed directly by the opcode byte.
const std::array<C64Machine::Instruction, 256>& C64Machine::instructions() {
    static const std::array<Instruction, 256> table = [] {
        std::array<Instruction, 256> t{};
        // The fields are plain int so that sums such as base + 0x09 can stand in braces; a
        // std::uint8_t field would make them narrowing errors. The cast comes when the table is
        // filled.
        struct Entry {
            int opcode;
            Op op;
            Mode mode;
            int cycles;
            bool penalty;
        };
        using enum Op;
        using enum Mode;
        // The eight instructions of the ALU group share their addressing modes and times.
        const std::pair<Op, int> alu[] = {{ORA, 0x00}, {AND, 0x20}, {EOR, 0x40}, {ADC, 0x60},
                                          {LDA, 0xA0}, {CMP, 0xC0}, {SBC, 0xE0}};
        std::vector<Entry> entries;
        // Each opcode is the base plus the offset of its addressing mode: LDA has base $A0, so its
        // immediate form is $A9. STA is listed by hand below, since it has no immediate form and
        // its indexed forms take a fixed time.
        for (auto [op, base] : alu) {
            entries.insert(entries.end(), {{base + 0x09, op, Immediate, 2, false},
                                           {base + 0x05, op, ZeroPage, 3, false},
                                           {base + 0x15, op, ZeroPageX, 4, false},
                                           {base + 0x0D, op, Absolute, 4, false},
                                           {base + 0x1D, op, AbsoluteX, 4, true},
                                           {base + 0x19, op, AbsoluteY, 4, true},
                                           {base + 0x01, op, IndirectX, 6, false},
                                           {base + 0x11, op, IndirectY, 5, true}});
        }
        // The shifts and rotations, and INC and DEC, read, modify and write.
        const std::pair<Op, int> shifts[] = {{ASL, 0x00}, {ROL, 0x20}, {LSR, 0x40}, {ROR, 0x60}};
        for (auto [op, base] : shifts) {
            entries.insert(entries.end(), {{base + 0x0A, op, Accumulator, 2, false},
                                           {base + 0x06, op, ZeroPage, 5, false},
                                           {base + 0x16, op, ZeroPageX, 6, false},
                                           {base + 0x0E, op, Absolute, 6, false},
                                           {base + 0x1E, op, AbsoluteX, 7, false}});
        }
        // DEC and INC get a loop of their own because they have no accumulator form: $C0 + $0A and
        // $E0 + $0A are DEX and NOP.
        for (auto [op, base] : {std::pair{DEC, 0xC0}, std::pair{INC, 0xE0}}) {
            entries.insert(entries.end(), {{base + 0x06, op, ZeroPage, 5, false},
                                           {base + 0x16, op, ZeroPageX, 6, false},
                                           {base + 0x0E, op, Absolute, 6, false},
                                           {base + 0x1E, op, AbsoluteX, 7, false}});
        }
        // The branches are entered with the two cycles they take when not taken. Indexed stores
        // carry the longer time without a penalty, as they cost the same whether or not a page is
        // crossed.
        entries.insert(entries.end(),
                       {
                           {0x85, STA, ZeroPage, 3, false},  {0x95, STA, ZeroPageX, 4, false},
                           {0x8D, STA, Absolute, 4, false},  {0x9D, STA, AbsoluteX, 5, false},
                           {0x99, STA, AbsoluteY, 5, false}, {0x81, STA, IndirectX, 6, false},
                           {0x91, STA, IndirectY, 6, false}, {0x86, STX, ZeroPage, 3, false},
                           {0x96, STX, ZeroPageY, 4, false}, {0x8E, STX, Absolute, 4, false},
                           {0x84, STY, ZeroPage, 3, false},  {0x94, STY, ZeroPageX, 4, false},
                           {0x8C, STY, Absolute, 4, false},  {0xA2, LDX, Immediate, 2, false},
                           {0xA6, LDX, ZeroPage, 3, false},  {0xB6, LDX, ZeroPageY, 4, false},
                           {0xAE, LDX, Absolute, 4, false},  {0xBE, LDX, AbsoluteY, 4, true},
                           {0xA0, LDY, Immediate, 2, false}, {0xA4, LDY, ZeroPage, 3, false},
                           {0xB4, LDY, ZeroPageX, 4, false}, {0xAC, LDY, Absolute, 4, false},
                           {0xBC, LDY, AbsoluteX, 4, true},  {0xE0, CPX, Immediate, 2, false},
                           {0xE4, CPX, ZeroPage, 3, false},  {0xEC, CPX, Absolute, 4, false},
                           {0xC0, CPY, Immediate, 2, false}, {0xC4, CPY, ZeroPage, 3, false},
                           {0xCC, CPY, Absolute, 4, false},  {0x24, BIT, ZeroPage, 3, false},
                           {0x2C, BIT, Absolute, 4, false},  {0x4C, JMP, Absolute, 3, false},
                           {0x6C, JMP, Indirect, 5, false},  {0x20, JSR, Absolute, 6, false},
                           {0x60, RTS, Implied, 6, false},   {0x40, RTI, Implied, 6, false},
                           {0x00, BRK, Implied, 7, false},   {0x10, BPL, Relative, 2, false},
                           {0x30, BMI, Relative, 2, false},  {0x50, BVC, Relative, 2, false},
                           {0x70, BVS, Relative, 2, false},  {0x90, BCC, Relative, 2, false},
                           {0xB0, BCS, Relative, 2, false},  {0xD0, BNE, Relative, 2, false},
                           {0xF0, BEQ, Relative, 2, false},  {0x18, CLC, Implied, 2, false},
                           {0x38, SEC, Implied, 2, false},   {0x58, CLI, Implied, 2, false},
                           {0x78, SEI, Implied, 2, false},   {0xB8, CLV, Implied, 2, false},
                           {0xD8, CLD, Implied, 2, false},   {0xF8, SED, Implied, 2, false},
                           {0xAA, TAX, Implied, 2, false},   {0x8A, TXA, Implied, 2, false},
                           {0xA8, TAY, Implied, 2, false},   {0x98, TYA, Implied, 2, false},
                           {0xBA, TSX, Implied, 2, false},   {0x9A, TXS, Implied, 2, false},
                           {0xCA, DEX, Implied, 2, false},   {0x88, DEY, Implied, 2, false},
                           {0xE8, INX, Implied, 2, false},   {0xC8, INY, Implied, 2, false},
                           {0x48, PHA, Implied, 3, false},   {0x68, PLA, Implied, 4, false},
                           {0x08, PHP, Implied, 3, false},   {0x28, PLP, Implied, 4, false},
                           {0xEA, NOP, Implied, 2, false},
                       });
        for (const Entry& e : entries)
            t[e.opcode] = {e.op, e.mode, static_cast<std::uint8_t>(e.cycles), e.penalty};
        return t;
    }();
    return table;
}

// ---- Set-up ----

C64Machine::C64Machine(int start_line) {
    // Checked before anything else is set up, so a line outside 0 to LINES_PER_FRAME - 1 never
    // reaches the raster logic, which wraps only on exact equality.
    if (start_line < 0 || start_line >= LINES_PER_FRAME)
        throw C64Error("no raster line " + std::to_string(start_line));
    C64Memory memory = memory_at_start(0x6C078965u);
    _ram = std::move(memory.ram);
    _colour_ram = std::move(memory.colour_ram);
    _vic = std::move(memory.vic);
    _line = start_line;
    _frame_whole = start_line == 0;
    // A start below line $30 has missed the sampling of the display enable bit, so the latch is
    // derived from the register, which must already have been filled.
    _den_latched = start_line > DISPLAY_ENABLE_LINE && (_vic[CONTROL_1] & 0x10);
}

void C64Machine::load_prg(std::span<const std::uint8_t> prg) {
    if (prg.size() < 2) throw C64Error("the .prg has no load address");
    // The first two bytes are the load address, low byte first.
    const unsigned address = prg[0] | prg[1] << 8;
    if (address != BASIC_START)
        throw C64Error("the .prg loads at " + hex(address, 4) + ", not at the start of BASIC");
    // The address just past the last byte loaded, without the two header bytes: a file of 10 bytes
    // ends at BASIC_START + 8. An end equal to LOAD_END is still accepted.
    const std::size_t end = address + prg.size() - 2;
    if (end > LOAD_END)
        throw C64Error("the .prg ends at " + hex(static_cast<unsigned>(end), 4) +
                       ": loading it would write into the I/O area");
    // Copies straight into RAM instead of going through write(), so loading takes no cycles and
    // leaves no entries in the display write log.
    std::copy(prg.begin() + 2, prg.end(), _ram.begin() + address);
}

std::uint16_t C64Machine::basic_sys_address() const {
    // The qualified name is needed: inside the class the bare name would find this member and not
    // the free function.
    return tessel::test::basic_sys_address(_ram);
}

void C64Machine::sys(std::uint16_t address) {
    // Sets registers only; nothing runs until step() is called by run_frames() or run_until_pc().
    // A, X and Y keep their values, and no return address is pushed.
    _pc = address;
    _sp = 0xF6;
    _i = false;
}

void C64Machine::run_frames(long frames) {
    // Frames are counted where they end, at FRAME_END_LINE, and a frame entered midway counts too.
    // The run stops after the instruction that crossed that line, so the machine is left somewhere
    // past its start.
    const long target = _frames_ended + frames;
    while (_frames_ended < target)
        step();
}

long C64Machine::run_until_pc(std::uint16_t address, long cycle_limit) {
    // The result counts interrupts and bad-line stalls along with the instructions, and is 0 when
    // the PC is already there. The limit is tested between steps, so the last step may overshoot
    // it.
    const long start = _cycles;
    while (_pc != address) {
        if (_cycles - start > cycle_limit)
            throw C64Error(hex(address, 4) + " not reached after " + std::to_string(cycle_limit) +
                           " cycles (PC at " + hex(_pc, 4) + ")");
        step();
    }
    return _cycles - start;
}

void C64Machine::press(MatrixKey key) {
    // A set bit means the key is held, and several keys of a column can be held together.
    // keyboard_rows() turns this into the active-low form the program reads.
    _keys.at(key.column) |= static_cast<std::uint8_t>(1 << key.row);
}

void C64Machine::release(MatrixKey key) {
    _keys.at(key.column) &= static_cast<std::uint8_t>(~(1 << key.row));
}

std::uint8_t C64Machine::status() const {
    // Bits 4 and 5 have no flag behind them and are set here; interrupt() clears bit 4 again in
    // the copy it pushes. With only zero and carry set the result is $33.
    return static_cast<std::uint8_t>(_n << 7 | _v << 6 | 0x30 | _d << 3 | _i << 2 | _z << 1 | _c);
}

// ---- The CPU ----

void C64Machine::step() {
    // Tested between instructions, and the request stays up until the program writes to IRQ_FLAGS.
    // A handler that returns without doing so is entered again at once. Taking the interrupt is a
    // step of its own.
    if (!_i && (_irq_flags & _irq_mask & 0x0F)) {
        interrupt();
        return;
    }
    // Kept for the error message, since the PC moves on with the fetch.
    const std::uint16_t at = _pc;
    const std::uint8_t opcode = read(_pc++);
    const Instruction& in = instructions()[opcode];
    if (in.op == Op::None)
        throw C64Error("undocumented opcode " + hex(opcode, 2) + " at " + hex(at, 4));

    // Takes the address of the high byte separately because the modes differ in how it wraps:
    // absolute operands run on, while pointers stay within their page.
    auto word_at = [this](std::uint16_t pointer, std::uint16_t high_pointer) {
        return static_cast<std::uint16_t>(read(pointer) | read(high_pointer) << 8);
    };
    // With base $10F0 an index of $0F gives $10FF on the same page, while $20 gives $1110 and sets
    // crossed. The sum wraps at 64K.
    auto indexed = [](std::uint16_t base, std::uint8_t index, bool& crossed) {
        const auto address = static_cast<std::uint16_t>(base + index);
        crossed = (address & 0xFF00) != (base & 0xFF00);
        return address;
    };
    std::uint16_t address = 0;
    bool crossed = false;
    switch (in.mode) {
        case Mode::Implied:
        case Mode::Accumulator:
            break;
        case Mode::Immediate:
            // The operand's own address is passed on, so execute() can read an immediate value
            // just as it reads memory.
            address = _pc++;
            break;
        case Mode::ZeroPage:
            address = read(_pc++);
            break;
        case Mode::ZeroPageX:
            // The cast keeps the sum in the zero page: $F0 indexed by $20 gives $10, not $0110.
            address = static_cast<std::uint8_t>(read(_pc++) + _x);
            break;
        case Mode::ZeroPageY:
            address = static_cast<std::uint8_t>(read(_pc++) + _y);
            break;
        case Mode::Absolute:
            address = word_at(_pc, static_cast<std::uint16_t>(_pc + 1));
            _pc += 2;
            break;
        case Mode::AbsoluteX:
        case Mode::AbsoluteY: {
            const std::uint16_t base = word_at(_pc, static_cast<std::uint16_t>(_pc + 1));
            _pc += 2;
            address = indexed(base, in.mode == Mode::AbsoluteX ? _x : _y, crossed);
            break;
        }
        case Mode::Indirect: {
            // The 6502 takes the high byte from the same page as the low one.
            const std::uint16_t pointer = word_at(_pc, static_cast<std::uint16_t>(_pc + 1));
            _pc += 2;
            // With the pointer at $12FF the low byte comes from $12FF and the high byte from
            // $1200, not $1300.
            address = word_at(
                pointer, static_cast<std::uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF)));
            break;
        }
        case Mode::IndirectX: {
            // X is added before the pointer is fetched, and both the sum and the address of the
            // high byte wrap within the zero page. No page crossing is recorded, as the time is
            // fixed.
            const auto zp = static_cast<std::uint8_t>(read(_pc++) + _x);
            address = word_at(zp, static_cast<std::uint8_t>(zp + 1));
            break;
        }
        case Mode::IndirectY: {
            const std::uint8_t zp = read(_pc++);
            // Y is added after the pointer is fetched, so the crossing is judged against the
            // address found there, not the zero-page location.
            address = indexed(word_at(zp, static_cast<std::uint8_t>(zp + 1)), _y, crossed);
            break;
        }
        case Mode::Relative: {
            const auto offset = static_cast<std::int8_t>(read(_pc++));
            // The PC already stands past the operand here, so the offset counts from the next
            // instruction. A branch at $1000 with offset $FE, which is -2, leads back to $1000.
            address = static_cast<std::uint16_t>(_pc + offset);
            break;
        }
    }

    // Every read and write of the operand happens on the instruction's last cycle.
    advance(in.cycles + (in.page_penalty && crossed ? 1 : 0) - 1);
    // Known only once execute() has decided whether a branch is taken, so these cycles are added
    // afterwards.
    int extra_cycles = 0;
    execute(in.op, in.mode, address, extra_cycles);
    // Splitting the time around execute() lets accesses see the raster position of the last cycle.
    // An absolute STA advances 3 cycles, stores, then advances 1, and the display write log
    // records the position in between.
    advance(1 + extra_cycles);

    // CIA 1's interrupt is never raised here, so a program that could take it without the KERNAL's
    // handler in place is stopped instead of passing by luck. It is checked after the instruction,
    // when its bank or flag change has taken effect.
    if (!_i && _cia1_mask && !(banking() & HIRAM))
        throw C64Error("the KERNAL is switched out while CIA 1's timer interrupt may be taken");
}

void C64Machine::interrupt() {
    // The PC goes high byte first and the status last, the reverse of the order in which RTI pulls
    // them. The status is pushed before _i is set, so RTI allows interrupts again.
    push(static_cast<std::uint8_t>(_pc >> 8));
    push(static_cast<std::uint8_t>(_pc));
    push(status() & ~0x10);
    _i = true;
    advance(6);
    // The vector is fetched through the banking on the last of the seven cycles. With the KERNAL
    // switched in, read() throws, so the program must have banked it out and put its vector in
    // RAM.
    _pc = static_cast<std::uint16_t>(read(0xFFFE) | read(0xFFFF) << 8);
    advance(1);
}

void C64Machine::set_nz(std::uint8_t value) {
    _n = value & 0x80;
    _z = value == 0;
}

void C64Machine::set_status(std::uint8_t p) {
    // Only a change from disabled to enabled goes through allow_interrupts(). Bits 4 and 5 of the
    // pulled byte are ignored, as no flag stands for them.
    const bool was_disabled = _i;
    _n = p & 0x80;
    _v = p & 0x40;
    _d = p & 0x08;
    _i = p & 0x04;
    _z = p & 0x02;
    _c = p & 0x01;
    if (was_disabled && !_i) allow_interrupts();
}

void C64Machine::allow_interrupts() {
    _i = false;
    // Reached from CLI, PLP and RTI. On a real machine the timer would now interrupt the program,
    // and running on without that would give a false timing.
    if (_cia1_mask)
        throw C64Error("interrupts allowed with CIA 1's timer interrupt on: not modelled");
}

void C64Machine::push(std::uint8_t value) {
    // The stack pointer names the next free byte: with $F6 the value goes to $01F6 and the pointer
    // becomes $F5. The stack bypasses write(), so pushes are not logged as display writes.
    _ram[0x0100 + _sp--] = value;
}

std::uint8_t C64Machine::pull() {
    return _ram[0x0100 + ++_sp];
}

void C64Machine::branch(bool taken, std::uint16_t target, int& extra_cycles) {
    if (!taken) return;
    // The PC is already at the next instruction, which is what the page is compared with. From
    // $10FE to $1102 costs two extra cycles, four in all; within a page it costs one.
    extra_cycles += (target & 0xFF00) != (_pc & 0xFF00) ? 2 : 1;
    _pc = target;
}

void C64Machine::compare(std::uint8_t reg, std::uint8_t m) {
    // Carry set means no borrow. Comparing $10 with $20 clears it, and the difference wraps to
    // $F0, which sets N. The register and the overflow flag stay as they are.
    _c = reg >= m;
    set_nz(static_cast<std::uint8_t>(reg - m));
}

void C64Machine::add(std::uint8_t m) {
    // SED by itself is allowed; the program is stopped only when it adds or subtracts with the
    // flag set.
    if (_d) throw C64Error("decimal arithmetic is not modelled");
    const unsigned sum = _a + m + (_c ? 1 : 0);
    const auto result = static_cast<std::uint8_t>(sum);
    // Overflow means both operands have the same sign and the result has the other one: $50 + $50
    // gives $A0 with V set and C clear. It must be worked out before _a is replaced.
    _v = (~(_a ^ m) & (_a ^ result)) & 0x80;
    _c = sum > 0xFF;
    _a = result;
    set_nz(_a);
}

void C64Machine::execute(Op op, Mode mode, std::uint16_t address, int& extra_cycles) {
    // The operand of a read-modify-write instruction: the accumulator or memory.
    auto modify = [&](auto change) {
        // The callback may change the carry, as the shifts do, while INC and DEC leave it alone. N
        // and Z come from the changed value in either case.
        if (mode == Mode::Accumulator) {
            _a = change(_a);
            set_nz(_a);
        } else {
            const std::uint8_t value = change(read(address));
            write(address, value);
            set_nz(value);
        }
    };
    // By now the PC is past the whole instruction, so jumps simply replace it. For relative mode
    // the address is the branch target; for implied mode it is 0 and must not be used.
    switch (op) {
        case Op::None:
            break;
        case Op::ADC:
            add(read(address));
            break;
        case Op::SBC:
            // Subtracting is adding the complement, with carry meaning no borrow. $50 - $30 with
            // carry set becomes $50 + $CF + 1 = $120, which leaves $20 and carry set.
            add(static_cast<std::uint8_t>(~read(address)));
            break;
        case Op::AND:
            set_nz(_a &= read(address));
            break;
        case Op::ORA:
            set_nz(_a |= read(address));
            break;
        case Op::EOR:
            set_nz(_a ^= read(address));
            break;
        case Op::ASL:
            modify([this](std::uint8_t v) {
                _c = v & 0x80;
                return static_cast<std::uint8_t>(v << 1);
            });
            break;
        case Op::LSR:
            modify([this](std::uint8_t v) {
                _c = v & 0x01;
                return static_cast<std::uint8_t>(v >> 1);
            });
            break;
        case Op::ROL:
            modify([this](std::uint8_t v) {
                // The old carry is saved first because the next line overwrites it. $81 with carry
                // clear becomes $02 with carry set.
                const bool carry_in = _c;
                _c = v & 0x80;
                return static_cast<std::uint8_t>(v << 1 | (carry_in ? 1 : 0));
            });
            break;
        case Op::ROR:
            modify([this](std::uint8_t v) {
                const bool carry_in = _c;
                _c = v & 0x01;
                return static_cast<std::uint8_t>(v >> 1 | (carry_in ? 0x80 : 0));
            });
            break;
        case Op::INC:
            modify([](std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); });
            break;
        case Op::DEC:
            modify([](std::uint8_t v) { return static_cast<std::uint8_t>(v - 1); });
            break;
        case Op::BIT: {
            const std::uint8_t m = read(address);
            // N and V are bits 7 and 6 of the memory byte itself; only Z depends on the
            // accumulator, which is not changed.
            _n = m & 0x80;
            _v = m & 0x40;
            _z = (_a & m) == 0;
            break;
        }
        case Op::BPL:
            branch(!_n, address, extra_cycles);
            break;
        case Op::BMI:
            branch(_n, address, extra_cycles);
            break;
        case Op::BVC:
            branch(!_v, address, extra_cycles);
            break;
        case Op::BVS:
            branch(_v, address, extra_cycles);
            break;
        case Op::BCC:
            branch(!_c, address, extra_cycles);
            break;
        case Op::BCS:
            branch(_c, address, extra_cycles);
            break;
        case Op::BNE:
            branch(!_z, address, extra_cycles);
            break;
        case Op::BEQ:
            branch(_z, address, extra_cycles);
            break;
        case Op::BRK:
            // The PC has moved past the opcode alone, so one less is the address of the BRK.
            throw C64Error("BRK at " + hex(static_cast<std::uint16_t>(_pc - 1), 4));
        case Op::CLC:
            _c = false;
            break;
        case Op::SEC:
            _c = true;
            break;
        case Op::CLD:
            _d = false;
            break;
        case Op::SED:
            _d = true;
            break;
        case Op::CLV:
            _v = false;
            break;
        case Op::SEI:
            _i = true;
            break;
        case Op::CLI:
            // A CLI with interrupts already allowed changes nothing, so it skips the check in
            // allow_interrupts().
            if (_i) allow_interrupts();
            break;
        case Op::CMP:
            compare(_a, read(address));
            break;
        case Op::CPX:
            compare(_x, read(address));
            break;
        case Op::CPY:
            compare(_y, read(address));
            break;
        case Op::DEX:
            set_nz(--_x);
            break;
        case Op::DEY:
            set_nz(--_y);
            break;
        case Op::INX:
            set_nz(++_x);
            break;
        case Op::INY:
            set_nz(++_y);
            break;
        case Op::JMP:
            _pc = address;
            break;
        case Op::JSR: {
            // The address pushed is that of JSR's own last byte, and RTS adds the one back. A JSR
            // at $1000 pushes $1002 and returns to $1003.
            const auto last = static_cast<std::uint16_t>(_pc - 1);
            push(static_cast<std::uint8_t>(last >> 8));
            push(static_cast<std::uint8_t>(last));
            _pc = address;
            break;
        }
        case Op::RTS: {
            // Pulled in a statement of its own because C++ does not fix which operand of | is
            // evaluated first, and two pulls in one expression could swap the bytes.
            const std::uint8_t low = pull();
            _pc = static_cast<std::uint16_t>((low | pull() << 8) + 1);
            break;
        }
        case Op::RTI: {
            // The status comes off first, and the return address is used as it is, without the one
            // that RTS adds.
            set_status(pull());
            const std::uint8_t low = pull();
            _pc = static_cast<std::uint16_t>(low | pull() << 8);
            break;
        }
        case Op::LDA:
            set_nz(_a = read(address));
            break;
        case Op::LDX:
            set_nz(_x = read(address));
            break;
        case Op::LDY:
            set_nz(_y = read(address));
            break;
        case Op::STA:
            write(address, _a);
            break;
        case Op::STX:
            write(address, _x);
            break;
        case Op::STY:
            write(address, _y);
            break;
        case Op::NOP:
            break;
        case Op::PHA:
            push(_a);
            break;
        case Op::PHP:
            push(status());
            break;
        case Op::PLA:
            set_nz(_a = pull());
            break;
        case Op::PLP:
            set_status(pull());
            break;
        case Op::TAX:
            set_nz(_x = _a);
            break;
        case Op::TXA:
            set_nz(_a = _x);
            break;
        case Op::TAY:
            set_nz(_y = _a);
            break;
        case Op::TYA:
            set_nz(_a = _y);
            break;
        case Op::TSX:
            set_nz(_x = _sp);
            break;
        case Op::TXS:
            // Unlike TSX, this sets no flags.
            _sp = _x;
            break;
    }
}

// ---- The raster ----

void C64Machine::advance(int cycles) {
    // _cycles is the running total and _cycle the position within the current line. A bad-line
    // stall is added to both, and it can itself carry the position into another line, hence the
    // loop.
    _cycles += cycles;
    _cycle += cycles;
    while (_cycle >= CYCLES_PER_LINE) {
        _cycle -= CYCLES_PER_LINE;
        begin_line();
        if (bad_line()) {  // the VIC-II takes the bus for the row's codes and colours
            _cycle += BAD_LINE_STALL;
            _cycles += BAD_LINE_STALL;
        }
    }
}

void C64Machine::begin_line() {
    // The order below matters: the enable bit is latched before bad_line() consults it, and the
    // row is fetched before the frame is closed.
    if (++_line == LINES_PER_FRAME) {
        _line = 0;
        ++_frame;
        _frame_whole = true;
        _den_latched = false;
        _rows_fetched = 0;
    }
    if (_line == DISPLAY_ENABLE_LINE) _den_latched = _vic[CONTROL_1] & 0x10;
    if (bad_line()) fetch_row();
    // end_frame() insists on every text row being fetched, so FRAME_END_LINE has to lie below the
    // last bad line.
    if (_line == FRAME_END_LINE) end_frame();
    // The flag is raised even when the interrupt is masked; step() applies the mask.
    if (_line == _raster_compare) _irq_flags |= RASTER_IRQ;
}

bool C64Machine::bad_line() const {
    // The low three bits of CONTROL_1 choose which line of every eight is bad. With 3 they are
    // $33, $3B and so on to $F3, 25 in all. The register is read afresh, so scrolling in mid-frame
    // moves the lines that follow.
    return _den_latched && _line >= DISPLAY_ENABLE_LINE && _line <= LAST_BAD_LINE &&
           (_line & 7) == (_vic[CONTROL_1] & 7);
}

void C64Machine::fetch_row() {
    // Frames joined midway are not recorded, and nothing past the last text row is fetched.
    if (!_frame_whole || _rows_fetched >= TEXT_ROWS) return;
    check_text_mode(_vic[CONTROL_1], _vic[CONTROL_2]);
    // Registers, codes, colours and patterns are all copied at this moment, so the recorded row
    // does not depend on what the program writes afterwards.
    RowFetch& fetch = _fetched[_rows_fetched];
    const int first_cell = _rows_fetched * TEXT_COLUMNS;
    ++_rows_fetched;
    TextRow& text = fetch.text;
    // The display was on at line $30, which is all that counts for this frame.
    text.control_1 = _vic[CONTROL_1] | 0x10;
    text.control_2 = _vic[CONTROL_2];
    text.border = _vic[BORDER];
    for (int i = 0; i < 4; ++i)
        text.backgrounds[i] = _vic[BACKGROUND + i];
    const bool ecm = text.control_1 & 0x40;
    for (int column = 0; column < TEXT_COLUMNS; ++column) {
        text.codes[column] =
            vic_read(static_cast<std::uint16_t>(screen_base() + first_cell + column));
        text.colours[column] = _colour_ram[first_cell + column];
        // In extended colour mode the top two bits of a code select the background, leaving 64
        // characters: code $41 uses the pattern of character $01.
        const int char_number = ecm ? text.codes[column] & 0x3F : text.codes[column];
        for (int line = 0; line < 8; ++line)
            fetch.patterns[column][line] =
                vic_read(static_cast<std::uint16_t>(charset_base() + char_number * 8 + line));
    }
}

void C64Machine::end_frame() {
    // Counted before the test for a whole frame, so that run_frames() also gets past a partial
    // one.
    ++_frames_ended;
    if (!_frame_whole) return;
    FrameRun run;
    run.first_frame = _frame;
    run.frames = 1;
    run.display_on = _den_latched;
    run.border = _vic[BORDER] & 0x0F;
    if (run.display_on) {
        if (_rows_fetched != TEXT_ROWS)
            throw C64Error("only " + std::to_string(_rows_fetched) + " text rows in frame " +
                           std::to_string(_frame));
        run.rows = _fetched;
    }
    if (!_runs.empty()) {
        FrameRun& last = _runs.back();
        // A run grows only by the frame right after it: one that starts at frame 3 and spans 2
        // frames can take in frame 5. Comparing before drawing spares the rendering of repeated
        // pictures.
        if (last.first_frame + last.frames == _frame && last.same_picture(run)) {
            ++last.frames;
            return;
        }
    }
    run.screen = RgbImage(WINDOW_W, WINDOW_H);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        // A copy, because a blanked frame has no fetched rows and needs its control register and
        // border filled in before it is drawn.
        TextRow text = run.rows[row].text;
        if (!run.display_on) {
            text.control_1 = 0;
            text.border = static_cast<std::uint8_t>(run.border);
        }
        const auto& patterns = run.rows[row].patterns;
        draw_text_row(run.screen, row, text,
                      [&patterns](int column, int line) { return patterns[column][line]; });
    }
    _runs.push_back(std::move(run));
}

// ---- Memory ----

int C64Machine::banking() const {
    // An input pin of the port is pulled up.
    return (_port | ~_port_ddr) & 0x07;
}

bool C64Machine::io_visible() const {
    // I/O needs CHAREN and at least one of LORAM and HIRAM. Bits %101 show it, while %100 leaves
    // RAM there and %011 selects the character ROM.
    const int b = banking();
    return (b & (LORAM | HIRAM)) != 0 && (b & CHAREN);
}

std::uint8_t C64Machine::read(std::uint16_t address) {
    if (address == 0) return _port_ddr;
    if (address == 1) return _port;
    const int b = banking();
    // BASIC needs both LORAM and HIRAM, the KERNAL only HIRAM. Reads that would hit a ROM throw
    // instead of returning the RAM beneath, so a wrong bank setting shows up at once.
    if (address >= 0xA000 && address < 0xC000 && (b & LORAM) && (b & HIRAM))
        throw C64Error("read from " + hex(address, 4) +
                       " in the BASIC ROM, which this machine lacks");
    if (address >= 0xE000 && (b & HIRAM))
        throw C64Error("read from " + hex(address, 4) +
                       " in the KERNAL ROM, which this machine lacks");
    if (address >= 0xD000 && address < 0xE000 && (b & (LORAM | HIRAM))) {
        if (b & CHAREN) return read_io(address);
        throw C64Error("read from " + hex(address, 4) +
                       " in the character ROM, which this machine lacks");
    }
    return _ram[address];
}

void C64Machine::write(std::uint16_t address, std::uint8_t value) {
    // The port registers are stored in RAM as well, but read() answers these two addresses from
    // the registers.
    if (address == 0) _port_ddr = value;
    if (address == 1) _port = value;
    if (address >= 0xD000 && address < 0xE000 && io_visible()) {
        write_io(address, value);
        return;
    }
    // Stores to ROM areas land in the RAM beneath and do not throw, which lets a program place its
    // interrupt vector under the KERNAL.
    _ram[address] = value;
    log_display_write(address);
}

std::uint8_t C64Machine::read_io(std::uint16_t address) {
    if (address < 0xD400) {
        // The registers repeat every 64 bytes up to $D3FF.
        const int reg = address & 0x3F;
        switch (reg) {
            case CONTROL_1:
                // Bit 7 reads as bit 8 of the current raster line, not as the compare bit last
                // written there.
                return static_cast<std::uint8_t>((_vic[CONTROL_1] & 0x7F) |
                                                 (_line & 0x100 ? 0x80 : 0));
            case RASTER:
                return static_cast<std::uint8_t>(_line & 0xFF);
            case IRQ_FLAGS:
                // Unused bits read as 1, and bit 7 tells whether a flagged source is also enabled.
                // A raster interrupt that is both reads as $F1.
                return static_cast<std::uint8_t>(_irq_flags | 0x70 |
                                                 ((_irq_flags & _irq_mask) ? 0x80 : 0));
            case IRQ_MASK:
                return static_cast<std::uint8_t>(_irq_mask | 0xF0);
            default:
                return _vic[reg];
        }
    }
    if (address >= COLOUR_RAM && address < 0xDC00) return _colour_ram[address - COLOUR_RAM];
    if (address >= 0xDC00 && address < 0xDD00) {
        switch (address & 0x0F) {
            case 0x00:
                // Output pins give the stored value and input pins read as 1.
                return static_cast<std::uint8_t>(_cia1_pra | ~_cia1_ddra);
            case 0x01:
                return keyboard_rows();
            case 0x02:
                return _cia1_ddra;
            case 0x03:
                return _cia1_ddrb;
            case 0x0D:
                return 0;  // no timer ever runs out here
        }
    }
    if (address >= 0xDD00 && address < 0xDE00) {
        switch (address & 0x0F) {
            case 0x00:
                return static_cast<std::uint8_t>(_cia2_pra | ~_cia2_ddra);
            case 0x02:
                return _cia2_ddra;
            case 0x0D:
                return 0;
        }
    }
    // CIA registers without a case fall out of their switch and end here too, so a program relying
    // on one fails loudly.
    throw C64Error("read from " + hex(address, 4) + ", which this machine does not model");
}

void C64Machine::write_io(std::uint16_t address, std::uint8_t value) {
    // Bit 7 says whether the other set bits are switched on or off, and bits written as 0 stay
    // unchanged. From a mask of $03, writing $01 leaves $02, and $7F clears everything.
    auto set_mask = [](std::uint8_t& mask, std::uint8_t v) {
        if (v & 0x80)
            mask |= v & 0x1F;
        else
            mask &= ~v & 0x1F;
    };
    if (address < 0xD400) {
        const int reg = address & 0x3F;
        switch (reg) {
            case CONTROL_1:
                // The compare line has nine bits: this register's bit 7 is the highest and RASTER
                // holds the rest. Bit 7 set with RASTER at $04 means line $104.
                _raster_compare = (_raster_compare & 0xFF) | (value & 0x80 ? 0x100 : 0);
                // Setting the bit at any time during line $30 enables the frame; clearing it later
                // on that line does not undo the latch.
                if (_line == DISPLAY_ENABLE_LINE && (value & 0x10)) _den_latched = true;
                break;
            case RASTER:
                _raster_compare = (_raster_compare & 0x100) | value;
                break;
            case IRQ_FLAGS:
                // Writing a 1 acknowledges a flag, and a 0 leaves it. The function returns here so
                // that the value is not kept as an ordinary register.
                _irq_flags &= ~value & 0x0F;
                return;
            case IRQ_MASK:
                _irq_mask = value & 0x0F;
                return;
        }
        _vic[reg] = value;
        return;
    }
    if (address >= COLOUR_RAM && address < 0xDC00) {
        _colour_ram[address - COLOUR_RAM] = value & 0x0F;
        // Every store is logged with its raster position, even one that leaves the value
        // unchanged.
        _display_writes.push_back(
            {_frame, _line, _cycle, DisplayWrite::Target::ColourRam, address - COLOUR_RAM});
        return;
    }
    if (address >= 0xDC00 && address < 0xDD00) {
        switch (address & 0x0F) {
            case 0x00:
                _cia1_pra = value;
                return;
            case 0x02:
                _cia1_ddra = value;
                return;
            case 0x03:
                // keyboard_rows() treats port B purely as input, so driving it is refused.
                if (value != 0) throw C64Error("CIA 1 port B set to output: not modelled");
                _cia1_ddrb = value;
                return;
            case 0x0D:
                set_mask(_cia1_mask, value);
                return;
        }
    }
    if (address >= 0xDD00 && address < 0xDE00) {
        switch (address & 0x0F) {
            case 0x00:
                _cia2_pra = value;
                return;
            case 0x02:
                _cia2_ddra = value;
                return;
            case 0x0D:
                set_mask(_cia2_mask, value);
                // Tested on the resulting mask, so writing $7F to switch everything off is
                // accepted.
                if (_cia2_mask) throw C64Error("NMIs from CIA 2 are not modelled");
                return;
        }
    }
    throw C64Error("store of " + hex(value, 2) + " to " + hex(address, 4) +
                   ", which this machine does not model");
}

std::uint8_t C64Machine::keyboard_rows() const {
    // A column is selected when its pin is driven low, and a pin set to input reads 1 and selects
    // none. With column 1 selected by $FD and its key in row 2 held, the result is $FB. Several
    // selected columns are combined.
    const auto columns = static_cast<std::uint8_t>(_cia1_pra | ~_cia1_ddra);
    std::uint8_t rows = 0xFF;
    for (int column = 0; column < 8; ++column)
        if (!(columns & (1 << column))) rows &= static_cast<std::uint8_t>(~_keys[column]);
    return rows;
}

// ---- What the VIC-II sees ----

std::uint16_t C64Machine::vic_bank() const {
    // The two bank bits are inverted: %11 selects the bank at $0000 and %00 the one at $C000.
    const int bits = (_cia2_pra | ~_cia2_ddra) & 0x03;
    return static_cast<std::uint16_t>((3 - bits) * 0x4000);
}

std::uint16_t C64Machine::screen_base() const {
    // The upper four bits count in steps of 1K within the bank: $15 in MEMORY puts the screen at
    // $0400 in bank 0.
    return static_cast<std::uint16_t>(vic_bank() + ((_vic[MEMORY] >> 4) & 0x0F) * 0x400);
}

std::uint16_t C64Machine::charset_base() const {
    // Bits 1 to 3 count in steps of 2K: the same $15 gives $1000, which vic_read() treats as
    // character ROM in bank 0.
    return static_cast<std::uint16_t>(vic_bank() + ((_vic[MEMORY] >> 1) & 0x07) * 0x800);
}

std::uint8_t C64Machine::vic_read(std::uint16_t address) const {
    // Banks 0 and 2 show the character ROM at $1000-$1FFF of the bank; this machine has
    // none, so it stands in with a fixed pattern a test can tell from any picture.
    const std::uint16_t in_bank = address & 0x3FFF;
    if ((vic_bank() == 0x0000 || vic_bank() == 0x8000) && in_bank >= 0x1000 && in_bank < 0x2000)
        return 0xAA;
    // The VIC-II reads RAM whatever the processor port says, so it also sees what lies beneath I/O
    // and the ROMs.
    return _ram[address];
}

void C64Machine::log_display_write(std::uint16_t address) {
    // The bases are those in force at the moment of the store, so filling a buffer before
    // switching to it is not logged. The whole kilobyte counts as screen, including the 24 bytes
    // past the 1000 cells.
    const int screen = address - screen_base();
    if (screen >= 0 && screen < 0x400) {
        _display_writes.push_back({_frame, _line, _cycle, DisplayWrite::Target::Screen, screen});
        return;
    }
    const int charset = address - charset_base();
    if (charset >= 0 && charset < 0x800)
        _display_writes.push_back({_frame, _line, _cycle, DisplayWrite::Target::Charset, charset});
}

}  // namespace tessel::test
