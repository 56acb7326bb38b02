// The GUI layer: buffers, palette, composition over the background, the window set and the
// directory listing.
#include <allegro.h>
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cart/cart.h"
#include "cart/sram.h"
#include "frontend/config.h"
#include "frontend/gui/gui.h"
#include "frontend/picture.h"
#include "platform/platform.h"

RGB gui_palette[16] = {{0, 0, 0, 0},    {0, 0, 31, 0},  {0, 31, 0, 0},  {0, 31, 31, 0},   {31, 0, 0, 0},  {31, 0, 31, 0},
                       {39, 23, 0, 0},  {47, 47, 47, 0}, {31, 31, 31, 0}, {0, 0, 63, 0},  {0, 63, 0, 0},  {0, 63, 63, 0},
                       {63, 0, 0, 0},   {63, 0, 63, 0}, {63, 63, 0, 0}, {63, 63, 63, 0}};
BITMAP* gui_background;
PALETTE gui_background_palette;
BITMAP* gui_joypad_picture;

GuiDirEntry* gui_dir_entries;
int32_t gui_dir_capacity = 1024;
int gui_dir_read_error;

const char* gui_create_buffer() {
  if (!gui_dir_entries) gui_dir_entries = static_cast<GuiDirEntry*>(std::malloc(sizeof(GuiDirEntry) * size_t(gui_dir_capacity)));
  if (!gui_bitmap) gui_bitmap = create_bitmap_ex(8, gui_width, gui_height);
  if (!gui_bitmap || !gui_dir_entries) return "Error creating GUI screen buffer.\n";
  clear_bitmap(gui_bitmap);
  gui_pixels = gui_bitmap->line[0];
  return nullptr;
}

const char* gui_init() {
  if (const char* failure = gui_create_buffer()) return failure;
  if (!gui_joypad_picture) {
    std::string name = std::string(cfg_data_file_path) + "#joypad";
    set_color_conversion(COLORCONV_NONE);
    gui_joypad_picture = load_pcx(name.c_str(), nullptr);
    set_color_conversion(COLORCONV_TOTAL);
  }
  return nullptr;
}

void gui_present() {
  if (!screen || !video_back_buffer) return;
  acquire_screen();
  blit(video_back_buffer, screen, 0, 0, 0, 0, video_buffer_w, video_buffer_h);
  release_screen();
}

void gui_compose() {
  if (!video_back_buffer) return;
  if (gui_background)
    stretch_blit(gui_background, video_back_buffer, 0, 0, 320, 240, 0, 0, video_back_buffer->w, video_back_buffer->h);
  else
    clear_to_color(video_back_buffer, palette_color[gui_colour(0)]);
  if (gui_bitmap) draw_sprite(video_back_buffer, gui_bitmap, 0, 0);
  if (screen) vsync();
  gui_present();
}

void gui_set_palettes() {
  if (gui_background) set_palette(gui_background_palette);
  static PALETTE gui_full;
  std::copy(gui_palette, gui_palette + 16, gui_full + 240);
  set_palette_range(gui_full, 240, 255, 1);
}

// ---- the window set ----

GuiWindow* gui_root;
GuiFramedWindow *gui_win_menu, *gui_win_files, *gui_win_modes, *gui_win_configure, *gui_win_controllers,
    *gui_win_sound, *gui_win_keys, *gui_win_rom_info, *gui_win_hw_status, *gui_win_dma_status, *gui_win_voices,
    *gui_win_bg_windows, *gui_win_message;
static GuiPicture* gui_joypad_object;

// The fills live for the whole run; the configure window's is shared with the controllers window.
static GuiFill gui_fills[13] = {GuiFill(0),   GuiFill(247), GuiFill(247), GuiFill(247), GuiFill(247),
                                GuiFill(247), GuiFill(247), GuiFill(247), GuiFill(247), GuiFill(247),
                                GuiFill(247), GuiFill(247), GuiFill(247)};

namespace {
struct gui_window_spec {
  GuiFramedWindow** window;
  int x, y, w, h;
  int fill;
};
// Sizes in pixels (cells of 6 x 6 where the design counts in cells).
const gui_window_spec gui_window_specs[] = {
    {&gui_win_menu, 0, 0, 16 * 6, 10 * 6, 1},         {&gui_win_files, 20, 0, 38 * 6, 15 * 6, 2},
    {&gui_win_modes, 100, 30, 21 * 6, 6 * 6, 3},      {&gui_win_configure, 70, 15, 24 * 6, 9 * 6, 4},
    {&gui_win_controllers, 90, 105, 24 * 6, 4 * 6, 4}, {&gui_win_sound, 90, 105, 24 * 6, 5 * 6, 5},
    {&gui_win_keys, 29, 34, 168, 104, 6},             {&gui_win_rom_info, 10, 70, 33 * 6, 7 * 6, 7},
    {&gui_win_hw_status, 10, 70, 33 * 6, 9 * 6, 8},   {&gui_win_dma_status, 10, 70, 33 * 6, 9 * 6, 9},
    {&gui_win_voices, 8, 70, 48 * 6, 9 * 6, 10},      {&gui_win_bg_windows, 8, 70, 48 * 6, 9 * 6, 11},
    {&gui_win_message, 14, 100, gui_message_cells * 6, gui_message_rows * 6, 12},
};
}  // namespace

