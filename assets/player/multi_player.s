; SPDX-License-Identifier: MIT

; KARVO - Mosaikon: the C64 program that shows several pictures in turn (64tass syntax).
;
; scripts/make_player.sh assembles it into multi_player.prg beside this file, the bytes the
; converter embeds; a test assembles it again and compares. The converter fills in the
; parameters below and appends, from table_start on: the picture table, the character set
; and every picture's data. All of it lies below $D000, so LOAD and RUN start it as a plain
; BASIC program.
;
; Memory while it runs (BASIC and the KERNAL switched out, I/O in, VIC-II bank 3):
;   $0002-$001B  zero page below
;   $0801-$CFFF  as loaded: BASIC line, parameters, this code, then table, set and data
;   $D800-$DBE7  colour RAM
;   $E000-$E3E7  screen buffer A     } the VIC-II shows one while the next picture is
;   $E400-$E7E7  screen buffer B     } written into the other
;   $E800-$EBE7  the next picture's colour RAM, copied to $D800 at the switch
;   $F000-$F7FF  the character set, copied from where it was loaded
;   $FFFA-$FFFF  NMI and IRQ vectors
;
; How a picture changes without tearing. The screen codes are double-buffered: the main
; loop writes the next picture into the buffer not shown, and its colour RAM into a buffer
; of its own, while the current picture is on. A raster interrupt at line 251, the first
; line below the 25 text rows, counts the frames and does the switch once the delay has
; passed and the next picture is ready: it points $D018 at the other buffer (the VIC-II
; fetches screen codes at each row's bad line, so the whole next frame comes from it), then
; copies the 1000 colour-RAM bytes in screen order, 14 cycles each, starting on line 252.
; Row 0 is in place by line 261, 102 lines before the beam draws it in the next frame, and
; row 24 by line 180 of that frame, 63 lines before: the copy stays ahead of the beam all
; the way down (bad lines included), and nothing on display changes while it is drawn.
;
; Preparing a full-screen picture takes about 36000 cycles, 14 a screen code and 15.5 a
; colour; with the switch's 15000 that is 2.6 frames, so such pictures can follow each
; other every 3 frames. A shorter delay waits for the next picture to be ready.
;
; The raster interrupt, not polling, because the frames have to be counted while the main
; loop prepares the next picture, which takes more than a frame. The keyboard is read
; through CIA 1 once a frame: a key that goes down counts once, however long it is held,
; and a key still down from typing RUN counts only after it has been let go.

; ---- Addresses and numbers ----

SCREEN_A      = $e000
SCREEN_B      = $e400
COLOURS       = $e800
CHARSET       = $f000
COLOUR_RAM    = $d800
CELLS         = 1000
COLUMNS       = 40

; $D018 for a screen buffer and the set, both in bank 3 ($C000-$FFFF)
MEMORY_A      = ((SCREEN_A & $3fff) >> 10) << 4 | ((CHARSET & $3fff) >> 11) << 1
MEMORY_B      = ((SCREEN_B & $3fff) >> 10) << 4 | ((CHARSET & $3fff) >> 11) << 1

IRQ_LINE      = 251             ; the first raster line below the text rows
DISPLAY_OFF   = $0b             ; $D011: 25 rows, y scroll 3, display off, raster bit 8 clear
ALL_RAM_IO    = $35             ; $01: RAM at $A000-$BFFF and $E000-$FFFF, I/O at $D000

; A table entry: screen codes, packed colours (per row, the first cell in the low nibble),
; offset of the top-left kept cell, width and height of the kept cells (width 0: none),
; flags. The converter sets the flags when the buffer the picture goes into may hold cells
; of an earlier picture outside this one's.
ENTRY_SIZE    = 9
CLEAR_SCREEN  = 1
CLEAR_COLOURS = 2

; ---- Zero page ----

        .virtual $02
src         .word ?             ; copy source
dst         .word ?             ; copy destination
count       .word ?             ; copy length
entry       .word ?             ; the table entry of the picture being prepared
picture                         ; that entry, copied here
pic_screen  .word ?
pic_colours .word ?
pic_offset  .word ?
pic_width   .byte ?
pic_height  .byte ?
pic_flags   .byte ?
rows        .byte ?             ; rows still to copy
row_bytes   .byte ?             ; packed colour bytes per row
back        .byte ?             ; the buffer being prepared: 0 A, 1 B
ready       .byte ?             ; not 0: the back buffers hold the next picture
started     .byte ?             ; not 0: a picture is on
shown       .word ?             ; frames the picture on has been drawn
key_down    .byte ?             ; a key was down at the last scan
key_press   .byte ?             ; a key went down since the last switch
        .endv
        .cerror key_press != $1b, "the zero page above no longer ends at $1B"

; ---- The BASIC line: 10 SYS start ----

        * = $0801
        .word basic_end, 10
        .byte $9e
        .text format("%d", start)
        .byte 0
basic_end
        .word 0

; ---- Parameters, filled in by the converter ----

params
border      .byte 0             ; $D020
backgrounds .byte 0, 0, 0, 0    ; $D021-$D024
control_1   .byte $1b           ; $D011 with the display on: extended colour or not
control_2   .byte $c8           ; $D016: multicolour or not
filler      .byte 0             ; screen code of the cells no picture covers
delay       .word 0             ; frames per picture; 0: until a key goes down
charset_at  .word 0             ; the character set as loaded
charset_len .word 0             ; its length in bytes
table_start .word 0             ; the first entry
table_end   .word 0             ; just past the last entry

; ---- Setting up ----

start   sei
        lda #ALL_RAM_IO
        sta $01
        lda #$7f                ; no timer interrupts from either CIA
        sta $dc0d
        sta $dd0d
        lda $dc0d
        lda $dd0d
        lda #<irq
        sta $fffe
        lda #>irq
        sta $ffff
        lda #<nmi               ; RESTORE does nothing
        sta $fffa
        lda #>nmi
        sta $fffb

        lda #DISPLAY_OFF        ; the border colour everywhere until the first picture
        sta $d011
        lda #0
        sta $d015               ; no sprites
        sta $d01a               ; no VIC-II interrupts yet
        lda border
        sta $d020
        ldx #3
-       lda backgrounds,x
        sta $d021,x
        dex
        bpl -
        lda control_2
        sta $d016
        lda #MEMORY_A
        sta $d018
        lda $dd02               ; VIC-II bank 3
        ora #$03
        sta $dd02
        lda $dd00
        and #$fc
        sta $dd00
        lda #$ff                ; keyboard: columns out on port A, rows in on port B
        sta $dc02
        lda #$00
        sta $dc03

        lda charset_at
        sta src
        lda charset_at+1
        sta src+1
        lda #<CHARSET
        sta dst
        lda #>CHARSET
        sta dst+1
        lda charset_len
        sta count
        lda charset_len+1
        sta count+1
        jsr copy

        ; Both screen buffers blank and no colours: a picture writes only its kept cells.
        lda #<SCREEN_A
        sta dst
        lda #>SCREEN_A
        sta dst+1
        lda filler
        ldx #8
        jsr fill
        lda #>COLOURS
        sta dst+1
        lda #0
        ldx #4
        jsr fill

        lda #0
        sta back
        sta ready
        sta started
        sta key_press
        lda #1
        sta key_down
        lda table_start
        sta entry
        lda table_start+1
        sta entry+1
        jsr prepare

        lda #IRQ_LINE
        sta $d012
        lda #DISPLAY_OFF
        sta $d011
        lda #$01
        sta $d01a
        sta $d019               ; forget a match from before
        cli

; ---- The main loop: prepare the next picture, hand it over, wait for the switch ----

main    lda #1
        sta ready
-       lda ready
        bne -
        clc
        lda entry
        adc #ENTRY_SIZE
        sta entry
        bcc +
        inc entry+1
+       lda entry
        cmp table_end
        bne +
        lda entry+1
        cmp table_end+1
        bne +
        lda table_start         ; after the last picture the first
        sta entry
        lda table_start+1
        sta entry+1
+       jsr prepare
        jmp main

; The picture of entry into the back screen buffer and the colour buffer.
prepare ldy #ENTRY_SIZE-1
-       lda (entry),y
        sta picture,y
        dey
        bpl -

        lda pic_flags
        and #CLEAR_SCREEN
        beq +
        lda #0
        sta dst
        ldx back
        lda buffer_high,x
        sta dst+1
        lda filler
        ldx #4
        jsr fill
+       lda pic_flags
        and #CLEAR_COLOURS
        beq +
        lda #<COLOURS
        sta dst
        lda #>COLOURS
        sta dst+1
        lda #0
        ldx #4
        jsr fill
+       lda pic_width
        bne +
        rts

        ; Screen codes, row by row, each from its last cell back: the loop is
        ; LDA abs,X / STA abs,X / DEX / BPL, 14 cycles a cell.
+       lda pic_screen
        sta src
        lda pic_screen+1
        sta src+1
        lda pic_offset
        sta dst
        ldx back
        clc
        lda pic_offset+1
        adc buffer_high,x
        sta dst+1
        lda pic_height
        sta rows
screen_row
        lda src
        sta get_code+1
        lda src+1
        sta get_code+2
        lda dst
        sta put_code+1
        lda dst+1
        sta put_code+2
        ldx pic_width
        dex
get_code
        lda $ffff,x
put_code
        sta $ffff,x
        dex
        bpl get_code
        lda pic_width
        jsr next_row
        dec rows
        bne screen_row

        ; Colours, two to a byte, row by row from the last byte back, 31 cycles a byte.
        ; The byte goes to the buffer whole for the first cell: colour RAM keeps only the
        ; low nibble. A row of odd width writes one cell past its end, with the byte's
        ; empty high nibble: colour 0, which that cell (outside the kept ones) holds anyway.
        lda pic_colours
        sta src
        lda pic_colours+1
        sta src+1
        clc
        lda pic_offset
        adc #<COLOURS
        sta dst
        lda pic_offset+1
        adc #>COLOURS
        sta dst+1
        lda pic_width
        clc
        adc #1
        lsr a
        sta row_bytes
        lda pic_height
        sta rows
colour_row
        lda src
        sta get_pair+1
        lda src+1
        sta get_pair+2
        lda dst
        sta put_first+1
        clc
        adc #1
        sta put_second+1
        lda dst+1
        sta put_first+2
        adc #0
        sta put_second+2
        ldx row_bytes
        dex
        txa
        asl a
        tay
get_pair
        lda $ffff,x
put_first
        sta $ffff,y
        lsr a
        lsr a
        lsr a
        lsr a
put_second
        sta $ffff,y
        dey
        dey
        dex
        bpl get_pair
        lda row_bytes
        jsr next_row
        dec rows
        bne colour_row
        rts

; src += A, dst += one screen row.
next_row
        clc
        adc src
        sta src
        bcc +
        inc src+1
+       clc
        lda dst
        adc #COLUMNS
        sta dst
        bcc +
        inc dst+1
+       rts

; count bytes from src to dst.
copy    ldy #0
        ldx count+1
        beq copy_tail
-       lda (src),y
        sta (dst),y
        iny
        bne -
        inc src+1
        inc dst+1
        dex
        bne -
copy_tail
        ldx count
        beq copy_end
-       lda (src),y
        sta (dst),y
        iny
        dex
        bne -
copy_end
        rts

; X pages from dst (at a page start) with A.
fill    ldy #0
-       sta (dst),y
        iny
        bne -
        inc dst+1
        dex
        bne -
        rts

; ---- The raster interrupt, once a frame at IRQ_LINE ----

irq     pha
        txa
        pha
        tya
        pha
        lda #$01
        sta $d019               ; acknowledged
        jsr scan_keys
        lda started
        beq switch_when_ready   ; the first picture as soon as it is ready
        inc shown               ; one more frame of the picture on
        bne +
        inc shown+1
+       lda delay
        ora delay+1
        beq by_key
        lda shown+1             ; timed: once shown >= delay
        cmp delay+1
        bcc irq_end
        bne switch_when_ready
        lda shown
        cmp delay
        bcc irq_end
        bcs switch_when_ready
by_key  lda key_press
        beq irq_end
switch_when_ready
        lda ready
        beq irq_end
        jsr switch
irq_end pla
        tay
        pla
        tax
        pla
nmi     rti

; The next picture on: its screen buffer from the next frame, its colours ahead of the beam.
switch  ldx back
        lda memory_of,x
        sta $d018
        lda control_1           ; the display on, from the next frame
        sta $d011
        ldx #0
-       lda COLOURS,x
        sta COLOUR_RAM,x
        inx
        bne -
-       lda COLOURS+$100,x
        sta COLOUR_RAM+$100,x
        inx
        bne -
-       lda COLOURS+$200,x
        sta COLOUR_RAM+$200,x
        inx
        bne -
-       lda COLOURS+$300,x
        sta COLOUR_RAM+$300,x
        inx
        cpx #<CELLS
        bne -
        lda back
        eor #1
        sta back
        lda #0
        sta shown
        sta shown+1
        sta key_press
        sta ready
        lda #1
        sta started
        rts

; A key down on any column pulls its row low on port B.
scan_keys
        lda #$00
        sta $dc00
        ldx #0
        lda $dc01
        cmp #$ff
        beq +
        inx
        lda key_down
        bne +
        stx key_press
+       stx key_down
        rts

memory_of   .byte MEMORY_A, MEMORY_B
buffer_high .byte >SCREEN_A, >SCREEN_B

        .cerror params != $080d, "the converter expects the parameters at $080D"
