// The cartridge's side of the bus: the ROM and battery RAM buffers, the mirror tables that fold an
// image onto the next power of two, the LoROM and HiROM block maps and the access-time map.
#pragma once
#include <cstdint>

struct mmap_mirror_table {
  int32_t unit_count;    // units the image fills
  uint8_t mask;          // next power of two at or above unit_count, minus 1 (0 units: 0xFF)
  uint8_t unit_of[256];  // the image unit that answers for each unit index below mask + 1
};

extern mmap_mirror_table mmap_mirror64;  // 64 KB units (banks), at most 128
extern mmap_mirror_table mmap_mirror32;  // 32 KB units, at most 256

extern uint8_t* rom_image;      // bank n at n * 64 KB
extern uint8_t* rom_image_raw;  // the allocation holding rom_image
extern int32_t rom_image_bytes; // banks * 64 KB
extern uint8_t* sram_image_raw;
extern int32_t sram_alloc_bytes;
extern uint8_t mmap_rom_write_sink[0x10000];  // receives every write to ROM; nothing reads it

// Sizes the ROM buffer to mmap_mirror64.unit_count banks. Kept contents survive a resize and the
// new bytes read 0xFF; without keeping, the whole buffer is 0xFF. 0 success, non-zero failure.
int rom_alloc(bool keep);
void rom_free();
// Sizes the battery RAM buffer for sram_size (at least 8 KB). 0 success, non-zero failure.
int sram_alloc();
void sram_free();

void mmap_build_mirror_table(mmap_mirror_table& table);
// The whole block map for the layout, battery RAM and system banks included; false when the
// battery RAM buffer cannot be had.
bool mmap_map_lorom();
bool mmap_map_hirom();
void mmap_map_system_banks();
// Access times at reset: 8 everywhere but 6 for $2000-$5FFF of the system banks.
void mmap_build_speed_map();
// MEMSEL: bit 0 makes ROM in banks $80-$FF 6-cycle.
void mmap_set_fastrom(uint8_t value);
