; Frame timing check: counts NMIs and H/V IRQs in WRAM, runs one general DMA at start-up and an
; HDMA table in every frame. The NMI handler reports its count on $21FE for the test harness.
.p816
.smart
.include "header.inc"

NMI_COUNT = $0010
IRQ_COUNT = $0012
IRQ_LINE  = $0014

.segment "CODE"
reset:
  sei
  clc
  xce                 ; native mode
  rep #$30
  ldx #$1FFF
  txs
  stz NMI_COUNT
  stz IRQ_COUNT
  sep #$20

  ; General DMA, channel 0: 32 bytes from dma_source to $21F0, mode 0.
  stz $4300
  lda #$F0
  sta $4301
  ldx #.loword(dma_source)
  stx $4302
  lda #^dma_source
  sta $4304
  ldx #32
  stx $4305
  lda #$01
  sta $420B

  ; HDMA, channel 1: direct table to $21F1, mode 0.
  stz $4310
  lda #$F1
  sta $4311
  ldx #.loword(hdma_table)
  stx $4312
  lda #^hdma_table
  sta $4314
  lda #$02
  sta $420C

  ; Timer IRQ at dot 200 of line 100; NMI on.
  ldx #100
  stx $4209
  ldx #200
  stx $4207
  lda #$B0
  sta $4200
  cli
main:
  wai
  bra main

nmi:
  rep #$20
  inc NMI_COUNT
  lda NMI_COUNT
  sep #$20
  bit $4210           ; acknowledge
  sta $21FE           ; report the count
  rti

irq:
  bit $4211           ; acknowledge
  rep #$20
  inc IRQ_COUNT
  sep #$20
  lda $2137           ; latch the counters
  lda $213D           ; line, low byte
  sta IRQ_LINE
  lda $213D           ; high byte, back to the low-byte state
  rti

dma_source:
  .repeat 32, i
    .byte i * 7 + 3
  .endrepeat

hdma_table:
  .byte $03, $11      ; three lines, one transfer
  .byte $82, $22, $33 ; two lines, each transferring
  .byte $01, $44
  .byte $00

ROM_HEADER "SCHED FRAME", reset, nmi, irq
