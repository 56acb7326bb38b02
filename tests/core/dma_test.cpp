// General DMA: transfer patterns, costs, the channel registers and suspension at events.
#include <vector>

#include "tests/core/sched_fixture.h"

namespace {

struct Dma : ::testing::Test {
  SchedConsole c;
  void SetUp() override {
    c.reset();
    c.record_b(0x2100, 0x21FF);
  }
  static void setup(int ch, uint8_t dmap, uint8_t bbad, uint32_t a, uint16_t count) {
    uint32_t base = 0x4300 + ch * 16;
    uint8_t v[7] = {dmap, bbad, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(count), uint8_t(count >> 8)};
    for (int i = 0; i < 7; i++) io_dispatch_write(base + i, v[i]);
  }
  // Runs the transfer loop with plenty of time left; returns the cycles it took.
  static int32_t run(uint8_t channels) {
    MDMAEN = channels;
    cpu_regs.cpu_halt_state = cpu_in_dma;
    cpu_regs.event_cycle = 1 << 20;
    cpu_counter = -(1 << 20);
    dma_general_run();
    EXPECT_EQ(cpu_regs.cpu_halt_state, cpu_irq_check_due);
    return cpu_counter + (1 << 20);
  }
  static std::vector<uint8_t> b_addresses() {
    std::vector<uint8_t> v;
    for (auto& w : sched_b_writes) v.push_back(w.address);
    return v;
  }
};

TEST_F(Dma, TransferPatternsBothWays) {
  const std::vector<uint8_t> offsets[8] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
                                           {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}};
  for (uint8_t mode = 0; mode < 8; mode++) {
    for (uint32_t i = 0; i < 6; i++) wram[0x1000 + i] = uint8_t(0x30 + i);
    sched_b_writes.clear();
    setup(0, mode, 0x10, 0x7E1000, 6);
    EXPECT_EQ(run(1), 8 + 6 * 8);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 6; i++) expected.push_back(uint8_t(0x10 + offsets[mode][i & 3]));
    EXPECT_EQ(b_addresses(), expected) << "mode " << int(mode);
    for (uint32_t i = 0; i < sched_b_writes.size(); i++) EXPECT_EQ(sched_b_writes[i].value, 0x30 + i);
    EXPECT_EQ(dma_channels[0].a1t, 0x1006);
    EXPECT_EQ(dma_channels[0].das, 0);
    // B bus to A bus: the recorder answers $A0 + the low nibble of the address.
    setup(0, uint8_t(0x80 | mode), 0x10, 0x7E2000, 6);
    run(1);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(wram[0x2000 + i], 0xA0 + offsets[mode][i & 3]) << int(mode);
  }
}

TEST_F(Dma, OneByteInModeOneWritesOnlyBbad) {
  setup(0, 1, 0x18, 0x7E0000, 1);
  run(1);
  setup(0, 1, 0x18, 0x7E0000, 1);
  run(1);
  EXPECT_EQ(b_addresses(), (std::vector<uint8_t>{0x18, 0x18}));
}

TEST_F(Dma, StepsWrapInsideTheBank) {
  wram[0x0001] = 0x11;
  wram[0x0000] = 0x22;
  wram[0xFFFF] = 0x33;
  setup(0, 0x10, 0x10, 0x7E0001, 3);  // decrement
  run(1);
  ASSERT_EQ(sched_b_writes.size(), 3u);
  EXPECT_EQ(sched_b_writes[2].value, 0x33);
  EXPECT_EQ(dma_channels[0].a1t, 0xFFFE);
  EXPECT_EQ(dma_channels[0].a1b, 0x7E);
  sched_b_writes.clear();
  setup(0, 0x08, 0x10, 0x7E0001, 3);  // fixed
  run(1);
  for (auto& w : sched_b_writes) EXPECT_EQ(w.value, 0x11);
  EXPECT_EQ(dma_channels[0].a1t, 0x0001);
}

TEST_F(Dma, ZeroCountMoves65536Bytes) {
  setup(0, 0x08, 0x10, 0x7E0000, 0);
  EXPECT_EQ(run(1), 8 + 65536 * 8);
  EXPECT_EQ(sched_b_writes.size(), 65536u);
}

TEST_F(Dma, CannotReachTheCpuRegisters) {
  setup(0, 0, 0x10, 0x004300, 1);  // reads its own DMAP at $4300: open bus instead
  bus_open_bus = 0x5A;
  run(1);
  ASSERT_EQ(sched_b_writes.size(), 1u);
  EXPECT_EQ(sched_b_writes[0].value, 0x5A);
  setup(0, 0x80, 0x10, 0x004302, 1);  // B bus to its own A1T: ignored
  run(1);
  EXPECT_EQ(dma_channels[0].a1t, 0x4303);
}

