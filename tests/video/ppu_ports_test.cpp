// The memory ports: VRAM, OAM, CGRAM and the WRAM port.
#include <cstring>
#include <ostream>
#include <vector>

#include "tests/video/ppu_fixture.h"
#include "video/render/obj.h"

// --- VRAM -------------------------------------------------------------------------------------

struct VramWriteCase {
  uint8_t vmain;
  uint16_t address;
  uint16_t stored_at;  // word address after remapping
  uint16_t next;       // word address after the high byte
  friend void PrintTo(const VramWriteCase& c, std::ostream* os) {
    *os << "VMAIN " << std::hex << int(c.vmain) << " address " << c.address;
  }
};

class VramWrite : public PpuTest, public ::testing::WithParamInterface<VramWriteCase> {};

// Forced blank (the reset state) lets the bytes through; VMAIN bit 7 moves the address on the
// high byte, so the word lands in one place.
TEST_P(VramWrite, RemapsAndSteps) {
  const VramWriteCase& c = GetParam();
  write(0x2115, c.vmain);
  set_vram_address(c.address);
  write(0x2118, 0x5A);
  EXPECT_EQ(ppu_vram_addr, c.address & 0x7FFFu) << "the low byte must not move the address";
  write(0x2119, 0xC3);
  EXPECT_EQ(ppu_test_vram_word(c.stored_at), 0xC35A);
  EXPECT_EQ(ppu_vram_addr, c.next);
}

INSTANTIATE_TEST_SUITE_P(Vmain, VramWrite,
                         ::testing::Values(VramWriteCase{0x80, 0x1234, 0x1234, 0x1235},
                                           VramWriteCase{0x81, 0x1234, 0x1234, 0x1254},
                                           VramWriteCase{0x82, 0x1234, 0x1234, 0x12B4},
                                           VramWriteCase{0x83, 0x7FFF, 0x7FFF, 0x007F},  // 15-bit wrap
                                           VramWriteCase{0x84, 0x7F21, 0x7F09, 0x7F22},
                                           VramWriteCase{0x88, 0x7E41, 0x7E09, 0x7E42},
                                           VramWriteCase{0x8C, 0x7C81, 0x7C09, 0x7C82},
                                           VramWriteCase{0x8D, 0x0081, 0x0009, 0x00A1},
                                           // VMADDH keeps 7 bits only
                                           VramWriteCase{0x80, 0xFFFF, 0x7FFF, 0x0000}));

TEST_F(PpuTest, VramLowByteStepMovesBeforeTheHighByte) {
  write(0x2115, 0x00);
  set_vram_address(0x0100);
  write(0x2118, 0xAA);
  EXPECT_EQ(ppu_vram_addr, 0x0101u);
  write(0x2119, 0xBB);
  EXPECT_EQ(ppu_vram_addr, 0x0101u);
  EXPECT_EQ(ppu_test_vram_word(0x0100), 0x00AA);
  EXPECT_EQ(ppu_test_vram_word(0x0101), 0xBB00);
}

// Outside V-blank and forced blank the byte is dropped but the address still moves on the byte
// that VMAIN selects.
TEST_F(PpuTest, VramWriteOutsideBlankOnlyMovesTheAddress) {
  write(0x2100, 0x0F);
  for (uint8_t vmain : {0x00, 0x80}) {
    write(0x2115, vmain);
    set_vram_address(0x0200);
    write(0x2118, 0x11);
    write(0x2119, 0x22);
    EXPECT_EQ(ppu_test_vram_word(0x0200), 0);
    EXPECT_EQ(ppu_test_vram_word(0x0201), 0);
    EXPECT_EQ(ppu_vram_addr, 0x0201u) << "VMAIN " << int(vmain);
  }
  io_hvbjoy = 0x80;  // V-blank
  set_vram_address(0x0200);
  write(0x2118, 0x11);
  write(0x2119, 0x22);
  EXPECT_EQ(ppu_test_vram_word(0x0200), 0x2211);
}

TEST_F(PpuTest, VramDataPortFollowsVmainAndReset) {
  write(0x2115, 0x84);
  set_vram_address(0x0021);
  write(0x2118, 1);
  EXPECT_EQ(ppu_vram[0x0009 * 2], 1);
  ppu_reset();
  set_vram_address(0x0021);
  write(0x2118, 2);
  EXPECT_EQ(ppu_vram[0x0021 * 2], 2) << "reset brings back the unremapped port";
}

