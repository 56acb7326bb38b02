// The least picture output until the full presentation lands: the window in the configured
// size, the picture copied 1:1 into its middle.
#include "frontend/picture.h"

#include <allegro.h>

#include <cstdio>

#include "frontend/config.h"
#include "platform/platform.h"

video_render_target_rec video_render_target;
BITMAP* video_render_bitmap;
BITMAP* video_back_buffer;
uint16_t video_buffer_w, video_buffer_h;
uint8_t video_palette_dirty;
uint8_t video_show_fps;
uint8_t video_show_debug_counter;

struct video_mode {
  int width, height;
};
static const video_mode video_mode_table[6] = {{320, 200}, {320, 240}, {640, 480}, {800, 600}, {960, 720}, {1024, 768}};

uint8_t* video_render_target_create(int depth, int width, int height, int border_x, int border_y,
                                    video_render_target_rec* rec) {
  if (rec->view) destroy_bitmap(rec->view);
  if (rec->full) destroy_bitmap(rec->full);
  rec->depth = depth;
  rec->width = width;
  rec->height = height;
  rec->border_x = border_x;
  rec->border_y = border_y;
  rec->full_width = width + border_x;
  rec->full_height = height + 2 * border_y + (border_x ? 1 : 0);
  rec->full = create_bitmap_ex(depth, rec->full_width, rec->full_height);
  rec->view = rec->full ? create_sub_bitmap(rec->full, border_x, border_y, width, height) : nullptr;
  if (!rec->view) {
    std::printf("Failure creating internal render bitmap!\n");
    return nullptr;
  }
  clear_bitmap(rec->full);
  rec->first_row = rec->view->line[0];
  video_render_bitmap = rec->view;
  return rec->first_row;
}

void video_init_tables() {}

static bool video_try_mode(unsigned mode) {
  return mode < 6 && plat_set_window_mode(video_mode_table[mode].width, video_mode_table[mode].height) == 0;
}

BITMAP* gui_set_video_mode(unsigned mode) {
  if (video_back_buffer) destroy_bitmap(video_back_buffer);
  video_back_buffer = nullptr;
  unsigned m = mode;
  if (!video_try_mode(m) && !video_try_mode(m = screenmode) && !video_try_mode(m = 2) && !video_try_mode(m = 2))
    return nullptr;
  screenmode = uint8_t(m);
  video_buffer_w = uint16_t(video_mode_table[m].width);
  video_buffer_h = uint16_t(video_mode_table[m].height);
  video_back_buffer = create_bitmap(video_buffer_w, video_buffer_h);
  if (video_back_buffer) clear_bitmap(video_back_buffer);
  return video_back_buffer;
}

void video_present_frame() {
  if (!screen || !video_render_bitmap) return;
  acquire_bitmap(screen);
  blit(video_render_bitmap, screen, 0, 0, (video_buffer_w - 256) / 2, (video_buffer_h - 239) / 2, 256, 239);
  release_bitmap(screen);
}
