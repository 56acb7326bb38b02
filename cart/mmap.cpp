/*
 * Owns the ROM and battery RAM buffers and fills the bus's per-block tables, where entry bank << 3
 * | block covers 8 KB. rom_alloc and mmap_build_mirror_table must run before mmap_map_lorom or
 * mmap_map_hirom, because the maps read rom_image and the unit tables. The maps also clamp
 * sram_size and allocate battery RAM, and they call mmap_map_system_banks last so that WRAM and
 * I/O override whatever ROM or battery RAM they placed in those blocks. Access times are kept
 * separately in bus_access_time.
 */
#include "cart/mmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cart/sram.h"
#include "core/bus.h"
#include "core/io.h"

mmap_mirror_table mmap_mirror64;
mmap_mirror_table mmap_mirror32;
uint8_t* rom_image;
uint8_t* rom_image_raw;
int32_t rom_image_bytes;
uint8_t* sram_image_raw;
int32_t sram_alloc_bytes;
// ROM write bases point here at the bank's own address, so a write to bank:XXXX lands at offset
// XXXX and never touches the image.
uint8_t mmap_rom_write_sink[0x10000];

constexpr uint32_t kb = 1024;

// Buffers start on an odd 4 KB page inside an allocation 8 KB larger than needed.
static uint8_t* mmap_odd_page(uint8_t* raw) {
  // Rounds up to a 4 KB boundary, then steps one more page if bit 12 is clear; the advance stays
  // under 8 KB. For example, 0x12000 stays on its page and then moves to 0x13000.
  uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + 0xFFF) & ~uintptr_t(0xFFF);
  if (!(p & 0x1000)) p += 0x1000;
  return raw + (p - reinterpret_cast<uintptr_t>(raw));
}

int rom_alloc(bool keep) {
  int32_t want = mmap_mirror64.unit_count * int32_t(64 * kb);
  // With keep, an unchanged size is a no-op and the kept bytes are moved if realloc returns a
  // different page offset. Without keep, the old buffer is freed first, so realloc starts from
  // null.
  if (keep && rom_image_raw && want == rom_image_bytes) return 0;
  int32_t kept = 0;
  size_t old_offset = 0;
  if (keep && rom_image_raw) {
    kept = std::min(rom_image_bytes, want);
    old_offset = size_t(rom_image - rom_image_raw);
  } else {
    rom_free();
  }
  // Zero banks count as failure.
  if (want <= 0) return 1;
  auto raw = static_cast<uint8_t*>(std::realloc(rom_image_raw, size_t(want) + 8 * kb));
  if (!raw) return 1;
  uint8_t* start = mmap_odd_page(raw);
  if (kept && size_t(start - raw) != old_offset) std::memmove(start, raw + old_offset, size_t(kept));
  rom_image_raw = raw;
  rom_image = start;
  rom_image_bytes = want;
  std::memset(rom_image + kept, 0xFF, size_t(want - kept));
  return 0;
}

void rom_free() {
  std::free(rom_image_raw);
  rom_image = rom_image_raw = nullptr;
  rom_image_bytes = 0;
}

int sram_alloc() {
  // At least 8 KB because each battery RAM block is mapped as a whole 8 KB of direct reads, so 2
  // KB of battery RAM still needs 8 KB behind it. The buffer is not cleared here.
  int32_t want = int32_t(std::max<uint32_t>(sram_size, 8 * kb) + 8 * kb);
  if (want == sram_alloc_bytes && sram_size && sram_image_raw) {
    sram_image = mmap_odd_page(sram_image_raw);
    return 0;
  }
  sram_free();
  if (!sram_size) return 0;
  sram_image_raw = static_cast<uint8_t*>(std::malloc(size_t(want)));
  if (!sram_image_raw) return 1;
  sram_alloc_bytes = want;
  sram_image = mmap_odd_page(sram_image_raw);
  return 0;
}

void sram_free() {
  std::free(sram_image_raw);
  sram_image_raw = sram_image = nullptr;
  sram_alloc_bytes = 0;
}

