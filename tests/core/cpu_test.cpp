// The processor on a flat bus: reset, flags, addressing and wraps, decimal arithmetic, the stack
// in emulation mode, block moves cut by events, mode switches and the bus edge cases.
#include <gtest/gtest.h>

#include <initializer_list>

#include <unistd.h>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/io.h"
#include "core/sched.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint8_t AT = 8;  // access time of every block of the flat bus

struct Cpu : ::testing::Test {
  TestFlatBus bus{AT};
  cpu_register_block& r = cpu_regs;

  // Native mode with the given widths (M, X as 8-bit flags), code at $00:8000.
  void native(bool m8, bool x8) {
    r.flag_e = 0;
    r.flag_m = m8 ? 0xFF : 0;
    r.flag_x = x8 ? 0xFF : 0;
    cpu_select_table();
    r.pb_shifted = 0;
    r.pc = 0x8000;
    r.d = 0;
    r.db_shifted = 0;
    r.s = 0x1FF;
    r.flag_d = 0;
    r.cpu_halt_state = 0;
  }
  void emulation() {
    native(true, true);
    r.flag_e = 0xFF;
    r.optable = cpu_optable_emulation.data();
  }
  void code(std::initializer_list<uint8_t> bytes) {
    uint32_t a = r.pb_shifted | r.pc;
    for (uint8_t b : bytes) bus.memory[a++] = b;
  }
  // Runs one instruction; returns its cost in master cycles.
  int32_t step() { return test_run_cycles(1); }
};

TEST_F(Cpu, ResetState) {
  bus.memory[0xFFFC] = 0x34;
  bus.memory[0xFFFD] = 0x92;
  io_init_tables();
  r.pc = 0x1234;
  cpu_reset();
  EXPECT_TRUE(r.flag_e && r.flag_m && r.flag_x && r.flag_i);
  EXPECT_FALSE(r.flag_d || r.flag_c || r.flag_v || (r.flag_n & 0x80));
  EXPECT_NE(r.flag_z, 0);  // Z clear
  EXPECT_EQ(r.s, 0x01FDu);
  EXPECT_EQ(r.db_shifted, 0u);
  EXPECT_EQ(r.pb_shifted, 0u);
  EXPECT_EQ(r.d, 0u);
  EXPECT_EQ(r.pc, 0x9234u);
  EXPECT_EQ(r.optable, cpu_optable_emulation.data());
  EXPECT_EQ(cpu_vector_cache[7], 0x9234u);
  EXPECT_EQ(OLD_PC, 0x9234u);
  // 128, the dummy read, one internal operation, three stack reads and two vector reads.
  EXPECT_EQ(r.cycle_pos, 128 + AT + 6 + 3 * AT + 2 * AT);
}

TEST_F(Cpu, FlagsPackAndUnpack) {
  struct Case {
    bool e;
    uint8_t pulled, pushed_by_php;
  } cases[] = {
      {false, 0xFF, 0xFF}, {false, 0x00, 0x00}, {false, 0x82, 0x82}, {false, 0x30, 0x30},
      {true, 0x00, 0x30},  // emulation: bit 5 is 1 and B is 1 for PHP; M and X stay set
      {true, 0xCF, 0xFF},
  };
  for (auto c : cases) {
    r.flag_e = c.e ? 0xFF : 0;
    r.flag_m = r.flag_x = 0xFF;
    cpu_unpack_p(c.pulled);
    EXPECT_EQ(cpu_pack_p(true), c.pushed_by_php) << std::hex << int(c.pulled);
    if (c.e) {
      EXPECT_TRUE(r.flag_m && r.flag_x);
    }
  }
  r.flag_e = 0xFF;
  cpu_unpack_p(0x00);
  EXPECT_EQ(cpu_pack_p(false), 0x20);  // IRQ/NMI entry: B = 0
}

