// The scanline event scheduler: events run at instruction boundaries at or past their cycle.
#pragma once
#include <cstdint>

enum class sched_flow : uint8_t { resume, leave };
using sched_handler = sched_flow (*)();

struct sched_event {
  sched_handler handler;
  int32_t cycle;
};

extern sched_handler sched_next_handler;
extern sched_handler sched_line_event_handler;
extern sched_handler sched_line_end_handler;
extern sched_handler sched_vblank_handler;
extern int32_t sched_last_event_cycle;
extern sched_event sched_saved_dma_event, sched_saved_render_event, sched_saved_nmi_event;
extern uint32_t sched_current_line;
extern uint32_t sched_last_visible_line;
extern uint32_t sched_last_line;
extern uint32_t sched_vblank_start_line;
extern int32_t sched_irq_cycle;    // timer IRQ cycle on its line (HTIME's, or 0 for V-IRQ alone)
extern int32_t sched_htime_cycle;  // HTIME as a counted cycle, -1 when it never comes
extern uint32_t sched_frames_drawn;

// Counted cycles of a line (the 40-cycle refresh left out) and its fixed points.
constexpr int32_t sched_line_cycles = 1324;
constexpr int32_t sched_render_cycle = 4;
constexpr int32_t sched_hblank_cycle = 1056;
constexpr int32_t sched_refresh_start = 532;
constexpr int32_t sched_refresh_cycles = 40;

void sched_reset();
void sched_select_next();
void sched_select_next_after_event();
void sched_select_next_now();

// One-shot insertions from an I/O write in the middle of an instruction: due at the end of it.
void sched_insert_dma_now();
void sched_insert_nmi_setup_now();
// The NMI one cycle after `cycle_pos`, so that one instruction runs first.
void sched_insert_nmi();

sched_flow sched_ev_hdma();
sched_flow sched_ev_enabling_irq();
sched_flow sched_ev_enabled_irq();
sched_flow sched_ev_dma();
sched_flow sched_ev_render();
sched_flow sched_ev_new_frame();
sched_flow sched_ev_irqfirstrender();
sched_flow sched_ev_irqrender();
sched_flow sched_ev_update_controllers();
sched_flow sched_ev_vblank();
sched_flow sched_ev_irqfirst();
sched_flow sched_ev_irqnorender();
sched_flow sched_ev_nmi_render();
sched_flow sched_ev_nmi_norender();
sched_flow sched_ev_nmi_setup();
sched_flow sched_ev_nmi();
sched_flow sched_ev_irq();
