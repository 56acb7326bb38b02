// A PPU freshly reset behind the I/O page, reached the way the processor reaches it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/io.h"
#include "frontend/picture.h"
#include "video/ppu.h"
#include "video/render/render.h"

// The processor's store puts the byte on the bus before the I/O page sees it.
inline void ppu_test_write(uint32_t address, uint8_t value) {
  bus_open_bus = value;
  io_dispatch_write(address, value);
}

inline uint8_t ppu_test_read(uint32_t address) { return io_dispatch_read(address); }

inline uint16_t ppu_test_vram_word(uint32_t word) { return ppu_vram[word * 2] | ppu_vram[word * 2 + 1] << 8; }

class PpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io_init_tables();
    std::memset(ppu_vram, 0, sizeof ppu_vram);
    std::memset(ppu_cgram, 0, sizeof ppu_cgram);
    std::memset(ppu_oam, 0, sizeof ppu_oam);
    ppu_reset();
    io_hvbjoy = 0;
    io_wrio = io_port_input = 0xFF;
    bus_cpu_access_mask = ~0u;
    render_cur_line = render_last_line = 0;
  }
  static void write(uint32_t address, uint8_t value) { ppu_test_write(address, value); }
  static uint8_t read(uint32_t address) { return ppu_test_read(address); }
  static void set_vram_address(uint16_t word) {
    write(0x2116, uint8_t(word));
    write(0x2117, uint8_t(word >> 8));
  }
};
