; Writes a signature into battery RAM, then executes WDM, which the emulator does not emulate:
; the program must report it and still keep the battery RAM.
.p816
.smart

.segment "CODE"
reset:
  sei
  clc
  xce
  sep #$20
  lda #$5A
  sta $700000
  lda #$C3
  sta $700001
wdm_here:
  .byte $42, $00       ; WDM
spin:
  bra spin
nmi:
irq:
  rti

.export wdm_here

; A LoROM header with 2 KB of battery RAM.
.segment "HEADER"
  .byte "FATAL WDM"
  .res 21 - 9, $20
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
