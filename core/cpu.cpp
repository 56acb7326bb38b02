#include "core/cpu.h"

#include "core/bus.h"
#include "core/dma.h"
#include "core/io_regs.h"
#include "core/sched.h"
#include "frontend/diag.h"
#include "frontend/picture.h"
#include "video/ppu.h"

cpu_register_block cpu_regs;
uint32_t cpu_vector_cache[8];
uint8_t OLD_PB;
uint32_t OLD_PC;

const cpu_op_handler* const cpu_optable_select[4] = {
    cpu_optable_m0x0.data(), cpu_optable_m1x0.data(), cpu_optable_m0x1.data(), cpu_optable_m1x1.data()};

uint8_t cpu_pack_p(bool brk_flag) {
  const auto& r = cpu_regs;
  uint8_t p = (r.flag_n & 0x80) | (r.flag_v ? 0x40 : 0) | (r.flag_d ? 0x08 : 0) |
              (r.flag_i ? 0x04 : 0) | (r.flag_z ? 0 : 0x02) | (r.flag_c ? 0x01 : 0);
  if (r.flag_e) return p | 0x20 | (brk_flag ? 0x10 : 0);
  return p | (r.flag_m ? 0x20 : 0) | (r.flag_x ? 0x10 : 0);
}

void cpu_unpack_p(uint8_t p) {
  auto& r = cpu_regs;
  auto bit = [p](int n) -> uint8_t { return (p >> n & 1) ? 0xFF : 0; };
  r.flag_n = p;
  r.flag_v = bit(6);
  r.flag_d = bit(3);
  r.flag_i = bit(2);
  r.flag_z = bit(1) ^ 0xFF;
  r.flag_c = bit(0);
  if (!r.flag_e) {
    r.flag_m = bit(5);
    r.flag_x = bit(4);
  }
}

void cpu_select_table() {
  auto& r = cpu_regs;
  if (r.flag_x) {
    r.x &= 0xFF;
    r.y &= 0xFF;
  }
  r.optable = cpu_optable_select[(r.flag_x ? 2 : 0) + (r.flag_m ? 1 : 0)];
}

void cpu_schedule_enabling_irq() {
  auto& r = cpu_regs;
  r.cycle_pos = r.event_cycle + cpu_counter;
  r.event_cycle = 0;
  sched_next_handler = sched_ev_enabling_irq;
  cpu_counter = r.cycle_pos;
}

// Interrupt entries: the caller made the dummy read and the internal operation already.
static void cpu_interrupt_entry(uint16_t native_vector, uint16_t emulation_vector) {
  auto& r = cpu_regs;
  if (r.flag_e) {
    // Emulation-mode stack bytes go straight into page 1 of WRAM, bypassing the bus.
    for (uint8_t v : {uint8_t(r.pc >> 8), uint8_t(r.pc), cpu_pack_p(false)}) {
      wram[r.s] = v;
      r.s = 0x100 | ((r.s - 1) & 0xFF);
      cpu_counter += 8;
    }
    r.pc = bus_read_word(emulation_vector);
  } else {
    for (uint8_t v : {uint8_t(r.pb_shifted >> 16), uint8_t(r.pc >> 8), uint8_t(r.pc), cpu_pack_p(false)}) {
      bus_write_byte(r.s, v);
      r.s = (r.s - 1) & 0xFFFF;
    }
    r.pc = bus_read_word(native_vector);
  }
  r.pb_shifted = 0;
  r.flag_i = 0xFF;
  r.flag_d = 0;
}

void cpu_irq_emulation() { cpu_interrupt_entry(0xFFEE, 0xFFFE); }
void cpu_irq_native() { cpu_interrupt_entry(0xFFEE, 0xFFFE); }
void cpu_nmi_entry() { cpu_interrupt_entry(0xFFEA, 0xFFFA); }

void cpu_reset_sequence() {
  auto& r = cpu_regs;
  cpu_counter += 6;
  for (int i = 0; i < 3; i++) {
    bus_read_byte(r.s);
    if (i < 2) r.s = 0x100 | ((r.s - 1) & 0xFF);
  }
  r.db_shifted = 0;
  r.pc = bus_read_word(0xFFFC);
  r.pb_shifted = 0;
  r.flag_i = 0xFF;
  r.flag_d = 0;
}

// Reads the vectors without side effects; a map whose top block of bank 0 is not direct
// memory yields zeros.
static uint16_t cpu_peek_vector(uint32_t address) {
  uintptr_t base = bus_read_base[address >> bus_block_shift];
  if (!base) return 0;
  auto p = reinterpret_cast<const uint8_t*>(base + address);
  return p[0] | p[1] << 8;
}

void cpu_reset() {
  auto& r = cpu_regs;
  dma_reset();
  io_regs_reset();
  ppu_reset();
  r.apu_sync_cycle = r.apu_cycles_owed = r.spc_cycle_remainder = 0;
  r.cpu_timeup = r.cpu_nmi_state = r.cpu_halt_state = 0;
  r.optable = cpu_optable_emulation.data();
  r.cycle_pos = 128;
  r.event_cycle = 0;
  r.s = 0x01FF;
  r.a = r.d = r.x = r.y = 0;
  cpu_counter = r.cycle_pos - r.event_cycle;
  bus_read_byte(r.pb_shifted + (r.pc & 0xFFFF));
  cpu_reset_sequence();
  r.cycle_pos = r.event_cycle + cpu_counter;
  OLD_PB = 0;
  sched_frames_drawn = 0;
  r.flag_e = r.flag_m = r.flag_x = r.flag_i = 0xFF;
  r.flag_n = r.flag_v = r.flag_d = r.flag_c = 0;
  r.flag_z = 0xFF;
  static const uint16_t addresses[8] = {0xFFEE, 0xFFEA, 0xFFE6, 0xFFE4, 0xFFFE, 0xFFFA, 0xFFF4, 0xFFFC};
  for (int i = 0; i < 8; i++) cpu_vector_cache[i] = cpu_peek_vector(addresses[i]);
  OLD_PC = r.pc;
  sched_reset();
}

// One comparison, one bus read and one indirect call per instruction. The first opcode is
// fetched without the check, so halt state 1 runs exactly one instruction.
static void cpu_run_instructions() {
  auto& r = cpu_regs;
  cpu_counter = r.cycle_pos - r.event_cycle;
  do {
    uint8_t op = bus_read_byte(r.pb_shifted + r.pc);
    r.optable[op]();
  } while (cpu_counter < 0);
}

// Events and instructions hand control to each other through this one loop: an event says
// whether to go on or to leave the run, so the stack never grows from line to line.
void cpu_execute() {
  auto& r = cpu_regs;
  for (;;) {
    cpu_counter = r.cycle_pos - r.event_cycle;
    if (cpu_counter < 0) {
      switch (r.cpu_halt_state) {
        case cpu_in_dma:
          dma_general_run();
          r.cycle_pos = r.event_cycle + cpu_counter;
          continue;
        case cpu_waiting:
          cpu_counter = 0;
          break;
        case cpu_irq_check_due:
          sched_next_handler = sched_ev_enabled_irq;
          r.event_cycle = 0;
          cpu_run_instructions();
          break;
        default:
          cpu_run_instructions();
          break;
      }
    }
    r.cycle_pos = r.event_cycle + cpu_counter;
    if (sched_next_handler() == sched_flow::leave) return;
  }
}

void cpu_run() {
  video_palette_dirty = 1;
  cpu_execute();
}
