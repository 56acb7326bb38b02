// NMI, timer IRQ and WAI timing through the executor, with small emulation-mode programs.
// Interrupt handlers stop the run at their first instruction; the stacked PC tells how many
// instructions ran before the interrupt was taken.
#include <vector>

#include "tests/core/sched_fixture.h"

namespace {

constexpr uint8_t INX = 0xE8, WAI = 0xCB, CLI = 0x58;

// Code at $8000 followed by a long run of INX (one byte, one instruction each).
void program(SchedConsole& c, const std::vector<uint8_t>& prologue) {
  c.fill(0x8000, 0xEFF0 - 0x8000, INX);
  c.code(0xEFF0, {0x4C, 0x00, 0x90});  // JMP $9000, still inside the INX run
  uint32_t a = 0x8000;
  for (uint8_t b : prologue) c.mem[a++] = b;
}

// STA abs with the accumulator loaded first.
std::vector<uint8_t> store(uint16_t address, uint8_t value) {
  return {0xA9, value, 0x8D, uint8_t(address), uint8_t(address >> 8)};
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// General DMA on channel 0 of `count` bytes from $00:8000 to $21FF, started by the last store.
std::vector<uint8_t> dma_of(uint16_t count) {
  return store(0x4300, 0) + store(0x4301, 0xFF) + store(0x4302, 0x00) + store(0x4303, 0x80) + store(0x4304, 0) +
         store(0x4305, uint8_t(count)) + store(0x4306, uint8_t(count >> 8)) + store(0x420B, 1);
}

class SchedNmiAtVblank : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SchedNmiAtVblank, TakenAfterOneInstruction) {
  SchedConsole c;
  program(c, store(0x4200, 0x80));
  c.reset();
  sched_last_visible_line = GetParam();  // as SETINI would set it; the PPU reset chose 224
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);
  EXPECT_EQ(sched_probe_hits[0].line, GetParam() + 1);
  EXPECT_EQ(c.pushed_pc(), OLD_PC + 1);  // the snapshot of V-blank start, then one INX
  EXPECT_EQ(cpu_regs.cpu_nmi_state, 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, SchedNmiAtVblank, ::testing::Values(224u, 239u));

TEST(SchedWai, NmiWakesWithoutAnInstruction) {
  SchedConsole c;
  program(c, store(0x4200, 0x80) + std::vector<uint8_t>{WAI});
  c.reset();
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);
  EXPECT_EQ(sched_probe_hits[0].line, 225u);
  EXPECT_EQ(c.pushed_pc(), 0x8006);  // past the WAI
  // Time jumped to the NMI (cycle 1), then 12 for the wake-up, 54 for the entry and 30 for the
  // handler's store.
  EXPECT_EQ(sched_probe_hits[0].pos, 1 + 12 + 54 + 30);
}

// An IRQ that fell due while I was set is taken one instruction after I is cleared.
struct clear_i_case {
  const char* name;
  std::vector<uint8_t> clear_i;      // the instructions that clear I
  std::vector<uint8_t> first;        // the one instruction that runs before the IRQ
};

void PrintTo(const clear_i_case& c, std::ostream* os) { *os << c.name; }

class SchedIrqAfterClearingI : public ::testing::TestWithParam<clear_i_case> {};

