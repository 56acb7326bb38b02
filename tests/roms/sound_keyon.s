; Key-ons heard when they are written. The driver waits on timer 0 (256 steps of 128 cycles:
; 32 ms, 1024 samples, a tick) without writing anything, and at three ticks in a row keys a note
; on: voice 0, then voice 1, then voice 0 again. Each note is 10 ms of a constant level on the
; left channel; a note keyed on while the previous one's key-on was still counting would be lost.
; Right before each KON, the marker voice 2 (a constant level on the right channel) is switched
; on or off through its VOLR, which the DSP follows from the next sample: the test measures each
; note's onset from its marker. Ten ticks later the driver runs SLEEP, which ends the run with
; the fatal report.
.p816
.smart
.include "header.inc"
.include "apu_upload.inc"
.include "spc700.inc"

.segment "CODE"
  APU_DRIVER_MAIN blob, blob_end, $0200

blob:
.org $0200
  spc_dsp_table registers
  spc_mov_d_imm $FA, 0       ; T0TARGET 256
  spc_mov_d_imm $F1, $01     ; timer 0 on
  spc_wait_timer0
  spc_dsp_write $21, 64      ; marker on
  spc_dsp_write $4C, $01     ; voice 0
  spc_wait_timer0
  spc_dsp_write $21, 0       ; marker off
  spc_dsp_write $4C, $02     ; voice 1
  spc_wait_timer0
  spc_dsp_write $21, 64      ; marker on
  spc_dsp_write $4C, $01     ; voice 0 again
  spc_mov_y_imm 10
linger:
  spc_wait_timer0
  spc_dbnz_y linger
  spc_sleep

registers:
  .byte $6C, $20                              ; FLG: sound on, echo writes off
  .byte $0C, 64, $1C, 64, $2C, 0, $3C, 0      ; main volume 64, no echo
  .byte $2D, 0, $3D, 0, $4D, 0, $5C, 0        ; PMON, NON, EON, KOF
  .byte $5D, >directory                       ; DIR
  .byte $00, 64, $01, 0, $02, $00, $03, $04   ; voice 0: left only, pitch $0400
  .byte $04, 0, $05, $00, $07, $7F            ;   sample 0, GAIN direct $7F
  .byte $10, 64, $11, 0, $12, $00, $13, $04   ; voice 1: the same
  .byte $14, 0, $15, $00, $17, $7F
  .byte $20, 0, $21, 0, $22, $00, $23, $10    ; voice 2, the marker: right only, VOLR 0 for now
  .byte $24, 1, $25, $00, $27, $7F            ;   sample 1, GAIN direct $7F
  .byte $4C, $04                              ; the marker sounds from here on
  .byte $FF

.res (<-*) & $FF, $00                         ; the directory starts a page
directory:
  .word note, note, level, level
note:                                         ; 80 source samples of +7 at range 12, then the end
  .repeat 4
  .byte $C0, $77, $77, $77, $77, $77, $77, $77, $77
  .endrepeat
  .byte $C1, $77, $77, $77, $77, $77, $77, $77, $77
level:                                        ; +7 for ever
  .byte $C3, $77, $77, $77, $77, $77, $77, $77, $77
.reloc
blob_end:

ROM_HEADER "SOUND KEYON", reset, nmi, irq
