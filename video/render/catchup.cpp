// Stand-in until the renderer lands: pending lines count as drawn.
#include "video/render/render.h"

uint32_t render_cur_line;
uint32_t render_last_line;
uint8_t render_pending;
uint32_t render_mosaic_countdown;
uint8_t* render_main_buf;
uint8_t* render_sub_buf;

void ppu_render_catchup() {
  render_last_line = render_cur_line;
  render_pending = 0;
}
