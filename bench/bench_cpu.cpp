// The processor alone on a flat bus: a loop of mixed instructions run for a fixed span of
// emulated time, cut into 1324-cycle lines the way the scheduler cuts it. Prints emulated master
// cycles per second and instructions per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/sched.h"

namespace {

int64_t lines_left;

sched_flow bench_line_end() {
  cpu_regs.cycle_pos -= 1324;
  cpu_regs.event_cycle = 1324;
  return --lines_left > 0 ? sched_flow::resume : sched_flow::leave;
}

// Native mode, 16-bit accumulator, 8-bit index: loads, stores, arithmetic, read-modify-write,
// a subroutine call, stack traffic and branches. The loop body is 16 instructions; the
// iteration count is kept 16-bit at $00:0010.
const uint8_t program[] = {
    0x18, 0xFB,        // 8000 CLC; XCE
    0xC2, 0x20,        // 8002 REP #$20
    0xE2, 0x10,        // 8004 SEP #$10
    0xA2, 0x00,        // 8006 LDX #$00
    // loop at 8008
    0xAD, 0x00, 0x90,  // LDA $9000
    0x69, 0x34, 0x12,  // ADC #$1234
    0x95, 0x20,        // STA $20,X
    0xE6, 0x10,        // INC $10
    0x5D, 0x00, 0x91,  // EOR $9100,X
    0x0A,              // ASL A
    0x48,              // PHA
    0x68,              // PLA
    0x20, 0x40, 0x80,  // JSR $8040
    0xE8,              // INX
    0xE0, 0x40,        // CPX #$40
    0xD0, 0x02,        // BNE +2
    0xA2, 0x00,        // LDX #$00
    0xB1, 0x30,        // LDA ($30),Y
    0x80, 0xE2,        // BRA loop (-30)
};
const uint8_t subroutine[] = {0x8D, 0x02, 0x92, 0x60};  // 8040: STA $9202; RTS

}  // namespace

int main(int argc, char** argv) {
  double seconds_of_emulation = argc > 1 ? std::atof(argv[1]) : 20.0;
  std::vector<uint8_t> memory(1 << 24);
  bus_clear_map(8);
  for (int b = 0; b < bus_block_count; b++) {
    uint32_t a = uint32_t(b) << bus_block_shift;
    bus_read_base[b] = bus_write_base[b] = bus_make_base(memory.data() + a, a);
  }
  std::copy(std::begin(program), std::end(program), memory.begin() + 0x8000);
  std::copy(std::begin(subroutine), std::end(subroutine), memory.begin() + 0x8040);

  auto& r = cpu_regs;
  r.flag_e = 0xFF;
  r.flag_m = r.flag_x = r.flag_i = 0xFF;
  r.optable = cpu_optable_emulation.data();
  r.pb_shifted = r.db_shifted = 0;
  r.pc = 0x8000;
  r.s = 0x1FF;
  r.cycle_pos = 0;
  r.event_cycle = 1324;
  r.cpu_halt_state = 0;
  sched_next_handler = bench_line_end;
  const double master_hz = 21477272.0;
  lines_left = int64_t(seconds_of_emulation * master_hz / 1364);

  auto start = std::chrono::steady_clock::now();
  int64_t lines = lines_left;
  cpu_execute();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double cycles = double(lines) * 1324;
  // Average cost of an instruction, from one pass of the loop run an instruction at a time.
  auto counter = [&] { return memory[0x10] | memory[0x11] << 8; };
  int before = counter();
  int32_t pass_start = r.cycle_pos;
  int instructions = 0;
  sched_next_handler = [] { return sched_flow::leave; };
  while (counter() == before) {
    r.event_cycle = r.cycle_pos + 1;
    cpu_execute();
    instructions++;
  }
  double cycles_per_instruction = double(r.cycle_pos - pass_start) / instructions;
  double ips = cycles / wall / cycles_per_instruction;
  std::printf("emulated %.1f s of master clock (%.0f cycles) in %.3f s\n", seconds_of_emulation, cycles, wall);
  std::printf("master cycles per second: %.0f (%.1fx real time)\n", cycles / wall, cycles / wall / master_hz);
  std::printf("instructions per second: %.0f (%.1f master cycles each)\n", ips, cycles_per_instruction);
  return 0;
}