struct VramReadStep {
  uint32_t address;  // $2139 or $213A
  uint8_t expected;
};

// A new address prefetches the unremapped word; each read returns the latch and the byte that
// VMAIN bit 7 selects refills it from the remapped address, then moves the address.
TEST_F(PpuTest, VramReadPrefetch) {
  for (uint32_t w = 0; w < 0x100; w++) ppu_vram[w * 2] = uint8_t(w), ppu_vram[w * 2 + 1] = uint8_t(0x80 | w);
  struct Case {
    uint8_t vmain;
    uint16_t address;
    std::vector<VramReadStep> reads;
    uint16_t final_address;
  };
  const Case cases[] = {
      // Low byte refills: the first refill reads the word already prefetched.
      {0x00, 0x10, {{0x2139, 0x10}, {0x2139, 0x10}, {0x2139, 0x11}, {0x213A, 0x92}}, 0x13},
      // High byte refills.
      {0x80, 0x10, {{0x2139, 0x10}, {0x213A, 0x90}, {0x2139, 0x10}, {0x213A, 0x90}, {0x213A, 0x91}}, 0x13},
      {0x81, 0x10, {{0x213A, 0x90}, {0x213A, 0x90}, {0x213A, 0xB0}}, 0x70},
      // Remapped: the prefetch on the address write is not remapped, the refills are.
      {0x84, 0x21, {{0x213A, 0xA1}, {0x213A, 0x89}, {0x213A, 0x91}}, 0x24},
  };
  for (const Case& c : cases) {
    write(0x2115, c.vmain);
    set_vram_address(c.address);
    EXPECT_EQ(ppu_vram_addr, c.address);
    for (size_t i = 0; i < c.reads.size(); i++) {
      uint8_t value = read(c.reads[i].address);
      EXPECT_EQ(value, c.reads[i].expected) << "VMAIN " << int(c.vmain) << " read " << i;
      EXPECT_EQ(ppu1_open_bus, value);
    }
    EXPECT_EQ(ppu_vram_addr, c.final_address) << "VMAIN " << int(c.vmain);
  }
}

// The range of blocks to convert grows upwards by adjacent blocks only; anything else converts
// what is pending and restarts the range.
TEST_F(PpuTest, VramDirtyRange) {
  write(0x2115, 0x80);
  struct Step {
    uint16_t word;
    int32_t first, last;
  };
  const Step steps[] = {
      {5 * 32, 5, 5}, {6 * 32 + 31, 5, 6}, {6 * 32, 5, 6},       {7 * 32, 5, 7},
      {4 * 32, 4, 4}, {6 * 32, 6, 6},      {0x7FFF, 1023, 1023},
  };
  EXPECT_EQ(ppu_vram_dirty_first, 0);
  EXPECT_EQ(ppu_vram_dirty_last, 1023);
  for (const Step& s : steps) {
    set_vram_address(s.word);
    write(0x2119, 1);
    EXPECT_EQ(ppu_vram_dirty_first, s.first) << "word " << s.word;
    EXPECT_EQ(ppu_vram_dirty_last, s.last) << "word " << s.word;
  }
  // The block is that of the remapped address.
  write(0x2115, 0x8C);
  set_vram_address(0x0081);  // remapped to $0009, block 0
  write(0x2119, 1);
  EXPECT_EQ(ppu_vram_dirty_first, 0);
  EXPECT_EQ(ppu_vram_dirty_last, 0);
  // A write outside blank leaves the range alone.
  write(0x2100, 0x0F);
  set_vram_address(0x0020);
  write(0x2119, 2);
  EXPECT_EQ(ppu_vram_dirty_last, 0);
}

// --- OAM --------------------------------------------------------------------------------------

TEST_F(PpuTest, OamLowTableTakesWholeWords) {
  write(0x2102, 5);
  write(0x2104, 0x11);
  EXPECT_EQ(ppu_oam[10], 0) << "the even byte waits for the odd one";
  obj_lists_dirty = 0;
  write(0x2104, 0x22);
  EXPECT_EQ(ppu_oam[10], 0x11);
  EXPECT_EQ(ppu_oam[11], 0x22);
  EXPECT_EQ(ppu_oam_addr, 6u);
  EXPECT_EQ(obj_lists_dirty, 1);
  // The same word again changes nothing.
  obj_lists_dirty = 0;
  write(0x2102, 5);
  write(0x2104, 0x11);
  write(0x2104, 0x22);
  EXPECT_EQ(obj_lists_dirty, 0);
  EXPECT_EQ(ppu_oam_addr, 6u);
}

