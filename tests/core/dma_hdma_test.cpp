// HDMA tables line by line: entries, repeat, end, direct and indirect forms, and their cost.
#include <vector>

#include "tests/core/sched_fixture.h"

namespace {

struct written {
  uint32_t line;
  uint8_t address, value;
  bool operator==(const written&) const = default;
};

void PrintTo(const written& w, std::ostream* os) {
  *os << "{line " << w.line << ", $21" << std::hex << int(w.address) << " = " << int(w.value) << std::dec << "}";
}

struct hdma_case {
  const char* name;
  uint8_t dmap, bbad;
  std::vector<uint8_t> table;  // at $7E:3000; indirect data lives at $7E:5000
  uint32_t lines;
  std::vector<written> expected;
  uint32_t ends_after;  // lines after which the table has ended (0: at the frame start; ~0: not yet)
};

void PrintTo(const hdma_case& c, std::ostream* os) { *os << c.name; }

class HdmaTable : public ::testing::TestWithParam<hdma_case> {};

TEST_P(HdmaTable, LineByLine) {
  SchedConsole c;
  c.reset();
  c.record_b(0x2100, 0x21FF);
  const hdma_case& k = GetParam();
  for (uint32_t i = 0; i < k.table.size(); i++) wram[0x3000 + i] = k.table[i];
  for (uint32_t i = 0; i < 16; i++) wram[0x5000 + i] = uint8_t(0xD0 + i);
  uint8_t regs[8] = {k.dmap, k.bbad, 0x00, 0x30, 0x7E, 0, 0, 0x7E};
  for (int i = 0; i < 8; i++) io_dispatch_write(0x4300 + i, regs[i]);
  io_dispatch_write(0x420C, 1);
  sched_b_writes.clear();
  dma_hdma_frame_init();
  EXPECT_EQ(dma_hdma_active & 1, k.ends_after == 0 ? 0 : 1);
  std::vector<written> got;
  for (uint32_t line = 0; line < k.lines; line++) {
    sched_current_line = line;
    dma_hdma_line();
    bool running = line + 1 < k.ends_after;
    if (k.ends_after) {
      EXPECT_EQ(dma_hdma_active & 1, running ? 1 : 0) << "line " << line;
    }
  }
  for (auto& w : sched_b_writes) got.push_back({w.line, w.address, w.value});
  EXPECT_EQ(got, k.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HdmaTable,
    ::testing::Values(
        hdma_case{"EndsAtOnce", 0, 0x26, {0x00}, 4, {}, 0},
        hdma_case{"TwoSingleLines", 0, 0x26, {0x01, 0x11, 0x01, 0x22, 0x00}, 4, {{0, 0x26, 0x11}, {1, 0x26, 0x22}}, 2},
        hdma_case{"FiveLinesOneTransfer", 0, 0x26, {0x05, 0x11, 0x00}, 7, {{0, 0x26, 0x11}}, 5},
        hdma_case{"FiveLinesRepeat",
                  0,
                  0x26,
                  {0x85, 0x11, 0x12, 0x13, 0x14, 0x15, 0x00},
                  7,
                  {{0, 0x26, 0x11}, {1, 0x26, 0x12}, {2, 0x26, 0x13}, {3, 0x26, 0x14}, {4, 0x26, 0x15}},
                  5},
        hdma_case{"Count80Is128LinesOneTransfer", 0, 0x26, {0x80, 0x11, 0x00}, 130, {{0, 0x26, 0x11}}, 128},
        hdma_case{"ModeOneToVmdata", 1, 0x18, {0x01, 0x11, 0x22, 0x00}, 2, {{0, 0x18, 0x11}, {0, 0x19, 0x22}}, 1},
        hdma_case{"ModeFour",
                  4,
                  0x40,
                  {0x01, 1, 2, 3, 4, 0x00},
                  2,
                  {{0, 0x40, 1}, {0, 0x41, 2}, {0, 0x42, 3}, {0, 0x43, 4}},
                  1},
        hdma_case{"IndirectTwoLines",
                  0x40,
                  0x26,
                  {0x02, 0x00, 0x50, 0x81, 0x08, 0x50, 0x00, 0x00},
                  4,
                  {{0, 0x26, 0xD0}, {2, 0x26, 0xD8}},
                  3},
        hdma_case{"IndirectRepeatModeOne",
                  0x41,
                  0x18,
                  {0x82, 0x02, 0x50, 0x00, 0x00},
                  3,
                  {{0, 0x18, 0xD2}, {0, 0x19, 0xD3}, {1, 0x18, 0xD4}, {1, 0x19, 0xD5}},
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hdma, IndirectEndSetsTheAddressFromTheNextByte) {
  SchedConsole c;
  c.reset();
  wram[0x3000] = 0x01;
  wram[0x3001] = 0x00;
  wram[0x3002] = 0x50;
  wram[0x3003] = 0x00;
  wram[0x3004] = 0x7F;
  uint8_t regs[5] = {0x40, 0x26, 0x00, 0x30, 0x7E};
  for (int i = 0; i < 5; i++) io_dispatch_write(0x4300 + i, regs[i]);
  io_dispatch_write(0x4307, 0x7E);
  io_dispatch_write(0x420C, 1);
  dma_hdma_frame_init();
  cpu_counter = 0;
  dma_hdma_line();
  // 18, 16 for the channel, 8 for the byte, 8 for the ending re-load of an indirect table.
  EXPECT_EQ(cpu_counter, 18 + 16 + 8 + 8);
  EXPECT_EQ(dma_channels[0].das, 0x7F00);
  EXPECT_EQ(dma_hdma_active & 1, 0);
}

TEST(Hdma, Costs) {
  SchedConsole c;
  c.reset();
  // Channels 0-2: direct, indirect, indirect; each covers 127 lines with one transfer.
  const uint8_t tables[3][4] = {{0x7F, 0x01, 0, 0}, {0x7F, 0x00, 0x50, 0}, {0x7F, 0x00, 0x50, 0}};
  for (int ch = 0; ch < 3; ch++) {
    for (int i = 0; i < 4; i++) wram[0x3000 + ch * 16 + i] = tables[ch][i];
    uint8_t regs[8] = {uint8_t(ch ? 0x40 : 0), 0x26, uint8_t(ch * 16), 0x30, 0x7E, 0, 0, 0x7E};
    for (int i = 0; i < 8; i++) io_dispatch_write(0x4300 + ch * 16 + i, regs[i]);
  }
  io_dispatch_write(0x420C, 0x07);
  cpu_counter = 0;
  dma_hdma_frame_init();
  EXPECT_EQ(cpu_counter, 18 + 2 * 16);
  cpu_counter = 0;
  dma_hdma_line();
  EXPECT_EQ(cpu_counter, 18 + 3 * 16 + 3 * 8);  // the first line moves one byte per channel
  cpu_counter = 0;
  dma_hdma_line();
  EXPECT_EQ(cpu_counter, 18 + 3 * 16);  // no bytes moved
  // Nothing enabled: no cycles; the frame start still clears every transfer flag.
  dma_channels[4].transfer_flag = 1;
  io_dispatch_write(0x420C, 0);
  cpu_counter = 0;
  dma_hdma_frame_init();
  dma_hdma_line();
  EXPECT_EQ(cpu_counter, 0);
  EXPECT_EQ(dma_channels[4].transfer_flag, 0);
}

}  // namespace
