// Stand-ins for the CPU I/O registers' state read by the PPU, until those registers land.
#include "video/ppu.h"

uint8_t io_hvbjoy;
uint8_t io_wrio = 0xFF, io_port_input = 0xFF;
uint8_t io_ophct_flip, io_opvct_flip;