TEST_F(Dma, ChannelRegisters) {
  for (int ch : {0, 3, 7}) {
    uint32_t base = 0x4300 + ch * 16;
    for (uint32_t r = 0; r <= 0xA; r++) io_dispatch_write(base + r, uint8_t(0x40 + r + ch));
    for (uint32_t r = 0; r <= 0xA; r++) EXPECT_EQ(io_dispatch_read(base + r), 0x40 + r + ch) << ch << "/" << r;
    EXPECT_EQ(dma_channels[ch].table_bank, 0x44 + ch);
    bus_open_bus = 0x77;
    EXPECT_EQ(io_dispatch_read(base + 0xB), 0);
    EXPECT_EQ(io_dispatch_read(base + 0xF), 0);
    bus_open_bus = 0x77;
    for (uint32_t r = 0xC; r <= 0xE; r++) EXPECT_EQ(io_dispatch_read(base + r), 0x77);
  }
  // Reset: mode 7 at BBAD $FF.
  dma_reset();
  EXPECT_EQ(dma_channels[5].unit_size, 4);
  EXPECT_EQ(dma_channels[5].pattern[0], 0xFF);
  EXPECT_EQ(dma_channels[5].pattern[1], 0xFF);
  EXPECT_EQ(dma_channels[5].pattern[2], 0x00);
  EXPECT_EQ(dma_channels[5].pattern[3], 0x00);
  EXPECT_EQ(dma_channels[5].a2a, 0xFFFF);
  EXPECT_EQ(dma_resume_step, -1);
}

// Through the executor: the DMA costs 16 + 8 once plus 8 per byte, whatever the channels.
TEST_F(Dma, CostOfAStartedTransfer) {
  struct {
    uint8_t mdmaen;
    int32_t dma_cycles;
  } cases[] = {{0x00, 0}, {0x01, 16 + 8 + 3 * 8}, {0x03, 16 + 8 + 8 * 8}};
  for (auto& k : cases) {
    c.reset();
    c.record_b(0x2100, 0x21FF);
    sched_probe_hits.clear();
    sched_b_writes.clear();
    setup(0, 0, 0x10, 0x7E0000, 3);
    setup(1, 0, 0x11, 0x7E0000, 5);
    // STA $5000; LDA #mdmaen; STA $420B; STA $5001
    c.code(0x8000, {0x8D, 0x00, 0x50, 0xA9, k.mdmaen, 0x8D, 0x0B, 0x42, 0x8D, 0x01, 0x50});
    ASSERT_TRUE(c.run());
    ASSERT_EQ(sched_probe_hits.size(), 2u);
    EXPECT_EQ(sched_probe_hits[1].pos - sched_probe_hits[0].pos, 16 + 30 + k.dma_cycles + 30);
    EXPECT_EQ(sched_b_writes.size(), k.mdmaen == 3 ? 8u : k.mdmaen ? 3u : 0u);
  }
}

struct dma_trace {
  uint32_t line;
  int32_t pos;
  uint8_t address, value, active;
  uint16_t a1t, das;
};
std::vector<dma_trace> dma_traces;
void dma_trace_write(uint32_t a, uint8_t v) {
  dma_traces.push_back({sched_current_line, cpu_position(), uint8_t(a), v, dma_active_channel, dma_channels[0].a1t,
                        dma_channels[0].das});
}

// A transfer longer than a line is cut at the HDMA event and the line end and goes on at the
// same byte; HDMA runs in between with its own channel number.
TEST_F(Dma, SuspendedAtEventsAndResumedAtTheSameByte) {
  dma_traces.clear();
  io_set_write(0x2110, 0x2111, dma_trace_write);
  io_set_write(0x2120, 0x2120, dma_trace_write);
  constexpr uint32_t n = 600;
  for (uint32_t i = 0; i < n; i++) wram[0x2000 + i] = uint8_t(i);
  setup(0, 1, 0x10, 0x7E2000, n);  // mode 1: $2110, $2111, ...
  setup(1, 0, 0x20, 0x7E3000, 0);  // HDMA: one byte on each of five lines
  // Enabled after the frame start: it counts NLTR down and loads its table on the next line.
  io_dispatch_write(0x4318, 0x00);
  io_dispatch_write(0x4319, 0x30);
  io_dispatch_write(0x431A, 0x01);
  wram[0x3000] = 0x85;
  for (int i = 1; i <= 5; i++) wram[0x3000 + i] = uint8_t(0xE0 + i);
  wram[0x3006] = 0;
  // LDA #2; STA $420C; LDA #1; STA $420B; STA $5001
  c.code(0x8000, {0xA9, 0x02, 0x8D, 0x0C, 0x42, 0xA9, 0x01, 0x8D, 0x0B, 0x42, 0x8D, 0x01, 0x50});
  ASSERT_TRUE(c.run());
  std::vector<dma_trace> dma;
  int hdma = 0;
  for (auto& t : dma_traces) {
    if (t.address == 0x20) {
      EXPECT_EQ(t.active, 9);
      hdma++;
    } else {
      EXPECT_EQ(t.active, 8);
      dma.push_back(t);
    }
  }
  ASSERT_EQ(dma.size(), n);
  EXPECT_GE(hdma, 2);
  int cuts = 0;
  for (uint32_t i = 0; i < n; i++) {
    EXPECT_EQ(dma[i].value, uint8_t(i));
    EXPECT_EQ(dma[i].address, 0x10 + (i & 1));  // the pattern step survives the cut
    if (i && dma[i].pos - dma[i - 1].pos != 8) {
      cuts++;
      EXPECT_EQ(dma[i].a1t, 0x2000 + i) << i;  // the progress shows while suspended
      EXPECT_EQ(dma[i].das, n - i) << i;
    }
  }
  EXPECT_GE(cuts, 3);  // H-blank, line end, H-blank at least
  EXPECT_GT(dma.back().line, dma.front().line + 1);
}

}  // namespace