// Test seam: how many more windows may be made before the next one fails (negative: no limit).
int gui_window_budget = -1;

template <class W, class... A>
static W* gui_new_window(A... args) {
  if (gui_window_budget == 0) return nullptr;
  if (gui_window_budget > 0) gui_window_budget--;
  return new (std::nothrow) W(args...);
}

int gui_build_windows() {
  gui_root = gui_new_window<GuiWindow>(0, 0, gui_width, gui_height);
  bool failed = !gui_root;
  for (const gui_window_spec& s : gui_window_specs) {
    *s.window = gui_new_window<GuiFramedWindow>(s.x, s.y, s.w, s.h);
    failed |= !*s.window;
  }
  if (failed) return 1;
  gui_root->add_child(&gui_fills[0]);
  for (const gui_window_spec& s : gui_window_specs) (*s.window)->add_child(&gui_fills[s.fill]);
  if (gui_joypad_picture) gui_joypad_object = new (std::nothrow) GuiPicture(gui_win_keys, &gui_joypad_picture, 7, 12);
  return 0;
}

void gui_destroy_windows() {
  delete gui_joypad_object;
  gui_joypad_object = nullptr;
  delete gui_root;
  gui_root = nullptr;
  for (const gui_window_spec& s : gui_window_specs) {
    delete *s.window;
    *s.window = nullptr;
  }
  // The fills go back to being unattached for the next window set.
  for (GuiFill& f : gui_fills) f.next = nullptr, f.id = 0, f.parent = nullptr;
}

// ---- the directory listing ----

static int gui_dir_entry_compare(const void* a, const void* b) {
  auto* x = static_cast<const GuiDirEntry*>(a);
  auto* y = static_cast<const GuiDirEntry*>(b);
  if (x->directory != y->directory) return x->directory ? 1 : -1;
  return strcasecmp(x->name, y->name);
}

// Whether a name matches the pattern; "*.*" matches every name, as the file selector means it.
static bool gui_pattern_matches(const char* pattern, const char* name) {
  return std::strcmp(pattern, "*.*") == 0 || fnmatch(pattern, name, 0) == 0;
}

[[noreturn]] static void gui_directory_failure() {
  // Battery RAM is saved first: the game's progress outlives the failure.
  if (cart_loaded) sram_save(sram_path);
  plat_set_text_mode();
  std::printf("Fatal error: Failure allocating memory for directory\n");
  std::exit(1);
}

int gui_read_directory(const char* pattern, GuiDirEntry*& entries, int32_t& first_directory) {
  first_directory = 0;
  int n = 0, files = 0;
  auto store = [&](const char* name, int32_t size, uint8_t dir) {
    if (n >= gui_dir_capacity) {
      auto* grown = static_cast<GuiDirEntry*>(std::realloc(entries, sizeof(GuiDirEntry) * size_t(gui_dir_capacity + 128)));
      if (!grown) gui_directory_failure();
      entries = gui_dir_entries = grown;
      gui_dir_capacity += 128;
    }
    GuiDirEntry& e = entries[n++];
    e.size = size;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.directory = dir;
  };
  // ".." comes first even when the directory cannot be read, so the selector can always leave.
  store("..", 4096, 0x10);
  DIR* d = opendir(".");
  gui_dir_read_error = d ? 0 : errno;
  if (d) {
    while (dirent* ent = readdir(d)) {
      const char* name = ent->d_name;
      // Names starting with a dot are hidden files here; "." and ".." are never listed twice.
      if (name[0] == '.' || !gui_pattern_matches(pattern, name)) continue;
      if (std::strlen(name) >= sizeof entries[0].name) continue;
      struct stat st;
      if (stat(name, &st) != 0) continue;
      bool dir = S_ISDIR(st.st_mode);
      store(name, int32_t(std::min<off_t>(st.st_size, INT32_MAX)), dir ? 0x10 : 0);
      if (!dir) files++;
    }
    closedir(d);
  }
  std::qsort(entries + 1, size_t(n - 1), sizeof(GuiDirEntry), gui_dir_entry_compare);
  first_directory = files + 1;
  return n;
}
