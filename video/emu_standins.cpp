// Stand-in for the emulation driver's video-standard bit until the driver lands.
#include "video/ppu.h"

uint8_t emu_stat78_pal;
