// PPU registers and memory ports.
#pragma once
#include <cstdint>

void ppu_reset();
// Puts the PPU's and the WRAM port's handlers into the I/O page.
void ppu_install_io();