struct OamHighCase {
  uint16_t address;
  uint32_t first_byte;  // index in ppu_oam of the first byte written
  uint16_t next;
  friend void PrintTo(const OamHighCase& c, std::ostream* os) { *os << "address " << std::hex << c.address; }
};

class OamHigh : public PpuTest, public ::testing::WithParamInterface<OamHighCase> {};

TEST_P(OamHigh, BytesLandAtOnce) {
  const OamHighCase& c = GetParam();
  write(0x2102, uint8_t(c.address));
  write(0x2103, uint8_t(c.address >> 8));
  write(0x2104, 0x33);
  EXPECT_EQ(ppu_oam[c.first_byte], 0x33);
  EXPECT_EQ(ppu_oam_addr, c.address);
  write(0x2104, 0x44);
  EXPECT_EQ(ppu_oam[c.first_byte + 1], 0x44);
  EXPECT_EQ(ppu_oam_addr, c.next);
  EXPECT_EQ(ppu_oam_high[c.first_byte - 512], 0x33);
}

INSTANTIATE_TEST_SUITE_P(Addresses, OamHigh,
                         ::testing::Values(OamHighCase{0x100, 512, 0x101}, OamHighCase{0x10F, 542, 0x110},
                                           OamHighCase{0x110, 512, 0x111},  // folds onto the table
                                           OamHighCase{0x1FF, 542, 0x000}));

TEST_F(PpuTest, OamWriteOutsideBlankIsIgnoredEntirely) {
  write(0x2100, 0x0F);
  write(0x2102, 2);
  write(0x2104, 0x99);
  EXPECT_EQ(ppu_oam_toggle, 0);
  io_hvbjoy = 0x80;
  write(0x2104, 0xAA);
  write(0x2104, 0xBB);
  EXPECT_EQ(ppu_oam[4], 0xAA);
  EXPECT_EQ(ppu_oam[5], 0xBB);
  EXPECT_EQ(ppu_oam_addr, 3u);
}

TEST_F(PpuTest, OamAddressRegisters) {
  write(0x2103, 0x81);
  EXPECT_EQ(ppu_oam_addr, 0x100u);
  EXPECT_EQ(ppu_oam_rotation, 0x80);
  write(0x2102, 0x20);
  EXPECT_EQ(ppu_oam_addr, 0x120u) << "OAMADDL keeps bit 8";
  EXPECT_EQ(ppu_oam_reload, 0x120u);
  write(0x2102, 0x30);
  EXPECT_EQ(ppu_oam_addr, 0x130u);
  write(0x2103, 0x00);
  EXPECT_EQ(ppu_oam_reload, 0x030u);
  EXPECT_EQ(ppu_oam_addr, 0x030u);
  EXPECT_EQ(ppu_oam_rotation, 0);
  // An address write restarts the byte pair.
  write(0x2104, 0x77);
  EXPECT_EQ(ppu_oam_toggle, 1);
  write(0x2102, 0x30);
  EXPECT_EQ(ppu_oam_toggle, 0);
}

TEST_F(PpuTest, OamRead) {
  for (int i = 0; i < 544; i++) ppu_oam[i] = uint8_t(i * 3);
  write(0x2102, 5);
  const uint8_t low[] = {30, 33, 36, 39};
  for (uint8_t expected : low) {
    EXPECT_EQ(read(0x2138), expected);
    EXPECT_EQ(ppu1_open_bus, expected);
  }
  EXPECT_EQ(ppu_oam_addr, 7u);
  write(0x2102, 0x1F);
  write(0x2103, 0x01);  // $11F folds to $10F: bytes 542, 543
  EXPECT_EQ(read(0x2138), uint8_t(542 * 3));
  EXPECT_EQ(read(0x2138), uint8_t(543 * 3));
  EXPECT_EQ(ppu_oam_addr, 0x120u);
  // Reads are allowed while the picture is drawn.
  write(0x2100, 0x0F);
  write(0x2102, 0);
  write(0x2103, 0);
  EXPECT_EQ(read(0x2138), 0);
  EXPECT_EQ(read(0x2138), 3);
}

