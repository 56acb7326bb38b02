// Render progress: the scheduler counts lines as begun, the catch-up driver draws them.
#pragma once
#include <cstdint>

extern uint32_t render_cur_line;   // last line begun
extern uint32_t render_last_line;  // last line drawn (1024: nothing to draw this frame)
extern uint8_t render_pending;     // lines begun and not yet drawn
extern uint32_t render_mosaic_countdown;
// Main and sub screen line buffers: 16 lines of 256 two-byte pixels each, made by emu_init.
extern uint8_t* render_main_buf;
extern uint8_t* render_sub_buf;

// Draws every begun line with the state in force before the caller's change.
void ppu_render_catchup();
