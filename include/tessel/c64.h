// SPDX-License-Identifier: MIT

#pragma once

// The C64's numbers, named once: screen, characters, colours and the layout of the .prg
// programs, the viewer of one picture and the player of several. Everything else takes
// them from here.

namespace tessel::c64 {

// A character, and a block of the picture, is 8x8 pixels.
inline constexpr int BLOCK_SIZE = 8;
inline constexpr int BLOCK_PIXELS = BLOCK_SIZE * BLOCK_SIZE;

// The sixteen fixed colours; a palette index is 0..COLOURS - 1.
inline constexpr int COLOURS = 16;
inline constexpr int LAST_COLOUR = COLOURS - 1;
// A multicolour block takes its own colour from colour RAM: one of the first eight.
inline constexpr int COLOUR_RAM_COLOURS = 8;
// Colour-RAM bit 3 makes a cell multicolour; bits 0-2 carry the colour.
inline constexpr int MC_COLOUR_RAM_FLAG = 8;

// The screen: 320x200 pixels, 40x25 characters.
inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_COLUMNS = SCREEN_WIDTH / BLOCK_SIZE;
inline constexpr int SCREEN_ROWS = SCREEN_HEIGHT / BLOCK_SIZE;
inline constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;

// The shape of a pixel as the screen shows it, its width over its height: a C64 pixel is a
// little narrower than tall on a PAL television and clearly narrower on an NTSC one. A
// multicolour pixel is two of them wide.
inline constexpr double PAL_PIXEL_ASPECT = 0.9365;
inline constexpr double NTSC_PIXEL_ASPECT = 0.75;

// Character sets: a screen code names one of 256 characters; a conversion may fill up to
// eight sets.
inline constexpr int CHARS_PER_SET = 256;
inline constexpr int MAX_CHARSETS = 8;
inline constexpr int MAX_CHARS = CHARS_PER_SET * MAX_CHARSETS;
inline constexpr int CHARSET_BYTES = CHARS_PER_SET * BLOCK_SIZE;

// Extended colour mode: bits 6-7 of a screen code select one of four backgrounds, so only
// 64 characters remain.
inline constexpr int ECM_BACKGROUNDS = 4;
inline constexpr int ECM_MAX_CHARS = CHARS_PER_SET / ECM_BACKGROUNDS;

// The .prg viewer: loaded at $0801; file offset N lands at address PRG_FILE_BASE + N.
inline constexpr int PRG_LOAD_ADDRESS = 0x0801;
inline constexpr int PRG_FILE_BASE = PRG_LOAD_ADDRESS - 2;  // after the two address bytes
inline constexpr int PRG_FILE_SIZE = 4560;
inline constexpr int PRG_PARAMS = 0x0810;      // border, $D021-$D024, mode switch
inline constexpr int PRG_SCREEN = 0x0900;      // 40x25 screen codes
inline constexpr int PRG_COLOUR_RAM = 0x0D00;  // 40x25 colour-RAM values
inline constexpr int PRG_CHARSET = 0x1100;     // one set of 256 characters
inline constexpr int PRG_VIEWER = 0x1900;      // the viewer routine, started by SYS 6400

// VIC-II register values of both programs: text on 25 rows, 40 columns, unscrolled.
inline constexpr int VIC_TEXT_CONTROL_1 = 0x1B;   // $D011, display on
inline constexpr int VIC_EXTENDED_COLOUR = 0x40;  // $D011 bit: extended colour mode
inline constexpr int VIC_TEXT_CONTROL_2 = 0xC8;   // $D016
inline constexpr int VIC_MULTICOLOUR = 0x10;      // $D016 bit: multicolour mode

// A PAL C64 draws 50 frames a second; the player's delay counts them.
inline constexpr int PAL_FRAMES_PER_SECOND = 50;

// The multi-picture player (assets/player/multi_player.s), loaded at $0801 as the viewer
// is. Its parameters are filled in; the picture table, the character set and the pictures'
// data are appended to it.
inline constexpr int PLAYER_PARAMS = 0x080D;
// Offsets in the parameters; words are stored low byte first.
inline constexpr int PLAYER_BORDER = 0;           // $D020
inline constexpr int PLAYER_BACKGROUNDS = 1;      // $D021-$D024
inline constexpr int PLAYER_CONTROL_1 = 5;        // $D011
inline constexpr int PLAYER_CONTROL_2 = 6;        // $D016
inline constexpr int PLAYER_FILLER = 7;           // the screen code around the pictures
inline constexpr int PLAYER_DELAY = 8;            // word: frames per picture, 0: a key
inline constexpr int PLAYER_CHARSET_AT = 10;      // word: the character set as loaded
inline constexpr int PLAYER_CHARSET_LENGTH = 12;  // word: its length in bytes
inline constexpr int PLAYER_TABLE_START = 14;     // word: the first table entry
inline constexpr int PLAYER_TABLE_END = 16;       // word: just past the last entry
inline constexpr int PLAYER_PARAMS_SIZE = 18;
inline constexpr int PLAYER_MAX_DELAY = 0xFFFF;
// A table entry: the addresses of the screen codes and of the packed colours (per row two
// to a byte, the first cell in the low nibble), the screen offset of the top-left kept
// cell (words), the width and height of the kept cells, and the flags below.
inline constexpr int PLAYER_ENTRY_SIZE = 9;
inline constexpr int PLAYER_CLEAR_SCREEN = 1;   // blank the screen buffer first
inline constexpr int PLAYER_CLEAR_COLOURS = 2;  // zero the colour buffer first
// Everything the player loads lies below the I/O area, where a plain LOAD has to stop.
inline constexpr int PLAYER_LOAD_END = 0xD000;

// The file offset of a C64 address inside the .prg.
constexpr int prg_offset(int address) {
    return address - PRG_FILE_BASE;
}

}  // namespace tessel::c64
