; Writes a signature into battery RAM, then executes WDM, which the emulator does not emulate:
; the program must report it and still keep the battery RAM.
.p816
.smart
.include "battery_header.inc"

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
  .byte $42, $00       ; WDM
spin:
  bra spin
nmi:
irq:
  rti

ROM_HEADER_BATTERY "FATAL WDM", reset, nmi, irq
