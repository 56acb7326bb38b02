#include "video/ppu.h"

uint8_t ppu_inidisp;
uint8_t ppu_frame_brightness;
uint32_t ppu_oam_addr;
uint32_t ppu_oam_reload;
uint8_t ppu_oam_toggle;
uint8_t ppu_stat78;
uint8_t ppu_vram[0x10000];

void ppu_reset() {}
void ppu_install_io() {}
