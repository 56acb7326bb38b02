// A test ROM fills VRAM and CGRAM through the ports (by DMA and by processor writes), exercises the
// WRAM port and reads everything back through the ports: the path from instructions to memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/io.h"
#include "frontend/picture.h"
#include "tests/support/test_support.h"
#include "video/ppu.h"

namespace {

// Where the ROM keeps its source data (start of bank 1) and its results (WRAM).
constexpr uint32_t rom_tile = 0x8000, rom_tilemap = 0x8020, rom_palette = 0x8060;
constexpr uint32_t rom_cpu_tile = 0x8080, rom_cpu_palette = 0x80A0;
constexpr uint32_t out_done = 0x0100, out_wram_port = 0x0300, out_cpu_tile = 0x0400, out_cgram = 0x0500;
constexpr uint32_t out_dma_tile = 0x0600, out_tilemap = 0x0700;

class PpuRom : public ::testing::Test {
 protected:
  static std::vector<uint8_t> rom;

  // A 64 KB LoROM: banks $00-$3F/$80-$BF hold the WRAM mirror, the I/O page and the ROM halves;
  // banks $7E-$7F are WRAM.
  static void map_lorom() {
    bus_clear_map(8);
    for (uint32_t bank = 0; bank < 0x100; bank++) {
      if ((bank & 0x7F) >= 0x40) continue;
      uint32_t block = bank << 3;
      bus_read_base[block] = bus_write_base[block] = bus_make_base(wram, bank << 16);
      for (uint32_t io = 1; io <= 2; io++) {
        bus_read_handler[block + io] = io_dispatch_read;
        bus_write_handler[block + io] = io_dispatch_write;
        bus_access_time[block + io] = 6;
      }
      for (uint32_t b = 4; b < 8; b++) {
        uint32_t address = bank << 16 | b << 13;
        bus_read_base[block + b] =
            bus_make_base(rom.data() + (bank & 1) * 0x8000 + (b - 4) * 0x2000, address);
      }
    }
    for (uint32_t bank = 0x7E; bank <= 0x7F; bank++)
      for (uint32_t b = 0; b < 8; b++) {
        uint32_t address = bank << 16 | b << 13;
        bus_read_base[bank << 3 | b] = bus_write_base[bank << 3 | b] =
            bus_make_base(wram + (bank - 0x7E) * 0x10000 + b * 0x2000, address);
      }
  }

  static void SetUpTestSuite() {
    std::ifstream file(test_rom_path("ppu_ports"), std::ios::binary);
    rom.assign(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(rom.size(), 0x10000u);
    std::memset(wram, 0, sizeof wram);
    std::memset(ppu_vram, 0, sizeof ppu_vram);
    std::memset(ppu_cgram, 0, sizeof ppu_cgram);
    map_lorom();
    io_init_tables();
    cpu_reset();
    for (int i = 0; i < 100 && wram[out_done] != 0xA5; i++) test_run_cycles(20000);
  }

  void SetUp() override { ASSERT_EQ(wram[out_done], 0xA5) << "the test ROM did not finish"; }

  static uint16_t rom_word(uint32_t offset) { return rom[offset] | rom[offset + 1] << 8; }
  static uint16_t wram_word(uint32_t offset) { return wram[offset] | wram[offset + 1] << 8; }

  static bool dma_present() { return io_write_handlers[0x420B - 0x2000] != io_default_write; }

  // VRAM words from `word` on hold the ROM's words at `source`, and so does the read-back.
  static void expect_vram_words(uint32_t word, uint32_t source, uint32_t read_back, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
      uint16_t expected = rom_word(source + 2 * i);
      EXPECT_EQ(ppu_vram[(word + i) * 2] | ppu_vram[(word + i) * 2 + 1] << 8, expected)
          << "word " << word + i;
      EXPECT_EQ(wram_word(read_back + 2 * i), expected) << "read-back of word " << word + i;
    }
  }

  // The same for 16 colours from `colour` on; bit 15 never reaches CGRAM.
  static void expect_colours(uint32_t colour, uint32_t source) {
    for (uint32_t i = 0; i < 16; i++) {
      uint16_t expected = rom_word(source + 2 * i) & 0x7FFF;
      EXPECT_EQ(ppu_cgram[colour + i], expected) << "colour " << colour + i;
      EXPECT_EQ(wram_word(out_cgram + 2 * (colour + i)), expected) << "read-back of colour " << colour + i;
    }
  }
};

std::vector<uint8_t> PpuRom::rom;

TEST_F(PpuRom, ProcessorWritesReachVramAndCgramAndReadBack) {
  expect_vram_words(0x2000, rom_cpu_tile, out_cpu_tile, 16);
  expect_colours(16, rom_cpu_palette);
  EXPECT_EQ(video_palette_dirty, 1);
}

TEST_F(PpuRom, WramPortWrapsAndReadsBack) {
  EXPECT_EQ(wram[0x1FFFE], 0x11);
  EXPECT_EQ(wram[0x1FFFF], 0x22);
  const uint8_t expected[4] = {0x11, 0x22, 0x33, 0x44};
  for (int i = 0; i < 4; i++) EXPECT_EQ(wram[out_wram_port + i], expected[i]) << i;
}

TEST_F(PpuRom, DmaUploadsReachVramAndCgramAndReadBack) {
  if (!dma_present()) GTEST_SKIP() << "general DMA is not installed in the I/O page yet";
  expect_vram_words(0x1000, rom_tile, out_dma_tile, 16);
  expect_vram_words(0x0400, rom_tilemap, out_tilemap, 32);
  expect_colours(0, rom_palette);
}

}  // namespace
