// The CPU's I/O registers, read and written through the I/O page at chosen positions.
#include "frontend/config.h"
#include "frontend/input.h"
#include "tests/core/sched_fixture.h"
#include "video/ppu.h"

namespace {

struct IoRegs : ::testing::Test {
  SchedConsole c;
  void SetUp() override { c.reset(); }
  // Puts the position of the next access at p.
  static void at(int32_t p) {
    cpu_regs.event_cycle = p;
    cpu_counter = 0;
  }
  static uint8_t rd(uint32_t a) { return io_dispatch_read(a); }
  static void wr(uint32_t a, uint8_t v) { io_dispatch_write(a, v); }
  static uint16_t rd16(uint32_t a) { return uint16_t(rd(a) | rd(a + 1) << 8); }
};

TEST_F(IoRegs, MultiplyAndDivide) {
  struct {
    uint16_t dividend;
    uint8_t divisor;
    uint16_t quotient, remainder;
  } divisions[] = {{1000, 7, 142, 6}, {0xFFFF, 0xFF, 257, 0}, {5, 10, 0, 5}, {1234, 0, 0xFFFF, 1234}};
  for (auto& d : divisions) {
    wr(0x4204, uint8_t(d.dividend));
    wr(0x4205, uint8_t(d.dividend >> 8));
    wr(0x4206, d.divisor);
    EXPECT_EQ(rd16(0x4214), d.quotient) << d.dividend << "/" << int(d.divisor);
    EXPECT_EQ(rd16(0x4216), d.remainder) << d.dividend << "/" << int(d.divisor);
  }
  struct {
    uint8_t a, b;
    uint16_t product;
  } products[] = {{12, 10, 120}, {255, 255, 65025}, {0, 200, 0}};
  for (auto& m : products) {
    wr(0x4202, m.a);
    wr(0x4203, m.b);
    EXPECT_EQ(rd16(0x4216), m.product);
    EXPECT_EQ(rd16(0x4214), 0xFFFF);  // a multiply leaves the quotient alone
  }
}

TEST_F(IoRegs, HtimeConversion) {
  struct {
    uint32_t dot;
    int32_t cycle;
  } cases[] = {{0, 0},      {132, 528},  {133, 532},  {142, 532}, {143, 532}, {144, 536},
               {323, 1252}, {324, 1258}, {326, 1266}, {327, 1272}, {331, 1288}, {339, 1320}, {340, -1},  {511, -1}};
  for (auto& k : cases) EXPECT_EQ(io_htime_to_cycle(k.dot), k.cycle) << k.dot;
  // Writing HTIME with the H-IRQ on arms the converted cycle.
  wr(0x4200, 0x10);
  wr(0x4207, 0x53);
  wr(0x4208, 0x01);
  EXPECT_EQ(HTIME, 0x153u);
  EXPECT_EQ(sched_irq_cycle, io_htime_to_cycle(0x153));
  // The counter latch reads back every dot outside the refresh.
  for (uint32_t dot = 0; dot < 340; dot++) {
    if (dot >= 133 && dot <= 142) continue;
    io_latch_counters_at(io_htime_to_cycle(dot));
    EXPECT_EQ(io_hcounter, dot);
  }
}

TEST_F(IoRegs, CounterLatch) {
  struct {
    int32_t pos;
    uint32_t line, dot, vline;
  } cases[] = {{0, 10, 0, 10},      {528, 10, 132, 10},  {532, 10, 143, 10}, {1320, 10, 339, 10},
               {1324, 10, 0, 11},   {1330, 261, 1, 0},   {1324, 261, 0, 0}};
  for (auto& k : cases) {
    sched_current_line = k.line;
    ppu_stat78 = 0;
    io_ophct_flip = io_opvct_flip = 0;
    at(k.pos);
    rd(0x2137);
    EXPECT_EQ(ppu_stat78 & 0x40, 0x40);
    EXPECT_EQ(rd(0x213C) | (rd(0x213C) & 1) << 8, k.dot) << k.pos;
    EXPECT_EQ(rd(0x213D) | (rd(0x213D) & 1) << 8, k.vline) << k.pos;
  }
  // The high read keeps bits 1-7 of the PPU2 open bus.
  io_vcounter = 0x1FF;
  rd(0x213D);
  ppu2_open_bus = 0xAA;
  EXPECT_EQ(rd(0x213D), 0xAB);
  // WRIO bit 7 going low latches 4 cycles later; with bit 7 low no latch happens.
  sched_current_line = 5;
  at(100);
  wr(0x4201, 0x7F);
  EXPECT_EQ(io_hcounter, 26u);
  at(400);
  rd(0x2137);
  EXPECT_EQ(io_hcounter, 26u);
  EXPECT_EQ(rd(0x4213), 0x7F);
}

TEST_F(IoRegs, RdnmiReadsOncePerVblankAndSeesTheFlagEarly) {
  struct {
    uint32_t line;
    int32_t pos;
    uint8_t image, mask;
    bool flag;
  } cases[] = {
      {225, 100, 0x82, 0xFF, true},   // in V-blank, unread
      {225, 100, 0x02, 0x7F, false},  // already read
      {224, 1324, 0x02, 0xFF, true},  // last visible line past its end, before V-blank start
      {224, 1323, 0x02, 0xFF, false},
      {100, 1330, 0x02, 0xFF, false},
  };
  for (auto& k : cases) {
    sched_current_line = k.line;
    io_rdnmi = k.image;
    io_rdnmi_mask = k.mask;
    bus_open_bus = 0x70;
    at(k.pos);
    uint8_t v = rd(0x4210);
    EXPECT_EQ(v & 0x80, k.flag ? 0x80 : 0) << k.line << "/" << k.pos;
    EXPECT_EQ(v & 0x7F, 0x72);  // version 2, bits 4-6 from open bus
    if (k.flag) {
      EXPECT_EQ(rd(0x4210) & 0x80, 0) << "second read";
    }
  }
}

TEST_F(IoRegs, EarlyRdnmiReadStillRaisesTheNmi) {
  wr(0x4200, 0x80);
  sched_current_line = 224;
  at(1330);
  EXPECT_EQ(rd(0x4210) & 0x80, 0x80);
  EXPECT_EQ(cpu_regs.cpu_nmi_state, 2);
  cpu_regs.cycle_pos = 1330;
  cpu_regs.event_cycle = 1324;
  sched_ev_nmi_norender();
  EXPECT_EQ(sched_next_handler, sched_ev_nmi);
  EXPECT_EQ(cpu_regs.event_cycle, 7);
  EXPECT_EQ(io_rdnmi, 2);  // the flag was consumed by the early read
}

TEST_F(IoRegs, TimeupIsOredWithOpenBus) {
  struct {
    uint8_t timeup, open_bus, result;
  } cases[] = {{0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x00, 0x40, 0x40}, {0x00, 0x3F, 0x00}, {0x80, 0xFF, 0xC0}};
  for (auto& k : cases) {
    cpu_regs.cpu_timeup = k.timeup;
    bus_open_bus = k.open_bus;
    EXPECT_EQ(rd(0x4211), k.result);
    EXPECT_EQ(cpu_regs.cpu_timeup, 0);
  }
}

TEST_F(IoRegs, HvbjoyHblankAndOpenBus) {
  struct {
    int32_t pos;
    uint8_t hblank;
  } cases[] = {{0, 0x40}, {3, 0x40}, {4, 0}, {1055, 0}, {1056, 0x40}, {1323, 0x40}};
  io_hvbjoy = 0x81;
  for (auto& k : cases) {
    bus_open_bus = 0xFF;
    at(k.pos);
    EXPECT_EQ(rd(0x4212), 0x81 | 0x3E | k.hblank) << k.pos;
  }
}

TEST_F(IoRegs, SerialPorts) {
  io_joy_data[0] = 0x8000A5C3u;
  io_joy_data[1] = 0x80000001u;
  wr(0x4016, 1);
  bus_open_bus = 0xFF;
  EXPECT_EQ(rd(0x4016), 0xFC);  // latch held: data 0, counter stays
  wr(0x4016, 0);
  for (int i = 0; i < 48; i++) {
    int bit = i < 16 ? 15 - i : i < 32 ? 31 - (i - 16) : 15 - (i - 32);
    bus_open_bus = 0;
    EXPECT_EQ(rd(0x4016), io_joy_data[0] >> bit & 1) << "read " << i + 1;
  }
  for (int i = 0; i < 16; i++) rd(0x4017);
  bus_open_bus = 0;
  EXPECT_EQ(rd(0x4017), 0x1D);  // the 17th read: bit 31; bits 2-4 set
  // A mouse port repeats its 16-bit report.
  controller_1_type = 1;
  input_mouse_report = 0x8001;
  wr(0x4016, 1);
  wr(0x4016, 0);
  for (int i = 0; i < 32; i++) EXPECT_EQ(rd(0x4016) & 1, i % 16 == 0 || i % 16 == 15 ? 1 : 0) << i;
  controller_1_type = 0;
  // The processor pays 6 more cycles than the block's access time.
  cpu_counter = 0;
  bus_read_byte(0x4016);
  EXPECT_EQ(cpu_counter, 12);
}

TEST_F(IoRegs, AutoReadRegisters) {
  io_joy_data[0] = 0x80001234u;
  io_joy_data[1] = 0x8000ABCDu;
  uint8_t expected[8] = {0x34, 0x12, 0xCD, 0xAB, 0, 0, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(rd(0x4218 + i), expected[i]) << i;
  controller_2_type = 1;
  input_mouse_buttons = 0x40;
  EXPECT_EQ(rd(0x421A), 0x41);
  controller_2_type = 0;
}

TEST_F(IoRegs, NmitimenSameValueSchedulesNothing) {
  io_rdnmi = 0x82;  // in V-blank, flag unread
  at(500);
  wr(0x4200, 0x80);
  EXPECT_EQ(sched_next_handler, sched_ev_nmi_setup);
  EXPECT_EQ(cpu_regs.cpu_nmi_state, 2);
  sched_next_handler = sched_ev_hdma;
  wr(0x4200, 0x80);
  EXPECT_EQ(sched_next_handler, sched_ev_hdma);
  // Disabling while the flag is set drops the pending NMI state.
  wr(0x4200, 0x00);
  EXPECT_EQ(cpu_regs.cpu_nmi_state, 0);
}

TEST_F(IoRegs, MemselSetsTheFastRomAccessTime) {
  wr(0x420D, 1);
  EXPECT_EQ(bus_access_time[0x808000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0xC00000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0x800000 >> 13], 8);  // WRAM and I/O of bank $80 keep theirs
  EXPECT_EQ(bus_access_time[0x802000 >> 13], 6);
  EXPECT_EQ(bus_access_time[0x008000 >> 13], 8);
  wr(0x420D, 0);
  EXPECT_EQ(bus_access_time[0x808000 >> 13], 8);
}

TEST_F(IoRegs, ResetValues) {
  wr(0x4202, 3);
  wr(0x4203, 4);
  wr(0x4201, 0x00);
  wr(0x4207, 0x20);
  wr(0x4209, 0x20);
  wr(0x4200, 0x31);
  io_joy_data[0] = 5;
  c.reset();
  EXPECT_EQ(NMITIMEN, 0);
  EXPECT_EQ(io_wrio, 0xFF);
  EXPECT_EQ(rd(0x4213), 0xFF);
  EXPECT_EQ(HTIME, 0u);
  EXPECT_EQ(VTIME, 0u);
  EXPECT_EQ(sched_irq_cycle, 0);
  EXPECT_EQ(io_rdnmi, 2);
  EXPECT_EQ(io_rdnmi_mask, 0xFF);
  EXPECT_EQ(rd16(0x4214), 0);
  EXPECT_EQ(rd16(0x4216), 0);
  EXPECT_EQ(io_math.wrmpyb, 4);  // WRMPYB survives the reset
  EXPECT_EQ(io_joy_data[0], 0x80000000u);
  EXPECT_EQ(io_joy_shift[0], 16);
}

}  // namespace
