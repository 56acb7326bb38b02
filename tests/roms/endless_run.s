; A game that never ends by itself: it leaves a signature in battery RAM and counts in a loop
; with NMI on, so only the user (ESC) ends the run.
.p816
.smart
.include "battery_header.inc"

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

ROM_HEADER_BATTERY "ENDLESS RUN", reset, nmi, irq