// --- CGRAM ------------------------------------------------------------------------------------

TEST_F(PpuTest, CgramWritesEachByteAtOnce) {
  write(0x2121, 7);
  write(0x2122, 0xFF);
  EXPECT_EQ(ppu_cgram[7], 0x00FF) << "no latch: the low byte is stored before the high byte comes";
  write(0x2122, 0xFF);
  EXPECT_EQ(ppu_cgram[7], 0x7FFF) << "bit 15 is never written";
  EXPECT_EQ(ppu_cgram_addr, 8);
  write(0x2121, 7);
  EXPECT_EQ(read(0x213B), 0xFF);
  EXPECT_EQ(ppu2_open_bus, 0xFF);
  EXPECT_EQ(read(0x213B), 0x7F);
  EXPECT_EQ(ppu_cgram_addr, 8);
}

TEST_F(PpuTest, CgramWriteMarksThePaletteOnlyWhenAByteChanges) {
  ppu_cgram[0] = 0x1234;
  video_palette_dirty = 0;
  write(0x2121, 0);
  write(0x2122, 0x34);
  write(0x2122, 0x12);
  EXPECT_EQ(video_palette_dirty, 0);
  write(0x2121, 0);
  write(0x2122, 0x35);
  EXPECT_EQ(video_palette_dirty, 1);
}

// The two toggles are separate but the address is shared.
TEST_F(PpuTest, CgramReadAndWriteToggles) {
  ppu_cgram[3] = 0x2345;
  ppu_cgram[4] = 0x0000;
  write(0x2121, 3);
  write(0x2122, 0x12);  // low byte of colour 3; write toggle now 1
  EXPECT_EQ(read(0x213B), 0x12);
  EXPECT_EQ(read(0x213B), 0x23);  // read toggle back to 0: address 4
  write(0x2122, 0x56);            // second byte of the pair: high byte of colour 4
  EXPECT_EQ(ppu_cgram[3], 0x2312);
  EXPECT_EQ(ppu_cgram[4], 0x5600);
  EXPECT_EQ(ppu_cgram_addr, 5);
  // CGADD restarts both.
  write(0x2122, 0x01);
  (void)read(0x213B);
  write(0x2121, 0xFF);
  EXPECT_EQ(ppu_cgram_write_toggle, 0);
  EXPECT_EQ(ppu_cgram_read_toggle, 0);
  write(0x2122, 0x01);
  write(0x2122, 0x02);
  EXPECT_EQ(ppu_cgram[255], 0x0201);
  EXPECT_EQ(ppu_cgram_addr, 0) << "the address wraps at 256";
}

// --- WRAM port --------------------------------------------------------------------------------

TEST_F(PpuTest, WramPortIncrementsAndWraps) {
  std::memset(wram, 0, sizeof wram);
  struct Case {
    uint8_t l, m, h;
    uint32_t first;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00, 0x00000}, {0x34, 0x12, 0x01, 0x11234}, {0xFE, 0xFF, 0xFF, 0x1FFFE}};
  for (const Case& c : cases) {
    write(0x2181, c.l);
    write(0x2182, c.m);
    write(0x2183, c.h);
    EXPECT_EQ(ppu_wram_addr, c.first) << "only bit 0 of WMADDH counts";
    for (uint8_t v = 1; v <= 3; v++) write(0x2180, uint8_t(c.first + v));
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(wram[(c.first + i) & 0x1FFFF], uint8_t(c.first + i + 1));
    EXPECT_EQ(ppu_wram_addr, (c.first + 3) & 0x1FFFF);
    write(0x2181, c.l);
    write(0x2182, c.m);
    write(0x2183, c.h);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read(0x2180), uint8_t(c.first + i + 1));
  }
}

TEST_F(PpuTest, WramPortChargesTheProcessorOnly) {
  ppu1_open_bus = ppu2_open_bus = 0x5A;
  for (uint32_t mask : {~0u, 0u}) {
    bus_cpu_access_mask = mask;
    int32_t before = cpu_counter;
    io_dispatch_write(0x2180, 1);
    (void)io_dispatch_read(0x2180);
    EXPECT_EQ(cpu_counter - before, mask ? 4 : 0);
  }
  bus_cpu_access_mask = ~0u;
  EXPECT_EQ(ppu1_open_bus, 0x5A);
  EXPECT_EQ(ppu2_open_bus, 0x5A);
}
