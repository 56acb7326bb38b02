// Shared between the PPU's source files: installation of each group of handlers.
#pragma once
#include <cstdint>

void ppu_install_register_handlers();
void ppu_install_port_handlers();
// VMAIN's address remapping (bits 2-3): the refill routine and the VRAM data-port pair.
void ppu_select_vram_remap(uint32_t remap);
