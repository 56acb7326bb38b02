; An echo buffer over the SPC700's I/O page: ESA $00 with EDL 1 puts it at $0000-$07FF, over
; $F0-$FF, with echo writes on. Voice 0 plays a constant level into the echo only (main volume
; 0, C7 127), so what is heard is what the echo wrote; at volume 127 the echo writes $6E41, so an
; echo that reached the registers would leave CONTROL even, with timer 0 off. The driver, at
; $0800 out of the buffer's way and without stack or direct-page variables, sets DSPADDR to $5D
; and loops: it adds timer 0's counter (a step every 32 ms) to `ticks` and sets `wrong` when
; DSPADDR reads back anything but $5D.
.p816
.smart
.include "header.inc"
.include "apu_upload.inc"
.include "spc700.inc"

.segment "CODE"
  APU_DRIVER_MAIN blob, blob_end, $0800

ticks = $0A00                ; read by the test from a dump of sound RAM
wrong = $0A01

blob:
.org $0800
  spc_mov_a_imm 0
  spc_mov_abs_a ticks
  spc_mov_abs_a wrong
  spc_dsp_table registers
  spc_mov_d_imm $FA, 0       ; T0TARGET 256
  spc_mov_d_imm $F1, $01     ; timer 0 on
  spc_mov_d_imm $F2, $5D
loop:
  spc_mov_a_d $FD
  spc_clrc
  spc_adc_a_abs ticks
  spc_mov_abs_a ticks
  spc_mov_a_d $F2
  spc_cmp_a_imm $5D
  spc_beq loop
  spc_mov_a_imm 1
  spc_mov_abs_a wrong
  spc_bra loop

registers:
  .byte $6C, $20                              ; FLG: sound on, echo writes off while setting up
  .byte $0C, 0, $1C, 0, $2C, 64, $3C, 64      ; main volume 0, echo volume 64
  .byte $6D, $00, $7D, $01, $0D, 0            ; ESA $00, EDL 1, no feedback
  .byte $0F, 0, $1F, 0, $2F, 0, $3F, 0        ; C0-C6 0, C7 127
  .byte $4F, 0, $5F, 0, $6F, 0, $7F, 127
  .byte $2D, 0, $3D, 0, $4D, $01, $5C, 0      ; PMON, NON, EON voice 0, KOF
  .byte $5D, >directory                       ; DIR
  .byte $00, 127, $01, 127, $02, $00, $03, $10 ; voice 0: volumes 127, pitch $1000
  .byte $04, 0, $05, $00, $07, $7F            ;   sample 0, GAIN direct $7F
  .byte $4C, $01                              ; key on
  .byte $6C, $00                              ; echo writes on
  .byte $FF

.res (<-*) & $FF, $00                         ; the directory starts a page
directory:
  .word level, level
level:                                        ; +7 for ever
  .byte $C3, $77, $77, $77, $77, $77, $77, $77, $77
.reloc
blob_end:

ROM_HEADER "SOUND ECHO IO", reset, nmi, irq
