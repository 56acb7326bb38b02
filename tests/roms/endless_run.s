; A game that never ends by itself: it leaves a signature in battery RAM and counts in a loop
; with NMI on, so only the user (ESC) ends the run.
.p816
.smart

.segment "CODE"
reset:
  sei
  clc
  xce
  sep #$20
  lda #$A5
  sta $700000
  lda #$3C
  sta $700001
  lda #$81
  sta $4200          ; NMI and joypad auto-read on
spin:
  inc $0010
  bra spin
nmi:
  inc $0011
irq:
  rti

.segment "HEADER"
  .byte "ENDLESS RUN"
  .res 21 - 11, $20
  .byte $20          ; LoROM, slow
  .byte $02          ; ROM and battery RAM
  .byte $06          ; 64 KB
  .byte $01          ; 2 KB of battery RAM
  .byte $01          ; North America (NTSC)
  .byte $00, $00
  .word $FFFF, $0000
.segment "VECTORS"
  .word 0, 0, 0, 0, 0, nmi, 0, irq
  .word 0, 0, 0, 0, 0, nmi, reset, irq
