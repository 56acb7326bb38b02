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

// One pixel of the line buffers: a colour byte (CGRAM index or direct colour, 0 = nothing) and an
// attribute byte (bits 5-7 priority class, bit 4 direct colour, bit 3 colour math, bits 0-2 the
// direct-colour palette bits).
struct render_pixel {
  uint8_t colour;
  uint8_t attr;
};

// A per-mode line renderer: (main buffer, sub buffer, first pixel index, first line, line count,
// main layers, sub layers).
using render_lines_fn = void (*)(render_pixel* main, render_pixel* sub, uint32_t first_pixel,
                                 uint32_t first_line, uint32_t count, uint8_t main_layers,
                                 uint8_t sub_layers);

extern render_lines_fn render_mode_lines;           // the renderer of the current BG mode
extern const render_lines_fn render_mode_table[8];  // by BGMODE AND 7

void render_lines_mode01(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t);
void render_lines_mode26(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t);
void m7_render_lines(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t);

// Draws every begun line with the state in force before the caller's change.
void ppu_render_catchup();

// What every picture-affecting register handler does before it stores a changed value.
inline void ppu_catch_up() {
  if (render_pending) ppu_render_catchup();
}
