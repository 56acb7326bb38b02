// The emulation driver: initialisation, reset, video standard, power-on memory, run.
#pragma once
#include <cstdint>

extern uint8_t emu_spc_state_valid;  // the sound unit's state belongs to this run of the console
extern uint8_t emu_stat78_pal;       // $10 for PAL, 0 for NTSC: ORed into STAT78

// Once per process: timers, renderer buffers, picture bitmap, tables, sound. 0 or 1 on failure.
int emu_init();
// Memory-map speeds, processor (with DMA, CPU I/O, PPU and scheduler) and the sound unit.
void emu_reset();
void emu_set_ntsc();
void emu_set_pal();
// Power-on contents of work RAM, video RAM and sound RAM.
void emu_clear_memory();
// Battery RAM of a cartridge that has no save file yet.
void emu_fill_sram();
// One run of the console, until the user asks to leave; nothing without a cartridge.
void emu_run();
void emu_exit_hook();
