; Fills video memory through the PPU ports and reads it back through them.
; In forced blank: a tile, a tilemap and 16 colours go up by general DMA (channel 0); a second
; tile and 16 more colours go up by processor writes; four bytes go through the WRAM port across
; its wrap. Everything is then read back through the ports into WRAM:
;   $7E:0300  4 bytes  WRAM port read-back (written at $1FFFE, $1FFFF, $00000, $00001)
;   $7E:0400 32 bytes  VRAM words $2000-$200F (the processor's tile)
;   $7E:0500 64 bytes  CGRAM colours 0-31
;   $7E:0600 32 bytes  VRAM words $1000-$100F (the DMA tile)
;   $7E:0700 64 bytes  VRAM words $0400-$041F (the DMA tilemap)
;   $7E:0100 $A5 when done
; The source data sits at the start of bank 1 (image offset $8000), in the order below.
.p816
.smart
.include "header.inc"
.include "dma.inc"

.segment "BANK1"
tile_data:                ; $01:8000
  .repeat 32, i
    .byte (i * 7 + 3) & $FF
  .endrepeat
tilemap:                  ; $01:8020
  .repeat 64, i
    .byte (i * 13 + 1) & $FF
  .endrepeat
palette:                  ; $01:8060 (the last colour has bit 15 set, which CGRAM drops)
  .repeat 15, i
    .word (i * $0421 + $0100) & $7FFF
  .endrepeat
  .word $FFFF
cpu_tile:                 ; $01:8080
  .repeat 32, i
    .byte (i * 5 + $40) & $FF
  .endrepeat
cpu_palette:              ; $01:80A0
  .repeat 15, i
    .word (i * $0842 + $0010) & $7FFF
  .endrepeat
  .word $8001

.segment "CODE"

reset:
  sei
  clc
  xce
  rep #$10
  sep #$20
  lda #$80
  sta $2100               ; forced blank
  sta $2115               ; VRAM address moves after the high byte

  ; --- DMA uploads ---
  ldx #$1000
  stx $2116
  DMA_UPLOAD $01, $2118, tile_data, 32
  ldx #$0400
  stx $2116
  DMA_UPLOAD $01, $2118, tilemap, 64
  stz $2121
  DMA_UPLOAD $00, $2122, palette, 32

  ; --- processor writes: one word per 16-bit store ---
  ldx #$2000
  stx $2116
  rep #$20
  ldx #0
@tile:
  lda f:cpu_tile,x
  sta $2118
  inx
  inx
  cpx #32
  bne @tile
  sep #$20
  lda #16
  sta $2121
  ldx #0
@colours:
  lda f:cpu_palette,x
  sta $2122
  inx
  cpx #32
  bne @colours

  ; --- WRAM port across the 17-bit wrap ---
  jsr wram_port_at_end
  lda #$11
  sta $2180
  lda #$22
  sta $2180
  lda #$33
  sta $2180
  lda #$44
  sta $2180
  jsr wram_port_at_end
  ldx #0
@wram:
  lda $2180
  sta f:$7E0300,x
  inx
  cpx #4
  bne @wram

  ; --- read-back ---
  ldx #$2000
  ldy #$0400
  lda #16
  jsr read_vram
  ldx #$1000
  ldy #$0600
  lda #16
  jsr read_vram
  ldx #$0400
  ldy #$0700
  lda #32
  jsr read_vram

  stz $2121
  ldx #0
@cgram:
  lda $213B
  sta f:$7E0500,x
  inx
  cpx #64
  bne @cgram

  lda #$A5
  sta f:$7E0100
spin:
  bra spin

wram_port_at_end:
  lda #$FE
  sta $2181
  lda #$FF
  sta $2182
  lda #$01
  sta $2183
  rts

; A words from VRAM word address X into $7E:Y onwards. The address write prefetches the word and
; the first read's refill fetches that same word again, so the first read is dropped.
read_vram:
  stx $2116
  sty $10                 ; destination
  sta $12                 ; word count
  stz $13
  rep #$20
  lda $2139
  ldx $10
  ldy #0
@next:
  lda $2139
  sta f:$7E0000,x
  inx
  inx
  iny
  cpy $12
  bne @next
  sep #$20
  rts

nmi:
irq:
  rti

ROM_HEADER "PPU PORTS", reset, nmi, irq
