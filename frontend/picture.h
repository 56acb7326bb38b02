// Presentation of the emulated picture: the picture bitmap, its tables, the screen modes, the
// per-frame copy to the screen with its counters, and screenshots.
#pragma once
#include <cstdint>

struct BITMAP;

// The picture bitmap's record: the full bitmap and the view the video subsystem draws into.
struct video_render_target_rec {
  int32_t depth, width, height, border_x, border_y, full_width, full_height;
  BITMAP* full;
  BITMAP* view;
  uint8_t* first_row;
};

extern video_render_target_rec video_render_target;
extern BITMAP* video_render_bitmap;  // 256 x 239, 16 bits per pixel; screen line n is row n - 1
extern BITMAP* video_back_buffer;    // the screen mode's composition buffer
extern uint16_t video_buffer_w, video_buffer_h;
extern uint8_t video_palette_dirty;  // the display palette must be rebuilt from CGRAM
extern uint8_t video_show_fps;
extern uint8_t video_show_debug_counter;
extern uint32_t video_debug_counter;
extern uint8_t video_brightness_table[16][32];
extern uint8_t video_palette[256][3];  // 6-bit red, green, blue: the emulated palette last set
extern BITMAP* video_screenshot_bitmap;
extern uint32_t video_screenshot_counter;

// The six screen modes: width and height of the screen and of the buffer.
struct video_mode_desc {
  int depth, width, height, buffer_w, buffer_h;
  const char* name;
};
extern const video_mode_desc video_mode_table[6];

// A bitmap font as the GUI keeps it: character map, glyph rows (1 bit per pixel, the first pixel
// at bit (width mod 8) - 1 of a row's first byte, bit 7 when the width is a multiple of 8), glyph
// width, advance, glyph height and line height.
struct video_font {
  const uint8_t* map;
  const uint8_t* glyphs;
  int32_t width, advance, height, line_height;
};
// The font the counters are drawn with: the menus' font.
extern const video_font* video_counter_font;

// Makes the record's bitmaps; returns the view's first row, or null after a message.
uint8_t* video_render_target_create(int depth, int width, int height, int border_x, int border_y,
                                    video_render_target_rec* rec);
// The brightness and mosaic tables and the output pixel tables.
void video_init_tables();
// Sets screen mode 0-5, falling back to the mode in force (screenmode: the last one set, or the
// configured one before any was), then to 640x480 twice; returns the back buffer, or null when no
// mode can be set.
BITMAP* gui_set_video_mode(unsigned mode);
// Shows the finished picture (called at V-blank start of a drawn frame).
void video_present_frame();
// The picture's placement for the screen mode and the stretch settings.
struct video_placement {
  int x, y, w, h;
};
video_placement video_place_picture(int stretch_x, int stretch_y, int buffer_w, int buffer_h);
// The four characters a counter shows: "XXXX" above 9999, else the value right-aligned.
void video_counter_text(uint32_t value, char out[5]);
// Draws one glyph into the picture (clipped to columns 0-255, rows 0-223).
void gui_draw_char_on_picture(const video_font& font, uint8_t character, int x, int y, int colour);
// Saves the picture as the first free IMAGE000.PCX ... IMAGE999.PCX in the working directory.
void video_screenshot();