TEST_P(SchedIrqAfterClearingI, OneInstructionRunsFirst) {
  SchedConsole c;
  const clear_i_case& k = GetParam();
  // VTIME 5 with the V-IRQ: WAI wakes at the start of line 5 with I set, the IRQ stays pending.
  std::vector<uint8_t> p = store(0x4209, 5) + store(0x4200, 0x20) + std::vector<uint8_t>{WAI};
  uint16_t start = uint16_t(0x8000 + p.size());
  std::vector<uint8_t> clear = k.clear_i;
  if (clear.empty()) {  // RTI to the next address with P = 0
    uint16_t target = uint16_t(start + 10);
    clear = {0xA9, uint8_t(target >> 8), 0x48, 0xA9, uint8_t(target), 0x48, 0xA9, 0x00, 0x48, 0x40};
  }
  uint16_t first = uint16_t(start + clear.size());
  program(c, p + clear + k.first);
  c.reset();
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);
  EXPECT_EQ(sched_probe_hits[0].line, 5u);
  EXPECT_EQ(c.pushed_pc(), first + k.first.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedIrqAfterClearingI,
    ::testing::Values(clear_i_case{"Cli", {CLI}, {INX}}, clear_i_case{"Rep", {0xC2, 0x04}, {INX}},
                      clear_i_case{"Plp", {0xA9, 0x00, 0x48, 0x28}, {INX}}, clear_i_case{"Rti", {}, {INX}},
                      // A write that re-chooses the next event keeps the pending check.
                      clear_i_case{"VtimeWriteInTheCheck", {0xA9, 0x07, CLI}, {0x8D, 0x09, 0x42}},
                      clear_i_case{"NmitimenWriteInTheCheck", {0xA9, 0x30, CLI}, {0x8D, 0x00, 0x42}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchedNmi, VblankDuringDmaIsTakenAfterTheDma) {
  SchedConsole c;
  // NMI and V-IRQ on line 200; WAI wakes there; an 8000-byte DMA (about 48 lines) spans V-blank.
  std::vector<uint8_t> p = store(0x4209, 200) + store(0x4200, 0xA0) + std::vector<uint8_t>{WAI} + dma_of(8000);
  program(c, p);
  c.reset();
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);
  EXPECT_GT(sched_probe_hits[0].line, 240u);
  EXPECT_LT(sched_probe_hits[0].line, 255u);
  EXPECT_EQ(c.pushed_pc(), 0x8000 + p.size() + 1);
  EXPECT_EQ(MDMAEN, 0);
  EXPECT_EQ(dma_channels[0].das, 0);
}

TEST(SchedIrq, TimerIrqDuringDmaIsTakenOneInstructionAfterIt) {
  SchedConsole c;
  // H/V IRQ at dot 100 of line 10, I clear; a 2000-byte DMA from line 0 runs over it.
  std::vector<uint8_t> p =
      store(0x4209, 10) + store(0x4207, 100) + store(0x4200, 0x30) + std::vector<uint8_t>{CLI} + dma_of(2000);
  program(c, p);
  c.reset();
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);
  EXPECT_GT(sched_probe_hits[0].line, 10u);
  EXPECT_EQ(c.pushed_pc(), 0x8000 + p.size() + 1);
  EXPECT_EQ(cpu_regs.cpu_timeup, 0x80);
}

// Enabling the NMI in V-blank raises it while the flag is unread; after a $4210 read it does not.
TEST(SchedNmi, EnablingInVblank) {
  for (bool read_flag : {false, true}) {
    SchedConsole c;
    std::vector<uint8_t> p = store(0x4209, 230) + store(0x4200, 0x20) + std::vector<uint8_t>{WAI};
    if (read_flag) p = p + std::vector<uint8_t>{0xAD, 0x10, 0x42};  // LDA $4210
    p = p + store(0x4200, 0xA0);
    uint16_t loop = uint16_t(0x8000 + p.size());
    p = p + std::vector<uint8_t>{0xAD, 0x02, 0x50, 0x80, 0xFB};  // loop: LDA $5002 (guard); BRA loop
    program(c, p);
    sched_stop_line = 250;
    c.reset();
    ASSERT_TRUE(c.run());
    if (read_flag) {
      EXPECT_TRUE(sched_probe_hits.empty());
    } else {
      ASSERT_EQ(sched_probe_hits.size(), 1u);
      EXPECT_EQ(sched_probe_hits[0].line, 230u);
      EXPECT_EQ(c.pushed_pc(), loop + 3);
    }
  }
}

TEST(SchedIrq, DisablingTimerIrqsMidLineCancelsIt) {
  SchedConsole c;
  // H-IRQ at dot 300 every line, I clear; then both timer IRQs off before it comes.
  std::vector<uint8_t> p = store(0x4207, 44) + store(0x4208, 1) + std::vector<uint8_t>{CLI} + store(0x4200, 0x10) +
                           store(0x4200, 0x00) + std::vector<uint8_t>{0xAD, 0x11, 0x42, 0x8D, 0x00, 0x50} +
                           std::vector<uint8_t>{0xAD, 0x02, 0x50, 0x80, 0xFB};
  program(c, p);
  sched_stop_line = 3;
  c.reset();
  ASSERT_TRUE(c.run());
  ASSERT_EQ(sched_probe_hits.size(), 1u);  // only the $5000 store, no IRQ entry
  EXPECT_EQ(sched_probe_hits[0].value & 0x80, 0);
}

}  // namespace
