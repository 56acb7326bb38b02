#include "frontend/picture.h"

#include <allegro.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/gui/gui.h"
#include "platform/platform.h"
#include "video/ppu.h"
#include "video/render/render.h"

video_render_target_rec video_render_target;
BITMAP* video_render_bitmap;
BITMAP* video_back_buffer;
uint16_t video_buffer_w, video_buffer_h;
uint8_t video_palette_dirty;
uint8_t video_show_fps;
uint8_t video_show_debug_counter;
uint32_t video_debug_counter;
uint8_t video_brightness_table[16][32];
uint8_t video_palette[256][3];
BITMAP* video_screenshot_bitmap;
uint32_t video_screenshot_counter;
uint8_t render_mosaic_start[17][256];
uint8_t render_mosaic_left[17][256];

const video_mode_desc video_mode_table[6] = {
    {16, 320, 200, 320, 200, "320x200x16b VESA2"},   {16, 320, 240, 320, 240, "320x240x16b VESA2"},
    {16, 640, 480, 640, 480, "640x480x16b VESA2"},   {16, 800, 600, 800, 600, "800x600x16b VESA2"},
    {16, 960, 720, 960, 720, "960x720x16b VESA2"},   {16, 1024, 768, 1024, 768, "1024x768x16b VESA2"},
};


