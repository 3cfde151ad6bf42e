// SPDX-License-Identifier: MIT

// The test C64 the player runs on: its 6502 (results, flags and cycles), the raster and its
// interrupt, bad lines, the keyboard matrix, the memory banking and what LOAD may reach. The
// player's tests are only as good as this machine.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/c64_machine.h"

namespace {

using tessel::test::C64Error;
using tessel::test::C64Machine;
using tessel::test::KEY_RETURN;
using tessel::test::KEY_SPACE;
using tessel::test::MatrixKey;
using Bytes = std::vector<std::uint8_t>;

// Bytes written as hexadecimal pairs separated by blanks.
Bytes hex_bytes(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

void poke(C64Machine& machine, std::uint16_t at, const std::string& code) {
    const Bytes bytes = hex_bytes(code);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        machine.set_ram(static_cast<std::uint16_t>(at + i), bytes[i]);
}

// The flags among N, V, Z and C that are set.
std::string flags(const C64Machine& machine) {
    std::string set;
    const std::uint8_t p = machine.status();
    if (p & 0x80) set += 'N';
    if (p & 0x40) set += 'V';
    if (p & 0x02) set += 'Z';
    if (p & 0x01) set += 'C';
    return set;
}

TEST(C64Machine, ExecutesInstructionsWithTheirResultsFlagsAndCycles) {
    struct Case {
        std::string name;
        std::uint16_t at;
        std::string code;
        std::uint16_t end;  // the instruction it stops before
        int a, x, y;        // -1: not checked
        std::string flags;
        long cycles;
    };
    const std::vector<Case> cases = {
        {"adc_overflow", 0xC000, "18 A9 50 69 50", 0xC005, 0xA0, -1, -1, "NV", 6},
        {"adc_carry", 0xC000, "38 A9 F0 69 10", 0xC005, 0x01, -1, -1, "C", 6},
        {"sbc_borrow", 0xC000, "38 A9 10 E9 20", 0xC005, 0xF0, -1, -1, "N", 6},
        {"sbc_equal", 0xC000, "38 A9 20 E9 20", 0xC005, 0x00, -1, -1, "ZC", 6},
        {"sbc_overflow", 0xC000, "38 A9 80 E9 01", 0xC005, 0x7F, -1, -1, "VC", 6},
        {"rol_through_carry", 0xC000, "38 A9 80 2A", 0xC004, 0x01, -1, -1, "C", 6},
        {"ror_through_carry", 0xC000, "18 A9 01 6A", 0xC004, 0x00, -1, -1, "ZC", 6},
        // LDA #$81, STA $10, ASL $10, LDX $10: the carry from the shift, flags of the load
        {"asl_memory", 0xC000, "A9 81 85 10 06 10 A6 10", 0xC008, -1, 0x02, -1, "C", 13},
        // LSR $10 of $01, then LDY $10
        {"lsr_memory", 0xC000, "A9 01 85 10 46 10 A4 10", 0xC008, -1, -1, 0x00, "ZC", 13},
        // BIT $10 of $C0 with A = 1: N and V from memory, Z from the AND
        {"bit", 0xC000, "A9 C0 85 10 A9 01 24 10", 0xC008, 0x01, -1, -1, "NVZ", 10},
        {"cmp_less", 0xC000, "A9 40 C9 41", 0xC004, 0x40, -1, -1, "N", 4},
        {"cpx_equal", 0xC000, "A2 41 E0 41", 0xC004, -1, 0x41, -1, "ZC", 4},
        {"inc_wraps", 0xC000, "A9 FF 85 10 E6 10 A6 10", 0xC008, -1, 0x00, -1, "Z", 13},
        {"dey_wraps", 0xC000, "A0 00 88", 0xC003, -1, -1, 0xFF, "N", 4},
        {"and_ora_eor", 0xC000, "A9 F0 29 3C 09 01 49 FF", 0xC008, 0xCE, -1, -1, "N", 8},
        // JSR to INX / RTS, INX: X = 2
        {"jsr_rts", 0xC000, "A2 00 20 10 C0 E8", 0xC006, -1, 0x02, -1, "", 18},
        // LDX #$FF, TXS, LDA #$33, PHA, LDA #0, PLA, TSX
        {"stack", 0xC000, "A2 FF 9A A9 33 48 A9 00 68 BA", 0xC00A, 0x33, 0xFF, -1, "N", 17},
        // PHP with C set, CLC, PLP: C back
        {"php_plp", 0xC000, "38 08 18 28", 0xC004, -1, -1, -1, "C", 11},
        // ($20),Y from $C1F0 + $20 = $C210: a page crossed costs a cycle
        {"indirect_y_crossing", 0xC000, "A9 F0 85 20 A9 C1 85 21 A0 20 B1 20", 0xC00C, 0x5A, -1,
         0x20, "", 18},
        {"indirect_x", 0xC000, "A9 10 85 24 A9 C2 85 25 A2 04 A1 20", 0xC00C, 0x5A, 0x04, -1, "",
         18},
        {"absolute_x_same_page", 0xC000, "A2 01 BD FE C0", 0xC005, -1, 0x01, -1, "", 6},
        {"absolute_x_next_page", 0xC000, "A2 02 BD FE C0", 0xC005, 0x77, 0x02, -1, "", 7},
        {"sta_absolute_y_no_penalty", 0xC000, "A0 02 99 FE C0", 0xC005, -1, -1, 0x02, "", 7},
        {"branch_not_taken", 0xC000, "A2 01 F0 00", 0xC004, -1, 0x01, -1, "", 4},
        {"branch_taken", 0xC000, "A2 00 F0 00", 0xC004, -1, 0x00, -1, "Z", 5},
        {"branch_taken_across_a_page", 0xC0FB, "A2 00 F0 01 EA", 0xC100, -1, 0x00, -1, "Z", 6},
        // JMP ($C1FF) takes its high byte from $C100, not $C200
        {"jmp_indirect_page_wrap", 0xC000, "6C FF C1", 0xC300, -1, -1, -1, "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C64Machine machine;
        poke(machine, c.at, c.code);
        poke(machine, 0xC010, "E8 60");  // INX, RTS
        poke(machine, 0xC1FF, "00 C2");
        poke(machine, 0xC210, "5A");
        poke(machine, 0xC100, c.name == "absolute_x_next_page" ? "77" : "C3");
        machine.sys(c.at);
        EXPECT_EQ(machine.run_until_pc(c.end, 1000), c.cycles);
        if (c.a >= 0) {
            EXPECT_EQ(machine.a(), c.a);
        }
        if (c.x >= 0) {
            EXPECT_EQ(machine.x(), c.x);
        }
        if (c.y >= 0) {
            EXPECT_EQ(machine.y(), c.y);
        }
        EXPECT_EQ(flags(machine), c.flags);
    }
}

TEST(C64Machine, RefusesWhatItDoesNotModel) {
    struct Case {
        std::string name;
        std::string code;  // at $C000
        std::string error;
    };
    const std::vector<Case> cases = {
        {"undocumented_opcode", "A9 01 02", "undocumented opcode $02 at $C002"},
        {"brk", "EA 00", "BRK at $C001"},
        {"decimal_arithmetic", "F8 69 01", "decimal"},
        {"basic_rom", "AD 00 A0", "BASIC ROM"},
        {"kernal_rom", "AD 00 E0", "KERNAL ROM"},
        {"character_rom", "78 A9 33 85 01 AD 00 D0", "character ROM"},
        {"sid", "8D 00 D4", "$D400"},
        {"cia_timer", "AD 04 DC", "$DC04"},
        // CLI while the KERNAL's timer interrupt is still on
        {"cia_interrupt_left_on", "78 58", "CIA 1's timer interrupt"},
        // the KERNAL switched out without SEI: its interrupt would run into RAM
        {"kernal_out_with_interrupts", "A9 35 85 01", "KERNAL is switched out"},
        {"nmi_from_cia_2", "A9 81 8D 0D DD", "NMIs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C64Machine machine;
        poke(machine, 0xC000, c.code + " 4C F0 C0");
        machine.sys(0xC000);
        try {
            machine.run_until_pc(0xC0F0, 1000);
            ADD_FAILURE() << "ran without complaint";
        } catch (const C64Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// SEI, the KERNAL out, CIA 1 quiet, the interrupt vector at $C100, a raster interrupt at
// line 100, CLI, and a loop. The handler keeps the line it ran at in $C200 and counts in
// $C201.
constexpr const char* RASTER_SETUP =
    "78 A9 35 85 01 A9 7F 8D 0D DC A9 00 8D FE FF A9 C1 8D FF FF "
    "A9 64 8D 12 D0 A9 1B 8D 11 D0 A9 01 8D 1A D0 58 4C 24 C0";

TEST(C64Machine, RaisesTheRasterInterruptOncePerFrameUntilAcknowledged) {
    for (const bool acknowledged : {true, false}) {
        SCOPED_TRACE(acknowledged ? "acknowledged" : "not acknowledged");
        C64Machine machine;
        poke(machine, 0xC000, RASTER_SETUP);
        // LDA $D012, STA $C200, INC $C201, (LDA #1, STA $D019), RTI
        poke(machine, 0xC100,
             std::string("AD 12 D0 8D 00 C2 EE 01 C2 ") +
                 (acknowledged ? "A9 01 8D 19 D0 " : "EA EA EA EA EA ") + "40");
        poke(machine, 0xC201, "00");
        machine.sys(0xC000);
        machine.run_frames(3);
        if (acknowledged) {
            EXPECT_EQ(machine.ram(0xC200), 100);
            EXPECT_EQ(machine.ram(0xC201), 3);
        } else {
            // Taken again as soon as it returns, all the way down the frame.
            EXPECT_NE(machine.ram(0xC200), 100);
        }
    }
}

// Counts a loop of 11 cycles from raster line 48 to line 60: bad lines 51 and 59 take 80
// cycles from the CPU when the display is on.
TEST(C64Machine, BadLinesTakeFortyCyclesFromTheCpu) {
    auto count = [](std::uint8_t control_1) {
        C64Machine machine;
        // SEI, LDA #control_1, STA $D011, wait for line 48, LDX #0, then INX until line 60
        std::ostringstream code;
        code << "78 A9 " << std::hex << int(control_1)
             << " 8D 11 D0 AD 12 D0 C9 30 D0 F9 A2 00 E8 AD 12 D0 C9 3C D0 F8 4C 17 C0";
        poke(machine, 0xC000, code.str());
        machine.sys(0xC000);
        machine.run_until_pc(0xC017, 100'000);
        return int(machine.x());
    };
    const int display_off = count(0x0B);
    const int display_on = count(0x1B);
    EXPECT_NEAR(display_off, 12 * 63 / 11, 1);
    EXPECT_NEAR(display_off - display_on, 80 / 11, 1);
}

TEST(C64Machine, ReadsTheKeyboardMatrixThroughCia1) {
    struct Case {
        std::string name;
        std::vector<MatrixKey> down;
        std::uint8_t columns;  // written to $DC00: a 0 bit selects a column
        std::uint8_t rows;     // read from $DC01
    };
    const std::vector<Case> cases = {
        {"nothing_down", {}, 0x00, 0xFF},
        {"space_all_columns", {KEY_SPACE}, 0x00, 0xEF},
        {"space_its_column", {KEY_SPACE}, 0x7F, 0xEF},
        {"space_other_column", {KEY_SPACE}, 0xFE, 0xFF},
        {"return_its_column", {KEY_RETURN}, 0xFE, 0xFD},
        {"both_all_columns", {KEY_SPACE, KEY_RETURN}, 0x00, 0xED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C64Machine machine;
        std::ostringstream code;
        code << "A9 " << std::hex << int(c.columns) << " 8D 00 DC AD 01 DC 8D 00 C2 4C 0B C0";
        poke(machine, 0xC000, code.str());
        for (const MatrixKey& key : c.down)
            machine.press(key);
        machine.sys(0xC000);
        machine.run_until_pc(0xC00B, 100);
        EXPECT_EQ(machine.ram(0xC200), c.rows);
    }
    C64Machine machine;
    machine.press(KEY_SPACE);
    machine.release(KEY_SPACE);
    poke(machine, 0xC000, "A9 00 8D 00 DC AD 01 DC 4C 08 C0");
    machine.sys(0xC000);
    machine.run_until_pc(0xC008, 100);
    EXPECT_EQ(machine.a(), 0xFF) << "a key let go is up again";
}

TEST(C64Machine, BanksRamUnderTheRomsAndIo) {
    struct Case {
        std::string name;
        std::uint8_t port;  // $01
        std::uint16_t address;
        int value;  // what a read gives: RAM $5A, the VIC-II's register $D020 $F3
    };
    const std::vector<Case> cases = {
        {"basic_out", 0x36, 0xA000, 0x5A},  {"basic_and_kernal_out", 0x35, 0xA000, 0x5A},
        {"kernal_out", 0x35, 0xE000, 0x5A}, {"io_in", 0x35, 0xD020, 0xF3},
        {"all_ram", 0x34, 0xD020, 0x5A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C64Machine machine;
        machine.set_ram(0xD020, 0x5A);  // RAM under I/O
        // A store goes to RAM even under a ROM: LDA #$5A, STA address with everything in,
        // LDA #$F3, STA $D020 (I/O), then SEI, switch, LDA address.
        std::ostringstream code;
        code << std::hex << "A9 5A 8D " << (c.address & 0xFF) << " " << (c.address >> 8)
             << " A9 F3 8D 20 D0 78 A9 " << int(c.port) << " 85 01 AD " << (c.address & 0xFF) << " "
             << (c.address >> 8) << " 4C 12 C0";
        poke(machine, 0xC000, code.str());
        machine.sys(0xC000);
        machine.run_until_pc(0xC012, 100);
        EXPECT_EQ(machine.a(), c.value);
    }
}

TEST(C64Machine, LoadsOnlyWhatAPlainLoadCanReach) {
    C64Machine machine;
    Bytes prg = {0x01, 0x08};
    prg.resize(2 + 0xD000 - 0x0801, 0xEA);
    EXPECT_NO_THROW(machine.load_prg(prg));  // up to $CFFF
    prg.push_back(0xEA);
    EXPECT_THROW(machine.load_prg(prg), C64Error);                      // $D000 is I/O
    EXPECT_THROW(machine.load_prg(Bytes{0x00, 0xC0, 0xEA}), C64Error);  // not BASIC's start
}

}  // namespace
