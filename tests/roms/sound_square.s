; Uploads a small sound driver through the APU ports with the boot ROM's transfer protocol, then
; leaves the SPC700 to it. The driver writes a table of DSP registers and stops: voice 0 plays a
; BRR square wave of 32 source samples at pitch $1000 (1000 Hz), direct gain $7F, volumes 64,
; main volume 64, with echo (EDL 2, so the echo is 32 periods late and in phase; C7 64, echo
; volume 32, no feedback).
.p816
.smart
.include "header.inc"
.include "apu_upload.inc"

.segment "CODE"
  APU_DRIVER_MAIN blob, blob_end, $0200

; Loaded at SPC700 $0200.
blob:
  ; $0200: mov x,#0 / loop: mov a,$0240+x / cmp a,#$FF / beq done / mov $F2,a / inc x
  ;        mov a,$0240+x / mov $F3,a / inc x / bra loop / nop / done: bra done
  .byte $CD, $00, $F5, $40, $02, $68, $FF, $F0, $0C, $C4, $F2, $3D, $F5, $40, $02, $C4
  .byte $F3, $3D, $2F, $EE, $00, $2F, $FE
  .res $40 - (* - blob), $00
  ; $0240: register, value
  .byte $6C, $20                              ; FLG: sound on, echo writes off for now
  .byte $0C, 64, $1C, 64, $2C, 32, $3C, 32    ; main and echo volumes
  .byte $5D, $03, $6D, $80, $7D, $02, $0D, 0  ; DIR $0300, ESA $8000, EDL 2, EFB 0
  .byte $7F, 64, $4D, $01                     ; C7, EON voice 0
  .byte $00, 64, $01, 64, $02, $00, $03, $10  ; voice 0: volumes, pitch $1000
  .byte $04, $00, $05, $00, $07, $7F          ; sample 0, GAIN direct $7F
  .byte $6C, $00                              ; echo writes on
  .byte $4C, $01                              ; key on voice 0
  .byte $FF
  .res $100 - (* - blob), $00
  ; $0300: the sample directory, entry 0: start and loop $0310
  .word $0310, $0310
  .res $110 - (* - blob), $00
  ; $0310: sixteen samples of +7, sixteen of -7 at range 12; the second block ends and loops
  .byte $C0, $77, $77, $77, $77, $77, $77, $77, $77
  .byte $C3, $99, $99, $99, $99, $99, $99, $99, $99
blob_end:

ROM_HEADER "SOUND SQUARE", reset, nmi, irq