TEST_F(Cpu, SepAndRepSwitchTablesAndIndexHighBytes) {
  native(false, false);
  r.x = 0x1234;
  r.y = 0xABCD;
  code({0xE2, 0x10});  // SEP #$10
  step();
  EXPECT_EQ(r.x, 0x34u);
  EXPECT_EQ(r.y, 0xCDu);
  EXPECT_EQ(r.optable, cpu_optable_m0x1.data());
  code({0xC2, 0x30});  // REP #$30
  step();
  EXPECT_EQ(r.x, 0x34u);
  EXPECT_EQ(r.optable, cpu_optable_m0x0.data());
}

TEST_F(Cpu, XceBothWays) {
  emulation();
  r.flag_c = 0;
  code({0xFB});
  step();
  EXPECT_FALSE(r.flag_e);
  EXPECT_TRUE(r.flag_c && r.flag_m && r.flag_x);
  EXPECT_EQ(r.optable, cpu_optable_m1x1.data());
  code({0xC2, 0x30});  // REP #$30 then gives 16-bit registers
  step();
  EXPECT_EQ(r.optable, cpu_optable_m0x0.data());
  native(false, false);
  r.flag_c = 0xFF;
  r.s = 0x0ABC;
  r.x = 0x1234;
  code({0xFB});
  step();
  EXPECT_TRUE(r.flag_e && r.flag_m && r.flag_x);
  EXPECT_FALSE(r.flag_c);
  EXPECT_EQ(r.s, 0x1BCu);
  EXPECT_EQ(r.x, 0x34u);
  EXPECT_EQ(r.optable, cpu_optable_emulation.data());
}

