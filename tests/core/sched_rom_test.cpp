// Runs the assembled test ROM for a few frames on a LoROM map built here and checks what its
// NMI and IRQ handlers counted and what its DMA and HDMA moved.
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/core/sched_fixture.h"

namespace {

struct rom_stop {};

constexpr uint8_t frames_to_run = 5;
std::vector<uint8_t> dma_bytes;
struct hdma_write {
  uint8_t frame;
  uint32_t line;
  uint8_t value;
  bool operator==(const hdma_write&) const = default;
};
std::vector<hdma_write> hdma_writes;
uint8_t nmis_reported;

void on_dma(uint32_t, uint8_t v) { dma_bytes.push_back(v); }
void on_hdma(uint32_t, uint8_t v) { hdma_writes.push_back({nmis_reported, sched_current_line, v}); }
void on_nmi(uint32_t, uint8_t v) {
  nmis_reported = v;
  if (v == frames_to_run) throw rom_stop{};
}

// Banks $00-$3F/$80-$BF: WRAM mirror, the I/O page, ROM at $8000-$FFFF; $7E-$7F: WRAM.
void map_lorom(std::vector<uint8_t>& rom) {
  bus_clear_map(8);
  sched_map_ram_and_io();
  for (uint32_t bank = 0; bank < 0x100; bank++) {
    if ((bank & 0x7F) >= 0x40) continue;
    for (uint32_t b = 4; b < 8; b++) {
      uint32_t offset = ((bank & 0x7F) * 0x8000 + (b - 4) * 0x2000) % rom.size();
      bus_read_base[bank << 3 | b] = bus_make_base(rom.data() + offset, (bank << 16) | (b << 13));
    }
  }
}

TEST(SchedRom, NmiIrqDmaAndHdmaOverFrames) {
  std::ifstream f(test_rom_path("sched_frame"), std::ios::binary);
  ASSERT_TRUE(f) << test_rom_path("sched_frame");
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rom.size(), 0x10000u);
  map_lorom(rom);
  io_init_tables();
  io_set_write(0x21F0, 0x21F0, on_dma);
  io_set_write(0x21F1, 0x21F1, on_hdma);
  io_set_write(0x21FE, 0x21FE, on_nmi);
  dma_bytes.clear();
  hdma_writes.clear();
  nmis_reported = 0;
  sched_last_line = 261;
  sched_last_visible_line = 224;
  cpu_reset();
  try {
    cpu_run();
    FAIL() << "the run ended without the NMI report";
  } catch (const rom_stop&) {
  }
  EXPECT_EQ(wram[0x10] | wram[0x11] << 8, frames_to_run);
  EXPECT_EQ(wram[0x12] | wram[0x13] << 8, frames_to_run);  // one timer IRQ per frame
  EXPECT_EQ(wram[0x14], 100);                              // taken on line 100
  EXPECT_EQ(sched_current_line, 225u);
  ASSERT_EQ(dma_bytes.size(), 32u);
  for (int i = 0; i < 32; i++) EXPECT_EQ(dma_bytes[i], uint8_t(i * 7 + 3)) << i;
  EXPECT_EQ(dma_channels[0].das, 0);
  // The first frame enabled HDMA midway; every later frame runs the table from its first line.
  std::vector<hdma_write> later, expected;
  for (auto& w : hdma_writes)
    if (w.frame >= 1) later.push_back(w);
  for (uint8_t frame = 1; frame < frames_to_run; frame++)
    for (auto [line, value] : {std::pair{0u, 0x11}, {3u, 0x22}, {4u, 0x33}, {5u, 0x44}})
      expected.push_back({frame, line, uint8_t(value)});
  EXPECT_EQ(later, expected);
}

}  // namespace
