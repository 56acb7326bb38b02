// PPU registers and memory ports.
#pragma once
#include <cstdint>

extern uint8_t ppu_inidisp;           // INIDISP as written: bit 7 forced blank, bits 0-3 brightness
extern uint8_t ppu_frame_brightness;  // the brightness the current frame's palette was built with
extern uint32_t ppu_oam_addr;
extern uint32_t ppu_oam_reload;
extern uint8_t ppu_oam_toggle;
extern uint8_t ppu_stat78;            // bit 7 is the field bit
extern uint8_t ppu_vram[0x10000];

void ppu_reset();
// Puts the PPU's and the WRAM port's handlers into the I/O page.
void ppu_install_io();
