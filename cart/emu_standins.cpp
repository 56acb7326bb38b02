// Stand-ins for the emulation driver's calls that the cartridge loader makes, until the driver
// lands: only what the cartridge side relies on (work RAM and battery RAM fills, a map-speed and
// processor reset). The driver's own file replaces this one.
#include <algorithm>
#include <cstring>

#include "cart/mmap.h"
#include "cart/sram.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/emu.h"

void emu_set_ntsc() {}
void emu_set_pal() {}

void emu_clear_memory() { std::memset(wram, 0x55, sizeof wram); }

void emu_fill_sram() {
  if (sram_size) std::memset(sram_image, 0xAA, std::max<uint32_t>(sram_size, 8192));
}

void emu_reset() {
  mmap_build_speed_map();
  cpu_reset();
}