// The mask comes from the next power of two, and the gap up to it is filled from the last units.
// Count 5 gives mask 7 and [0,1,2,3,4,4,4,4]; count 6 gives [0,1,2,3,4,5,4,5]. A count of 0 wraps
// the mask to 0xFF.
void mmap_build_mirror_table(mmap_mirror_table& t) {
  uint32_t count = uint32_t(std::clamp(t.unit_count, 0, 256));
  uint32_t p = 1;
  while (p < count) p <<= 1;
  if (!count) p = 0;
  t.mask = uint8_t(p - 1);
  for (uint32_t i = 0; i < count; i++) t.unit_of[i] = uint8_t(i);
  // The gap up to the power of two is filled by repeating the image's last units: one unit for
  // each set bit 0 of the gap, two for bit 1, and so on.
  uint32_t gap = p - count, step = 1, pos = count;
  for (; gap; gap >>= 1, step <<= 1)
    if (gap & 1)
      for (uint32_t k = 0; k < step; k++, pos++) t.unit_of[pos] = t.unit_of[pos - step];
}

static uint32_t mmap_block_address(uint32_t bank, uint32_t block) { return bank << 16 | block << bus_block_shift; }

static void mmap_rom_block(uint32_t bank, uint32_t block, const uint8_t* host) {
  uint32_t b = bank << 3 | block, address = mmap_block_address(bank, block);
  bus_read_base[b] = bus_make_base(host, address);
  bus_write_base[b] = bus_make_base(mmap_rom_write_sink, bank << 16);
  bus_read_handler[b] = bus_direct_read;
  bus_write_handler[b] = bus_direct_write;
}

static void mmap_unmap_block(uint32_t bank, uint32_t block) {
  uint32_t b = bank << 3 | block;
  bus_read_base[b] = bus_write_base[b] = 0;
  bus_read_handler[b] = bus_unmapped_read;
  bus_write_handler[b] = bus_unmapped_write;
}

// Battery RAM is read directly and written through a handler that keeps its mirrors.
static void mmap_sram_block(uint32_t bank, uint32_t block, uint32_t page, bus_write_fn write) {
  uint32_t b = bank << 3 | block;
  bus_read_base[b] = bus_make_base(sram_image + page * 8 * kb, mmap_block_address(bank, block));
  bus_write_base[b] = 0;
  bus_read_handler[b] = bus_direct_read;
  bus_write_handler[b] = write;
}

static bus_write_fn mmap_small_sram_writer(bus_write_fn larger) {
  return sram_size == 2 * kb ? bus_sram_write_2k : sram_size == 4 * kb ? bus_sram_write_4k : larger;
}

bool mmap_map_lorom() {
  bus_clear_map(8);
  for (uint32_t bank = 0; bank < 256; bank++) {
    // Flipping bit 7 makes bank $80 unit 0. With 32 units (mask 31), bank $00 becomes 0x80 & 31 =
    // 0, the same unit as $80.
    uint32_t u = mmap_mirror32.unit_of[(bank ^ 0x80) & mmap_mirror32.mask];
    const uint8_t* unit = rom_image + u * 32 * kb;
    bool full_bank = (bank & 0x40) != 0;
    // Banks $40-$7F and $C0-$FF show the same unit in both halves.
    for (uint32_t block = full_bank ? 0 : 4; block < 8; block++) mmap_rom_block(bank, block, unit + (block & 3) * 8 * kb);
  }
  sram_size = std::min<uint32_t>(sram_size, 512 * kb);
  sram_mask = sram_size - 1;
  if (sram_alloc()) return false;
  // 1 KB battery RAM gets no block here. A size of 0 unmaps the lower halves of $70-$7F and
  // $F0-$FF, which the ROM loop had filled.
  if (sram_size != 1 * kb) {
    bus_write_fn write = mmap_small_sram_writer(sram_size >= 64 * kb ? bus_sram_write_lorom : bus_sram_write);
    uint32_t pages = std::max<uint32_t>(sram_size / (8 * kb), 1);
    // Each bank takes 4 consecutive pages. With 32 KB (4 pages), bank $71 block 0 gives (0 + 4) &
    // 3 = 0, so banks repeat; with 256 KB, the same block gives page 4.
    for (uint32_t bank = 0x70; bank < 0x100; bank = bank == 0x7F ? 0xF0 : bank + 1)
      for (uint32_t block = 0; block < 4; block++) {
        if (!sram_size)
          mmap_unmap_block(bank, block);
        else
          mmap_sram_block(bank, block, (block + (bank & 15) * 4) & (pages - 1), write);
      }
  }
  // This runs last so that WRAM replaces the battery RAM and ROM blocks of $7E-$7F.
  mmap_map_system_banks();
  return true;
}

