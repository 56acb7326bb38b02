; Runs from the reset vector: switches to native mode, writes a signature into WRAM and loops.
.p816
.smart
.include "header.inc"

.segment "CODE"
reset:
  sei
  clc
  xce
  rep #$30
  lda #$1234
  sta $7E0010          ; signature
  sep #$20
  lda #$56
  sta $0012
spin:
  inc $0013
  bra spin
nmi:
irq:
  rti

ROM_HEADER "RESET SMOKE", reset, nmi, irq