uint8_t* video_render_target_create(int depth, int width, int height, int border_x, int border_y,
                                    video_render_target_rec* rec) {
  if (rec->view) destroy_bitmap(rec->view);
  if (rec->full) destroy_bitmap(rec->full);
  rec->view = rec->full = nullptr;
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

void video_init_tables() {
  for (uint32_t level = 1; level < 16; level++)
    for (uint32_t c = 0; c < 32; c++) video_brightness_table[level][c] = uint8_t(c * (level + 1) / 2);
  for (uint32_t size = 1; size <= 16; size++)
    for (uint32_t x = 0; x < 256; x++) {
      uint32_t start = x / size * size;
      uint32_t left = start + size - x;
      render_mosaic_start[size][x] = uint8_t(start);
      render_mosaic_left[size][x] = uint8_t(left > 256 - x ? 256 - x : left);
    }
  render_output_tables_build();
}

static bool video_try_mode(unsigned mode) {
  if (mode >= 6) return false;
  const video_mode_desc& m = video_mode_table[mode];
  return plat_set_window_mode(m.width, m.height) == 0;
}

BITMAP* gui_set_video_mode(unsigned mode) {
  if (video_back_buffer) destroy_bitmap(video_back_buffer);
  video_back_buffer = nullptr;
  unsigned m = mode;
  if (!video_try_mode(m) && !video_try_mode(m = screenmode) && !video_try_mode(m = 2) && !video_try_mode(m = 2))
    return nullptr;
  cfg_screenmode_in_force(uint8_t(m));
  video_buffer_w = uint16_t(video_mode_table[m].buffer_w);
  video_buffer_h = uint16_t(video_mode_table[m].buffer_h);
  render_output_tables_build();  // the screen's pixel format may differ from the default
  video_back_buffer = create_bitmap(video_buffer_w, video_buffer_h);
  if (!video_back_buffer) return nullptr;
  clear_bitmap(video_back_buffer);
  // The background is loaded in the new screen's depth; a data file without it leaves the menus
  // over their plain fill.
  if (gui_background) destroy_bitmap(gui_background);
  std::string background = std::string(cfg_data_file_path) + "#zofnel";
  gui_background = load_bmp(background.c_str(), gui_background_palette);
  return video_back_buffer;
}

video_placement video_place_picture(int sx, int sy, int buffer_w, int buffer_h) {
  video_placement p;
  p.w = sx == 0 ? 256 : sx == 1 ? buffer_w : sx * 256;
  p.h = sy == 0 ? 239 : sy == 1 ? buffer_h : sy * 239;
  p.x = (buffer_w - p.w) / 2;
  p.y = (buffer_h - p.h) / 2;
  return p;
}

void video_counter_text(uint32_t value, char out[5]) {
  if (value > 9999) {
    for (int i = 0; i < 4; i++) out[i] = 'X';
  } else {
    for (int i = 3; i >= 0; i--) {
      out[i] = (value || i == 3) ? char('0' + value % 10) : ' ';
      value /= 10;
    }
  }
  out[4] = 0;
}

void gui_draw_char_on_picture(const video_font& font, uint8_t character, int x, int y, int colour) {
  BITMAP* bmp = video_render_bitmap;
  if (!bmp) return;
  const int row_bytes = (font.width + 7) / 8;
  const uint8_t* rows = font.glyphs + font.map[character] * font.height * row_bytes;
  const int first_bit = font.width % 8 ? font.width % 8 - 1 : 7;
  for (int r = 0; r < font.height; r++, rows += row_bytes) {
    int py = y + r;
    if (py > 223) break;
    if (py < 0) continue;
    for (int c = 0; c < font.width; c++) {
      int px = x + c;
      if (px > 255) break;
      int bit = first_bit - c;  // pixels run down the bits, then on to bit 7 of the next byte
      int byte = 0;
      while (bit < 0) {
        bit += 8;
        byte++;
      }
      if (px >= 0 && (rows[byte] >> bit & 1)) putpixel(bmp, px, py, colour);
    }
  }
}

static void video_draw_counter(uint32_t value, int centre) {
  const video_font& font = *video_counter_font;
  char text[5];
  video_counter_text(value, text);
  int x0 = centre - 4 * font.advance / 2;
  int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
  for (int pass = 0; pass < 2; pass++) {
    int x = x0 + (pass == 0), y = pass == 0 ? 3 : 2;
    for (const char* c = text; *c; c++, x += font.advance) {
      if (x > video_buffer_w) break;
      if (x > -font.advance) gui_draw_char_on_picture(font, uint8_t(*c), x, y, pass == 0 ? black : white);
    }
  }
}

void video_present_frame() {
  if (video_palette_dirty) {
    const uint8_t(&level)[32] = video_brightness_table[ppu_frame_brightness & 15];
    PALETTE pal;
    for (int i = 0; i < 256; i++) {
      uint32_t c = ppu_cgram[i];
      video_palette[i][0] = uint8_t(level[c & 31] >> 2);
      video_palette[i][1] = uint8_t(level[(c >> 5) & 31] >> 2);
      video_palette[i][2] = uint8_t(level[(c >> 10) & 31] >> 2);
      pal[i] = {video_palette[i][0], video_palette[i][1], video_palette[i][2], 0};
    }
    if (screen) set_palette_range(pal, 0, 255, 0);
    video_palette_dirty = 0;
  }
  render_finish_frame();
  if (video_show_fps) video_draw_counter(sched_fps_value, 180);
  if (video_show_debug_counter) {
    video_draw_counter(video_debug_counter, 76);
    video_debug_counter = 0;
  }
  video_screenshot_bitmap = video_render_bitmap;
  if (!screen || !video_render_bitmap) return;
  video_placement p = video_place_picture(stretch_x, stretch_y, video_buffer_w, video_buffer_h);
  acquire_bitmap(screen);
  if (stretch_x || stretch_y)
    stretch_blit(video_render_bitmap, screen, 0, 0, 256, 239, p.x, p.y, p.w, p.h);
  else
    blit(video_render_bitmap, screen, 0, 0, p.x, p.y, 256, 239);
  release_bitmap(screen);
}

void video_screenshot() {
  if (!video_screenshot_bitmap) return;
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i] = {video_palette[i][0], video_palette[i][1], video_palette[i][2], 0};
  char name[16];
  while (video_screenshot_counter <= 999) {
    std::snprintf(name, sizeof name, "IMAGE%03u.PCX", video_screenshot_counter++);
    if (access(name, F_OK) != 0) {
      save_pcx(name, video_screenshot_bitmap, pal);
      return;
    }
  }
  video_screenshot_counter = 0;
}
