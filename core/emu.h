// The emulation driver: power-on fills, reset and the video standard's timing.
#pragma once

void emu_set_ntsc();
void emu_set_pal();
void emu_clear_memory();
void emu_fill_sram();
void emu_reset();