// Addressing and wrap rules, each with the address that must be read and the cost.
TEST_F(Cpu, AddressingAndWraps) {
  struct Case {
    const char* what;
    bool emu, m8, x8;
    uint32_t d, x, y, db;
    std::initializer_list<uint8_t> code;
    std::initializer_list<std::pair<uint32_t, uint8_t>> memory;
    uint32_t want_a;
    int internal, bytes;
  } cases[] = {
      {"emu d,x wraps in page", true, true, true, 0x0000, 0x01, 0, 0, {0xB5, 0xFF}, {{0x0000, 0x11}, {0x0100, 0x99}}, 0x11, 1, 3},
      {"emu d,x D=$0100", true, true, true, 0x0100, 0x01, 0, 0, {0xB5, 0xFF}, {{0x0100, 0x22}, {0x0200, 0x99}}, 0x22, 1, 3},
      {"emu d,x D=$0101 no wrap", true, true, true, 0x0101, 0x01, 0, 0, {0xB5, 0xFF}, {{0x0201, 0x33}}, 0x33, 2, 3},
      {"native (d) pointer steps to bank 1", false, true, true, 0xFF00, 0, 0, 0x12,
       {0xB2, 0xFF}, {{0xFFFF, 0x00}, {0x10000, 0x40}, {0x124000, 0x44}}, 0x44, 0, 5},
      {"emu (d) pointer wraps in bank 0", true, true, true, 0xFF00, 0, 0, 0x12,
       {0xB2, 0xFF}, {{0xFFFF, 0x00}, {0x0000, 0x50}, {0x125000, 0x55}}, 0x55, 0, 5},
      {"a,y x16 page cross", false, true, false, 0, 0, 0x0001, 0, {0xB9, 0xFF, 0x12}, {{0x1300, 0x66}}, 0x66, 1, 4},
      {"a,y x16 same page", false, true, false, 0, 0, 0x0000, 0, {0xB9, 0xFF, 0x12}, {{0x12FF, 0x67}}, 0x67, 0, 4},
      {"a,y x8 page cross costs nothing", false, true, true, 0, 0, 0x01, 0, {0xB9, 0xFF, 0x12}, {{0x1300, 0x68}}, 0x68, 0, 4},
      {"16-bit data carries into the bank", false, false, false, 0, 0, 0, 0x7E,
       {0xAD, 0xFF, 0xFF}, {{0x7EFFFF, 0x34}, {0x7F0000, 0x12}}, 0x1234, 0, 5},
      {"direct page 16-bit second byte at next 24-bit address", false, false, false, 0xFF00, 0, 0, 0,
       {0xA5, 0xFF}, {{0xFFFF, 0x78}, {0x10000, 0x56}}, 0x5678, 0, 4},
      {"[d],y adds Y to the 24-bit pointer", false, true, false, 0, 0, 0x0010, 0,
       {0xB7, 0x10}, {{0x10, 0xF8}, {0x11, 0xFF}, {0x12, 0x7E}, {0x7F0008, 0x77}}, 0x77, 0, 6},
      {"(d,s),y", false, true, true, 0, 0, 0x02, 0x7E,
       {0xB3, 0x03}, {{0x0202, 0x00}, {0x0203, 0x20}, {0x7E2002, 0x88}}, 0x88, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(bus.memory.begin(), bus.memory.end(), 0);
    c.emu ? emulation() : native(c.m8, c.x8);
    r.d = c.d;
    r.x = c.x;
    r.y = c.y;
    r.s = 0x01FF;
    r.db_shifted = c.db << 16;
    r.a = 0;
    code(c.code);
    for (auto [a, v] : c.memory) bus.memory[a] = v;
    int32_t cost = step();
    EXPECT_EQ(r.a, c.want_a);
    EXPECT_EQ(cost, c.bytes * AT + c.internal * 6);
  }
}

TEST_F(Cpu, StoresAndReadModifyWriteCosts) {
  // STA $12FF,X: one internal operation with an 8-bit accumulator, two when 16-bit and crossing.
  for (auto [m8, x, internal] : {std::tuple{true, 1u, 1}, {true, 0u, 1}, {false, 1u, 2}, {false, 0u, 1}}) {
    native(m8, false);
    r.x = x;
    code({0x9D, 0xFF, 0x12});
    EXPECT_EQ(step(), (m8 ? 4 : 5) * AT + internal * 6);
  }
  // INC $FFFF with 16 bits and DB = $7E: reads $7E:FFFF and $7F:0000, writes the high byte first.
  native(false, true);
  r.db_shifted = 0x7E0000;
  bus.memory[0x7EFFFF] = 0xFF;
  bus.memory[0x7F0000] = 0x12;
  code({0xEE, 0xFF, 0xFF});
  step();
  EXPECT_EQ(bus.memory[0x7EFFFF], 0x00);
  EXPECT_EQ(bus.memory[0x7F0000], 0x13);
  EXPECT_EQ(bus_open_bus, 0x00);  // the low byte went out last
}

TEST_F(Cpu, DecimalArithmetic) {
  struct Case {
    bool m8;
    uint8_t opcode;
    uint32_t a, operand;
    bool carry_in;
    uint32_t want;
    bool carry_out, zero;
  } cases[] = {
      {true, 0x69, 0x09, 0x01, false, 0x10, false, false},   // ADC
      {true, 0x69, 0x99, 0x01, false, 0x00, true, true},
      {true, 0x69, 0x0F, 0x01, false, 0x16, false, false},   // digit above 9
      {true, 0xE9, 0x00, 0x01, true, 0x99, false, false},    // SBC
      {true, 0xE9, 0x50, 0x25, true, 0x25, true, false},
      {false, 0x69, 0x1234, 0x8766, false, 0x0000, true, true},
      {false, 0xE9, 0x1000, 0x0001, true, 0x0999, true, false},
  };
  for (auto c : cases) {
    native(c.m8, true);
    r.flag_d = 0xFF;
    r.flag_c = c.carry_in ? 1 : 0;
    r.a = c.a;
    if (c.m8) {
      code({c.opcode, uint8_t(c.operand)});
    } else {
      code({c.opcode, uint8_t(c.operand), uint8_t(c.operand >> 8)});
    }
    step();
    EXPECT_EQ(r.a & (c.m8 ? 0xFF : 0xFFFF), c.want) << std::hex << c.a << " op " << c.operand;
    EXPECT_EQ(bool(r.flag_c), c.carry_out);
    EXPECT_EQ(r.flag_z == 0, c.zero);
  }
}

TEST_F(Cpu, TransfersAtTheirWidths) {
  native(false, true);
  r.a = 0x1234;
  code({0xEB});  // XBA
  step();
  EXPECT_EQ(r.a, 0x3412u);
  EXPECT_EQ(r.flag_n, 0x12);
  native(true, false);
  r.a = 0x12FF;
  code({0xAA});  // TAX copies all 16 bits of C
  step();
  EXPECT_EQ(r.x, 0x12FFu);
  native(false, true);
  r.x = 0x34;
  r.a = 0xFFFF;
  code({0x8A});  // TXA: C = $00:XL
  step();
  EXPECT_EQ(r.a, 0x0034u);
  emulation();
  r.x = 0x80;
  code({0x9A});  // TXS keeps S in page 1
  step();
  EXPECT_EQ(r.s, 0x180u);
}

TEST_F(Cpu, EmulationStack) {
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> code;
    std::initializer_list<uint32_t> written;
    uint32_t s_after;
  } cases[] = {
      {"PHA wraps S in page 1", {0x48}, {0x0100}, 0x01FF},
      {"PHD leaves page 1 for its second byte", {0x0B}, {0x0100, 0x00FF}, 0x01FE},
      {"JSL pushes through the bus with a 16-bit S", {0x22, 0x00, 0x90, 0x00}, {0x0100, 0x00FF, 0x00FE}, 0x01FD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    emulation();
    std::fill(std::begin(wram), std::end(wram), 0xEE);
    std::fill(bus.memory.begin(), bus.memory.begin() + 0x10000, 0xEE);
    r.s = 0x0100;
    r.a = 0x42;
    r.d = 0x4321;
    code(c.code);
    step();
    EXPECT_EQ(r.s, c.s_after);
    bool jsl = *c.code.begin() == 0x22;
    for (uint32_t a : c.written) EXPECT_NE(jsl ? bus.memory[a] : wram[a], 0xEE) << std::hex << a;
  }
}

TEST_F(Cpu, JsrRtsAndBranchPages) {
  native(true, true);
  code({0x20, 0x34, 0x12});  // JSR $1234 at $00:8000
  step();
  EXPECT_EQ(r.pc, 0x1234u);
  EXPECT_EQ(bus.memory[0x1FF], 0x80);
  EXPECT_EQ(bus.memory[0x1FE], 0x02);
  code({0x60});
  step();
  EXPECT_EQ(r.pc, 0x8003u);
  // BNE at $80F0 with offset $10: the target $8102 is in another page than $80F2.
  for (bool emu : {true, false}) {
    emu ? emulation() : native(true, true);
    r.pc = 0x80F0;
    r.flag_z = 1;
    code({0xD0, 0x10});
    EXPECT_EQ(step(), 2 * AT + (emu ? 2 : 1) * 6);
    EXPECT_EQ(r.pc, 0x8102u);
  }
}

TEST_F(Cpu, RtiInNativeModeInstallsThePulledWidths) {
  native(false, false);
  r.x = 0x1234;
  r.s = 0x1F0;
  bus.memory[0x1F1] = 0x10;  // P: X set, M clear, I clear
  bus.memory[0x1F2] = 0x00;
  bus.memory[0x1F3] = 0x90;
  bus.memory[0x1F4] = 0x05;
  code({0x40});
  step();
  EXPECT_EQ(r.x, 0x34u);
  EXPECT_EQ(r.optable, cpu_optable_m0x1.data());
  EXPECT_EQ(r.pb_shifted | r.pc, 0x059000u);
}

// A block move gives way to a due event between two bytes and, fetched again, carries on.
TEST_F(Cpu, BlockMoveCutByEventsLosesNothing) {
  native(false, false);
  r.a = 0x0002;
  r.x = 0x1000;
  r.y = 0x2000;
  for (int i = 0; i < 3; i++) bus.memory[0x7E1000 + i] = uint8_t(0xA0 + i);
  code({0x54, 0x7F, 0x7E});  // MVN $7E -> $7F
  int passes = 0;
  while (r.pc == 0x8000 && passes < 10) {
    EXPECT_EQ(step(), 5 * AT + 12);  // one byte per event window
    passes++;
  }
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(r.pc, 0x8003u);
  EXPECT_EQ(r.a, 0xFFFFu);
  EXPECT_EQ(r.x, 0x1003u);
  EXPECT_EQ(r.y, 0x2003u);
  EXPECT_EQ(r.db_shifted, 0x7F0000u);
  for (int i = 0; i < 3; i++) EXPECT_EQ(bus.memory[0x7F2000 + i], 0xA0 + i);
}

TEST_F(Cpu, CliLetsOneMoreInstructionRunBeforeTheCheck) {
  native(true, true);
  r.flag_i = 0xFF;
  code({0x58, 0xEA, 0xEA});  // CLI, NOP, NOP
  step();
  // CLI hands over to "enabling IRQ" at once, which arms the one-instruction check...
  EXPECT_EQ(r.pc, 0x8001u);
  EXPECT_EQ(r.cpu_halt_state, cpu_irq_check_due);
  step();
  // ...and exactly one instruction later "enabled IRQ" has run.
  EXPECT_EQ(r.pc, 0x8002u);
  EXPECT_EQ(r.cpu_halt_state, cpu_running);
}

// With a timer IRQ pending, the check after CLI's one instruction takes it, unless that
// instruction set I again.
TEST_F(Cpu, PendingIrqAfterCliUnlessIIsSetAgain) {
  for (auto [second, want_pc] : {std::pair{uint8_t(0xEA), 0x9000u}, {uint8_t(0x78), 0x8002u}}) {  // NOP, SEI
    native(true, true);
    r.flag_i = 0xFF;
    r.cpu_timeup = 0x80;
    bus.memory[0xFFEE] = 0x00;
    bus.memory[0xFFEF] = 0x90;
    code({0x58, second});
    step();
    step();
    EXPECT_EQ(r.pc, want_pc) << std::hex << int(second);
  }
}

TEST_F(Cpu, WaiHaltsOrRunsThrough) {
  native(true, true);
  r.cpu_timeup = 0x80;
  code({0xCB});
  EXPECT_EQ(step(), AT + 12);
  EXPECT_EQ(r.pc, 0x8001u);
  native(true, true);
  r.cpu_timeup = 0;
  test_run_cycles(1000);
  EXPECT_EQ(r.cpu_halt_state, cpu_waiting);
  EXPECT_EQ(r.pc, 0x8000u);
  EXPECT_EQ(r.cycle_pos, 1000);  // time jumped to the event
}

TEST_F(Cpu, WdmEndsTheProgramWithAReport) {
  native(true, true);
  r.pb_shifted = 0;
  r.pc = 0x8123;
  code({0x42});
  EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "");
}

TEST(CpuDeath, ReportNamesOpcodeAndAddress) {
  TestFlatBus bus(AT);
  cpu_regs.flag_e = 0xFF;
  cpu_regs.optable = cpu_optable_emulation.data();
  cpu_regs.pb_shifted = 0;
  cpu_regs.pc = 0x8123;
  cpu_regs.cpu_halt_state = 0;
  bus.memory[0x8123] = 0xDB;
  // The report goes to standard output; the child sends it to standard error for the check.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_run_cycles(1);
      },
      ::testing::ExitedWithCode(1), "Unemulated 65c816 opcode 0xDB \\(STP \\*\\)\nAt address 00:8123\n");
}

}  // namespace
