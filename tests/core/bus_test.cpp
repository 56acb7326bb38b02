// The block map's primitives and the I/O page's open-bus and DMA rules.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus.h"
#include "core/dma.h"
#include "core/io.h"

namespace {

// Each block's read and write base points into one 16 MB vector at the block's own address. Any
// 24-bit address therefore reads and writes ram[address] until a test remaps it.
struct Bus : ::testing::Test {
  std::vector<uint8_t> ram = std::vector<uint8_t>(1 << 24);
  std::vector<uint8_t> sink = std::vector<uint8_t>(0x2000);
  void SetUp() override {
    bus_clear_map(8);
    for (uint32_t b = 0; b < bus_block_count; b++) {
      uint32_t a = b << bus_block_shift;
      bus_read_base[b] = bus_write_base[b] = bus_make_base(ram.data() + a, a);
    }
    cpu_counter = 0;
  }
  // Puts the two I/O pages at $2000 and $4000 behind the dispatch handlers, with no direct base
  // and a block time of 6.
  void map_io() {
    io_init_tables();
    for (uint32_t a : {0x2000u, 0x4000u}) {
      bus_read_base[a >> 13] = bus_write_base[a >> 13] = 0;
      bus_read_handler[a >> 13] = io_dispatch_read;
      bus_write_handler[a >> 13] = io_dispatch_write;
      bus_access_time[a >> 13] = 6;
    }
  }
};

TEST_F(Bus, WordReadsAndTheirWraps) {
  bus_access_time[0] = 8;
  bus_access_time[1] = 6;  // $00:2000 is in a faster block
  ram[0x1FFF] = 0x34;
  ram[0x2000] = 0x12;
  // The word crosses from a block costing 8 into one costing 6, so its two byte reads add 14 to
  // cpu_counter.
  EXPECT_EQ(bus_read_word(0x001FFF), 0x1234u);
  EXPECT_EQ(cpu_counter, 14);
  ram[0x00FFFF] = 0xCD;
  ram[0x010000] = 0xAB;
  ram[0x000000] = 0xEF;
  EXPECT_EQ(bus_read_word(0x00FFFF), 0xABCDu);
  // bus_read_word carries into the next bank, where $01:0000 holds 0xAB. bus_read_word_bank wraps
  // within bank $00 to $00:0000, which holds 0xEF.
  EXPECT_EQ(bus_read_word_bank(0x00FFFF), 0xEFCDu);
  ram[0xFFFFFF] = 0x11;
  // At $FF:FFFF the plain word read wraps to $00:0000, and the last byte read, 0xEF, stays on the
  // bus.
  EXPECT_EQ(bus_read_word(0xFFFFFF), 0xEF11u);
  EXPECT_EQ(bus_open_bus, 0xEF);
  ram[0x00FFFE] = 0x01;
  // The bank-wrapping long read takes $00:FFFE, $00:FFFF, then $00:0000.
  EXPECT_EQ(bus_read_long_bank(0x00FFFE), 0xEFCD01u);
  EXPECT_EQ(bus_read_long(0x00FFFE), 0xABCD01u);
}

TEST_F(Bus, UnmappedReadsSeeTheLastByteOnTheBus) {
  bus_read_base[0x100] = bus_write_base[0x100] = 0;  // $20:0000-$20:1FFF unmapped
  bus_write_byte(0x300000, 0x5A);
  // The unmapped block returns the last byte written, 0x5A.
  EXPECT_EQ(bus_read_byte(0x200000), 0x5A);
  bus_write_byte(0x200010, 0x77);  // ignored, but seen on the bus
  EXPECT_EQ(bus_read_byte(0x200010), 0x77);
}

TEST_F(Bus, WritesToRomGoToTheSink) {
  uint32_t rom_block = 0x008000 >> 13;
  ram[0x8000] = 0x42;
  // Only the write base moves to the sink; reads still come from ram, so the ROM byte holds.
  bus_write_base[rom_block] = bus_make_base(sink.data(), 0x8000);
  bus_write_byte(0x8000, 0x99);
  bus_write_byte(0x8001, 0x98);
  EXPECT_EQ(bus_read_word(0x8000) & 0xFF, 0x42u);
}

// Reads default to open bus, but $2140, $430B and $430F read 0. $4000-$41FF costs 12 although its
// block time is 6, while the other addresses cost 6. A write also leaves its byte on the bus.
TEST_F(Bus, IoPageOpenBusAndWaits) {
  map_io();
  struct Case {
    uint32_t address;
    bool open_bus;  // otherwise reads 0
    int cost;
  } reads[] = {
      {0x2100, true, 6},  {0x2000, true, 6},  {0x2140, false, 6}, {0x4000, true, 12}, {0x41FF, true, 12},
      {0x420B, true, 6},  {0x430B, false, 6}, {0x430F, false, 6}, {0x430C, true, 6},  {0x5FFF, true, 6},
  };
  for (auto c : reads) {
    bus_open_bus = 0xA5;
    cpu_counter = 0;
    uint8_t v = bus_read_byte(c.address);
    EXPECT_EQ(v, c.open_bus ? 0xA5 : 0x00) << std::hex << c.address;
    EXPECT_EQ(cpu_counter, c.cost) << std::hex << c.address;
  }
  bus_open_bus = 0;
  bus_write_byte(0x4210, 0x3C);
  EXPECT_EQ(bus_open_bus, 0x3C);
  // DMA reads of the slow page cost nothing extra.
  cpu_counter = 0;
  bus_read_byte_dma(0x4000);
  EXPECT_EQ(cpu_counter, 0);
}

TEST_F(Bus, TransferringChannelSeesOpenBusOnCpuRegisters) {
  map_io();
  bus_open_bus = 0x66;
  // With dma_active_channel set, $430B reads as open bus; with it at 0, the register reads 0.
  dma_active_channel = 1;
  EXPECT_EQ(bus_read_byte_dma(0x430B), 0x66);  // would read 0 otherwise
  dma_active_channel = 0;
  EXPECT_EQ(bus_read_byte_dma(0x430B), 0x00);
}

}  // namespace
