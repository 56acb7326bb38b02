// The least scheduler the processor needs: a line end every 1324 cycles and the one-instruction
// IRQ check. The full event chain replaces it.
#include "core/sched.h"

#include "core/cpu.h"

sched_handler sched_next_handler;
sched_handler sched_line_event_handler;
sched_handler sched_line_end_handler;
sched_handler sched_vblank_handler;
int32_t sched_last_event_cycle;
sched_event sched_saved_dma_event, sched_saved_render_event, sched_saved_nmi_event;
uint32_t sched_current_line;
uint32_t sched_last_visible_line = 224;
uint32_t sched_last_line = 261;
uint32_t sched_vblank_start_line;
int32_t sched_irq_cycle;
uint32_t sched_frames_drawn;

static sched_flow sched_ev_line_end() {
  cpu_regs.cycle_pos -= 1324;
  sched_current_line = sched_current_line >= sched_last_line ? 0 : sched_current_line + 1;
  sched_select_next();
  return sched_flow::resume;
}

void sched_select_next() {
  sched_next_handler = sched_line_event_handler;
  cpu_regs.event_cycle = cpu_regs.sched_line_event_cycle;
}

void sched_select_next_after_event() { sched_select_next(); }

void sched_reset() {
  sched_current_line = 0;
  sched_line_event_handler = sched_ev_line_end;
  cpu_regs.sched_line_event_cycle = 1324;
  sched_select_next();
}

sched_flow sched_ev_enabling_irq() {
  if (cpu_regs.cpu_nmi_state != 2) cpu_regs.cpu_halt_state = cpu_irq_check_due;
  sched_select_next_after_event();
  return sched_flow::resume;
}

sched_flow sched_ev_enabled_irq() {
  cpu_regs.cpu_halt_state = cpu_running;
  sched_select_next_after_event();
  return sched_flow::resume;
}