bool mmap_map_hirom() {
  bus_clear_map(8);
  for (uint32_t bank = 0; bank < 256; bank++) {
    // Banks $C0-$FF take units 0-$3F and banks $40-$7F take $40-$7F, so bank $C5 is unit 5 and
    // bank $05 is unit $45. With 32 banks (mask 31), $45 folds to 5.
    uint32_t index = bank < 0x80 ? (bank & 0x3F) + 0x40 : bank & 0x3F;
    const uint8_t* unit = rom_image + mmap_mirror64.unit_of[index & mmap_mirror64.mask] * 64 * kb;
    for (uint32_t block = (bank & 0x40) ? 0 : 4; block < 8; block++) mmap_rom_block(bank, block, unit + block * 8 * kb);
  }
  sram_size = std::min<uint32_t>(sram_size, 128 * kb);
  sram_mask = sram_size - 1;
  if (sram_alloc()) return false;
  if (sram_size > 1 * kb) {
    bus_write_fn write = mmap_small_sram_writer(bus_sram_write_hirom);
    uint32_t pages = std::max<uint32_t>(sram_size / (8 * kb), 1);
    // Block 3 ($6000-$7FFF) of $30-$3F and $B0-$BF. With 4 pages, bank $34 shows page 0 again.
    for (uint32_t bank = 0x30; bank < 0xC0; bank = bank == 0x3F ? 0xB0 : bank + 1)
      mmap_sram_block(bank, 3, bank & (pages - 1), write);
  }
  mmap_map_system_banks();
  return true;
}

void mmap_map_system_banks() {
  // Block 0 of each of these banks shows the first 8 KB of WRAM, and blocks 1-2 ($2000-$5FFF) go
  // to the I/O handlers with no base.
  for (uint32_t bank = 0; bank < 0xC0; bank = bank == 0x3F ? 0x80 : bank + 1) {
    uint32_t b = bank << 3;
    bus_read_base[b] = bus_write_base[b] = bus_make_base(wram, bank << 16);
    bus_read_handler[b] = bus_direct_read;
    bus_write_handler[b] = bus_direct_write;
    for (uint32_t k = 1; k <= 2; k++) {
      bus_read_base[b + k] = bus_write_base[b + k] = 0;
      bus_read_handler[b + k] = io_dispatch_read;
      bus_write_handler[b + k] = io_dispatch_write;
    }
  }
  for (uint32_t bank = 0x7E; bank <= 0x7F; bank++)
    for (uint32_t block = 0; block < 8; block++) {
      uint32_t b = bank << 3 | block;
      bus_read_base[b] = bus_write_base[b] = bus_make_base(wram + (bank - 0x7E) * 64 * kb, bank << 16);
      bus_read_handler[b] = bus_direct_read;
      bus_write_handler[b] = bus_direct_write;
    }
}

void mmap_build_speed_map() {
  std::memset(bus_access_time, 8, sizeof bus_access_time);
  for (uint32_t bank = 0; bank < 0xC0; bank = bank == 0x3F ? 0x80 : bank + 1)
    bus_access_time[bank << 3 | 1] = bus_access_time[bank << 3 | 2] = 6;
}

void mmap_set_fastrom(uint8_t value) {
  uint8_t t = (value & 1) ? 6 : 8;
  for (uint32_t bank = 0x80; bank < 0xC0; bank++) std::memset(&bus_access_time[bank << 3 | 4], t, 4);
  // 0x40 << 3 entries cover every block of banks $C0-$FF.
  std::memset(&bus_access_time[0xC0 << 3], t, 0x40 << 3);
}
