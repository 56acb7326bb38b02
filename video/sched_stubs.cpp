// Stand-in until the PPU registers land.
#include "video/ppu.h"

uint8_t ppu2_open_bus;
