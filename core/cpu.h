// The 65c816 register block, the five opcode tables and the executor.
#pragma once
#include <array>
#include <cstdint>

#include "core/bus.h"

using cpu_op_handler = void (*)();

// Flags live in separate bytes and P is packed only when pushed or shown: N is bit 7 of flag_n,
// Z is set when flag_z is zero, every other flag is set when its byte is non-zero.
struct cpu_register_block {
  uint32_t pb_shifted;  // PB << 16
  uint32_t pc;          // low 16 bits used
  int32_t cycle_pos;    // position within the line, valid outside an instruction
  int32_t event_cycle;  // due cycle of the next event
  uint32_t a, x, y, d, s;
  uint32_t db_shifted;  // DB << 16
  const cpu_op_handler* optable;
  int32_t sched_line_event_cycle;
  uint32_t apu_sync_cycle, apu_cycles_owed;
  uint32_t spc_cycle_remainder;
  uint8_t flag_d, flag_n, flag_m, flag_x, flag_c, flag_i;
  uint8_t cpu_halt_state;  // 0 running, 1 IRQ check due, 2 general DMA, 3 waiting (WAI)
  uint8_t cpu_timeup;      // bit 7: an H/V timer IRQ is pending
  uint8_t flag_e, flag_z;
  uint8_t cpu_nmi_state;   // 0 none this frame, 1 taken, 2 pending
  uint8_t flag_v;
};

extern cpu_register_block cpu_regs;

enum cpu_halt : uint8_t { cpu_running = 0, cpu_irq_check_due = 1, cpu_in_dma = 2, cpu_waiting = 3 };

using cpu_optable = std::array<cpu_op_handler, 256>;
extern const cpu_optable cpu_optable_m0x0;
extern const cpu_optable cpu_optable_m1x0;
extern const cpu_optable cpu_optable_m0x1;
extern const cpu_optable cpu_optable_m1x1;
extern const cpu_optable cpu_optable_emulation;
extern const cpu_op_handler* const cpu_optable_select[4];  // index X*2 + M

// IRQ native, NMI native, BRK native, COP native, IRQ emulation, NMI emulation, COP emulation, RESET.
extern uint32_t cpu_vector_cache[8];
extern uint8_t OLD_PB;
extern uint32_t OLD_PC;

void cpu_run();
void cpu_execute();
void cpu_reset();
void cpu_reset_sequence();
void cpu_irq_emulation();
void cpu_irq_native();
void cpu_nmi_entry();

// P as pushed: native N V M X D I Z C, emulation N V 1 B D I Z C.
uint8_t cpu_pack_p(bool brk_flag);
void cpu_unpack_p(uint8_t p);
// After REP/SEP/PLP/RTI in native mode: clear the index high bytes when X is set, pick the table.
void cpu_select_table();
// CLI, and REP/PLP/RTI clearing I: "enabling IRQ" falls due at the end of this instruction.
void cpu_schedule_enabling_irq();

// The current position for a handler in the middle of an instruction.
inline int32_t cpu_position() { return cpu_regs.event_cycle + cpu_counter; }
