/*
 * Checks the memory map built for a loaded ROM. It covers the mirror tables that stretch a unit
 * count to a power of two, and how LoROM and HiROM banks, battery RAM and access speeds land on
 * the bus tables. It also covers how the ROM buffer is allocated. map_rom tags each 32 KB unit,
 * builds both mirror tables, maps the banks and then builds the speed map, in that order.
 * cart_peek reads back through the bus tables, so each address shows which unit or RAM byte it
 * reaches.
 */
#include <gtest/gtest.h>

#include "cart/mmap.h"
#include "core/bus.h"
#include "tests/cart/cart_test.h"

// Resolves one byte through the bus tables without going through bus_read_byte. A direct block's
// base plus the full 24-bit address gives the byte; otherwise the block's read handler is called.
uint8_t cart_peek(uint32_t address) {
  uintptr_t base = bus_read_base[address >> bus_block_shift];
  return base ? *reinterpret_cast<const uint8_t*>(base + address) : bus_read_handler[address >> bus_block_shift](address);
}

namespace {

// A count n gets mask + 1, the next power of two, and the slots past n repeat the units past the
// largest power of two below n. For 10, that power is 8, so units 8 and 9 fill slots 10-15 three
// times. For 48, slots 48-63 repeat units 32-47. A count of 0 gives mask 0xFF.
TEST(MirrorTable, RepeatsTheLastUnitsUpToThePowerOfTwo) {
  struct {
    int count;
    std::vector<int> tail;  // unit_of from `count` up to the power of two
  } cases[] = {{3, {2}}, {5, {4, 4, 4}}, {6, {4, 5}}, {10, {8, 9, 8, 9, 8, 9}}, {12, {8, 9, 10, 11}}, {16, {}}};
  for (const auto& c : cases) {
    mmap_mirror_table t{};
    t.unit_count = c.count;
    mmap_build_mirror_table(t);
    EXPECT_EQ(t.mask + 1, c.count + int(c.tail.size())) << c.count;
    for (int i = 0; i < c.count; i++) EXPECT_EQ(t.unit_of[i], i);
    for (size_t i = 0; i < c.tail.size(); i++) EXPECT_EQ(t.unit_of[c.count + i], c.tail[i]) << c.count << " at " << i;
  }
  mmap_mirror_table t{};
  t.unit_count = 48;
  mmap_build_mirror_table(t);
  for (int i = 48; i < 64; i++) EXPECT_EQ(t.unit_of[i], i - 16);
  t.unit_count = 0;
  mmap_build_mirror_table(t);
  EXPECT_EQ(t.mask, 0xFF);
}

// Every 32 KB unit of the ROM buffer starts with its index; the bus shows which unit a block reads.
void map_rom(int units32, bool hirom, uint32_t sram = 0) {
  // The 64 KB count rounds up, so 3 units of 32 KB still need 2 units of 64 KB.
  mmap_mirror64.unit_count = (units32 + 1) / 2;
  mmap_mirror32.unit_count = units32;
  // An ASSERT in a void helper ends only the helper; the calling test keeps running.
  ASSERT_EQ(rom_alloc(false), 0);
  // The index in the first byte of each 32 KB unit lets cart_peek name the unit behind an address.
  for (int u = 0; u < units32; u++) rom_image[u * 0x8000] = uint8_t(u);
  mmap_build_mirror_table(mmap_mirror64);
  mmap_build_mirror_table(mmap_mirror32);
  sram_size = sram;
  ASSERT_TRUE(hirom ? mmap_map_hirom() : mmap_map_lorom());
  mmap_build_speed_map();
}

// Each LoROM bank shows one 32 KB unit at $8000. With 48 units, bank $30 wraps through the mirror
// table to unit 32, and bank $80 repeats bank $00.
TEST(LoRomMap, MirrorsUnitsAndHalves) {
  struct {
    int units;
    uint32_t address;
    int unit;
  } cases[] = {
      {48, 0x008000, 0},  {48, 0x2F8000, 47}, {48, 0x308000, 32}, {48, 0x3F8000, 47}, {48, 0x808000, 0},
      {1, 0x008000, 0},   {1, 0x7D8000, 0},   {1, 0x400000, 0},   {1, 0xFF8000, 0},
      // 8 MB: banks $80-$FF show the first 4 MB, banks $00-$7F the second.
      {256, 0x808000, 0}, {256, 0xFF8000, 127}, {256, 0x008000, 128}, {256, 0x408000, 192}, {256, 0x400000, 192},
  };
  for (const auto& c : cases) {
    map_rom(c.units, false);
    EXPECT_EQ(cart_peek(c.address), c.unit) << c.units << " units at " << std::hex << c.address;
  }
}

// Six 32 KB units make three 64 KB HiROM banks, and bank $C3 repeats $C2. $00:8000 shows the upper
// half of the first bank (unit 1), and the first block of bank $00 is WRAM.
TEST(HiRomMap, ThreeBanksMirrorTheLast) {
  map_rom(6, true);
  struct {
    uint32_t address;
    int unit32;
  } cases[] = {{0xC00000, 0}, {0xC10000, 2}, {0xC20000, 4}, {0xC30000, 4}, {0x400000, 0}, {0x008000, 1}, {0x808000, 1}};
  for (auto c : cases) EXPECT_EQ(cart_peek(c.address), c.unit32) << std::hex << c.address;
  EXPECT_EQ(bus_read_base[0x000000 >> 13], bus_make_base(wram, 0));
}

TEST(RomMap, WritesToRomChangeNothing) {
  map_rom(4, false);
  uint8_t before = cart_peek(0x008000);
  bus_write_byte(0x008000, uint8_t(before + 1));
  bus_write_byte(0x008001, 0x99);
  EXPECT_EQ(cart_peek(0x008000), before);
  EXPECT_EQ(cart_peek(0x808000), before);
}

TEST(SramMap, LoRomTwoKilobytesMirrorsEverywhere) {
  map_rom(2, false, 2048);
  bus_write_byte(0x700000, 0x5A);
  for (uint32_t a : {0x700800u, 0x701800u, 0x706000u, 0xF02000u}) EXPECT_EQ(cart_peek(a), 0x5A) << std::hex << a;
}

// 64 KB spans two 32 KB banks at $70 and $71, and banks $72-$73 repeat them.
TEST(SramMap, LoRomSixtyFourKilobytesUsesTwoBanks) {
  map_rom(2, false, 64 * 1024);
  bus_write_byte(0x700000, 1);
  bus_write_byte(0x710000, 2);
  EXPECT_EQ(sram_image[0], 1);
  EXPECT_EQ(sram_image[0x8000], 2);
  EXPECT_EQ(cart_peek(0x720000), 1);
  EXPECT_EQ(cart_peek(0x730000), 2);
}

TEST(SramMap, LoRomWithoutBatteryRamIsOpenBusThere) {
  map_rom(2, false, 0);
  EXPECT_EQ(bus_read_base[0x700000 >> 13], 0u);
  map_rom(2, false, 1024);  // 1 KB keeps the ROM mirror
  EXPECT_EQ(cart_peek(0x700000), 0);
}

// The 8 KB at $30:6000 also appears at $31:6000 and $B5:6000, while $20:6000 stays unmapped.
TEST(SramMap, HiRomEightKilobytes) {
  map_rom(2, true, 8192);
  bus_write_byte(0x306000, 0x77);
  EXPECT_EQ(cart_peek(0x316000), 0x77);
  EXPECT_EQ(cart_peek(0xB56000), 0x77);
  EXPECT_EQ(bus_read_base[0x206000 >> 13], 0u);
  EXPECT_EQ(bus_read_handler[0x206000 >> 13], bus_unmapped_read);
}

// LoROM battery RAM is capped at 512 KB and HiROM at 128 KB, and sram_size is rewritten to the
// cap.
TEST(SramMap, OversizedBatteryRamIsClamped) {
  map_rom(2, false, 4 << 20);
  EXPECT_EQ(sram_size, 512u * 1024);
  map_rom(2, true, 1 << 20);
  EXPECT_EQ(sram_size, 128u * 1024);
}

// mmap_set_fastrom(1) drops banks $80 and up from 8 cycles to 6, while $00:8000 stays 8.
// Rebuilding the speed map returns to the slow times, so fast ROM must be set again after any
// rebuild.
TEST(SpeedMap, MemselMakesHighRomFast) {
  map_rom(2, false);
  EXPECT_EQ(bus_access_time[0x002000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0x808000 >> 13], 8);
  mmap_set_fastrom(1);
  EXPECT_EQ(bus_access_time[0x808000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0xC00000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0x008000 >> 13], 8);
  mmap_build_speed_map();
  EXPECT_EQ(bus_access_time[0x808000 >> 13], 8);
}

// rom_alloc(true) keeps the existing bytes and fills the growth with 0xFF, while rom_alloc(false)
// refills everything. The buffer starts 0x1000 past an 8 KB boundary.
TEST(RomAlloc, KeepingGrowsWithFfAndNotKeepingRefills) {
  mmap_mirror64.unit_count = 1;
  ASSERT_EQ(rom_alloc(false), 0);
  rom_image[0] = 0x12;
  mmap_mirror64.unit_count = 2;
  ASSERT_EQ(rom_alloc(true), 0);
  EXPECT_EQ(rom_image[0], 0x12);
  EXPECT_EQ(rom_image[0x10000], 0xFF);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(rom_image) & 0x1FFF, 0x1000u);
  ASSERT_EQ(rom_alloc(false), 0);
  EXPECT_EQ(rom_image[0], 0xFF);  // a new image never sees the previous one's bytes
}

}  // namespace
