// Stand-in until the renderer lands: the pending lines go through the mode's line renderer
// (which draws nothing yet) and count as drawn.
#include "video/ppu.h"
#include "video/render/render.h"

uint32_t render_cur_line;
uint32_t render_last_line;
uint8_t render_pending;
uint32_t render_mosaic_countdown;
uint8_t* render_main_buf;
uint8_t* render_sub_buf;

void render_lines_mode01(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t) {}
void render_lines_mode26(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t) {}
void m7_render_lines(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t) {}

const render_lines_fn render_mode_table[8] = {
    render_lines_mode01, render_lines_mode01, render_lines_mode26, render_lines_mode26,
    render_lines_mode26, render_lines_mode26, render_lines_mode26, m7_render_lines,
};
render_lines_fn render_mode_lines = render_lines_mode01;

void ppu_render_catchup() {
  uint32_t count = render_cur_line - render_last_line;
  render_pending = 0;
  if (count == 0) return;
  if (!(ppu_inidisp & 0x80)) render_mode_lines(nullptr, nullptr, 0, render_last_line + 1, count, 0, 0);
  render_last_line = render_cur_line;
}
