/*
 * Default handlers and storage for the block map declared in bus.h. Unmapped blocks return the
 * last bus value and latch writes; direct handlers go through a block's base; the battery RAM
 * handlers fold a bus address into sram_image. Every handler updates bus_open_bus.
 */
#include "core/bus.h"

#include "cart/sram.h"

uintptr_t bus_read_base[bus_block_count];
uintptr_t bus_write_base[bus_block_count];
bus_read_fn bus_read_handler[bus_block_count];
bus_write_fn bus_write_handler[bus_block_count];
uint8_t bus_access_time[bus_block_count];

uint8_t bus_open_bus;
uint32_t bus_cpu_access_mask = ~0u;
uint8_t wram[0x20000];
int32_t cpu_counter;

uint8_t bus_unmapped_read(uint32_t) { return bus_open_bus; }
void bus_unmapped_write(uint32_t, uint8_t value) { bus_open_bus = value; }

uint8_t bus_direct_read(uint32_t a) {
  uint8_t v = *reinterpret_cast<const uint8_t*>(bus_read_base[a >> bus_block_shift] + a);
  bus_open_bus = v;
  return v;
}

void bus_direct_write(uint32_t a, uint8_t v) {
  *reinterpret_cast<uint8_t*>(bus_write_base[a >> bus_block_shift] + a) = v;
  bus_open_bus = v;
}

// Address bits above sram_mask wrap, so a small RAM repeats across the block.
void bus_sram_write(uint32_t a, uint8_t v) {
  sram_image[a & sram_mask] = v;
  bus_open_bus = v;
}

// Bank bit 0 selects a 32 KB half: 0x710005 lands 0x8000 above 0x700005 before masking.
void bus_sram_write_lorom(uint32_t a, uint8_t v) {
  sram_image[((a & 0x7FFF) + ((a >> 1) & ~0x7FFFu)) & sram_mask] = v;
  bus_open_bus = v;
}

// The bank's low nibble picks an 8 KB page: 0x316005 gives 0x2005 before masking.
void bus_sram_write_hirom(uint32_t a, uint8_t v) {
  sram_image[(((a >> 16) & 15) * 0x2000 + (a & 0x1FFF)) & sram_mask] = v;
  bus_open_bus = v;
}

// Four copies 0x800 apart fill the 8 KB that sram_load's mirrors cover.
void bus_sram_write_2k(uint32_t a, uint8_t v) {
  uint32_t o = a & 0x7FF;
  for (uint32_t k = 0; k < 4; k++) sram_image[o + k * 0x800] = v;
  bus_open_bus = v;
}

void bus_sram_write_4k(uint32_t a, uint8_t v) {
  uint32_t o = a & 0xFFF;
  sram_image[o] = v;
  sram_image[o + 0x1000] = v;
  bus_open_bus = v;
}

// Zero bases send every access to the unmapped handlers.
void bus_clear_map(uint8_t access_time) {
  for (int b = 0; b < bus_block_count; b++) {
    bus_read_base[b] = 0;
    bus_write_base[b] = 0;
    bus_read_handler[b] = bus_unmapped_read;
    bus_write_handler[b] = bus_unmapped_write;
    bus_access_time[b] = access_time;
  }
}
