// The main menu and the dialogs reached from it.
#include <allegro.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cart/cart.h"
#include "cart/path.h"
#include "core/emu.h"
#include "frontend/config.h"
#include "frontend/gui/gui.h"
#include "frontend/input.h"
#include "frontend/picture.h"
#include "frontend/startup.h"
#include "platform/platform.h"
#include "sound/apu.h"
#include "sound/dsp.h"

int32_t gui_main_menu_item;
static int32_t gui_configure_item, gui_controllers_item, gui_mode_item;
static std::string gui_file_dir;
static GuiFileView gui_file_view;
static std::string gui_selected_path;

int gui_read_key() {
  while (!keypressed()) input_wait();
  return readkey() >> 8;
}

static bool gui_is_enter(int k) { return k == KEY_ENTER || k == KEY_ENTER_PAD; }
static int gui_wrap(int item, int direction, int count) { return (item + direction + count) % count; }
// One pass of a list dialog: draw the stack, show it, read a key; Up and Down move the item with
// wrap-around. Returns the key for the dialog's own actions.
template <class Draw>
static int gui_list_key(int& item, int count, Draw draw) {
  draw();
  gui_compose();
  int k = gui_read_key();
  if (k == KEY_UP || k == KEY_DOWN) item = gui_wrap(item, k == KEY_UP ? -1 : 1, count);
  return k;
}

template <class T>
static void gui_toggle(T& option) {
  option = option ? 0 : 1;
}

// One item per text row, the current one as a bar, all padded to the window's width in cells.
template <class Text>
static void gui_draw_list(GuiWindow* w, int count, int current, Text text) {
  int cells = w->width / gui_font.advance;
  for (int i = 0; i < count; i++) {
    std::string t = text(i);
    if (i == current)
      w->draw_text_highlighted(gui_font, t.c_str(), 0, i * gui_font.line_height, cells);
    else
      w->draw_text_cells(gui_font, t.c_str(), 0, i * gui_font.line_height, cells);
  }
}

// ---- messages ----

std::vector<std::string> gui_message_lines(const std::vector<std::string>& paragraphs) {
  const size_t cells = gui_message_cells;
  std::vector<std::string> lines;
  for (const std::string& text : paragraphs) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = std::min(text.find(' ', at), text.size());
      std::string word = text.substr(at, end - at);
      at = end + 1;
      if (word.empty()) continue;
      if (!line.empty() && line.size() + 1 + word.size() > cells) {
        lines.push_back(line);
        line.clear();
      }
      while (word.size() > cells) {
        lines.push_back(word.substr(0, cells));
        word.erase(0, cells);
      }
      line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() > size_t(gui_message_rows)) lines.resize(size_t(gui_message_rows));
  return lines;
}

std::vector<std::string> gui_load_failure_lines(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  // Every refusal of the loaders gives a reason; this covers one that did not.
  std::string reason = cart_load_failure.empty() ? "The ROM image could not be loaded." : cart_load_failure;
  return gui_message_lines({"Failed to load cartridge ROM: " + name, reason});
}

std::string gui_folder_failure_text(const std::string& folder, int error, bool listing) {
  std::string what = "The folder " + folder;
  if (error == ENOENT || error == ENOTDIR) return what + " does not exist.";
  return what + (listing ? " cannot be read: " : " cannot be opened: ") + plat_error_words(error) + ".";
}

// The message over the dialogs that `draw_beneath` draws, until the next key (which it takes).
template <class Draw>
static void gui_show_message(Draw draw_beneath, const std::vector<std::string>& lines) {
  draw_beneath();
  gui_win_message->redraw();
  for (size_t i = 0; i < lines.size(); i++)
    gui_win_message->draw_text_cells(gui_font, lines[i].c_str(), 0, int(i) * gui_font.line_height, gui_message_cells);
  gui_compose();
  gui_read_key();
}

// ---- main menu ----

static const char* const gui_main_items[10] = {"Resume emulation", "Reset emulation", "Load ROM",         "Configure",
                                               "ROM information",  "HW status",       "(H)DMA status",    "Voice status",
                                               "BG window status", "Exit Zofnel :("};

static void gui_draw_main_stack() {
  gui_root->redraw();
  gui_win_menu->redraw();
  gui_draw_list(gui_win_menu, 10, gui_main_menu_item, [](int i) { return std::string(gui_main_items[i]); });
}

static int gui_resume() {
  if (screen) {
    acquire_screen();
    clear_bitmap(screen);
    release_screen();
  }
  if (video_back_buffer) clear_bitmap(video_back_buffer);
  gui_destroy_windows();
  return 0;
}

int gui_main_menu() {
  if (gui_build_windows()) {
    gui_destroy_windows();
    return 3;
  }
  gui_set_palettes();
  clear_keybuf();
  gui_main_menu_item = 0;
  static void (*const status_screens[5])() = {gui_rom_info, gui_hw_status, gui_dma_status, gui_voice_status,
                                               gui_bg_window_status};
  for (;;) {
    int& item = gui_main_menu_item;
    int k = gui_list_key(item, 10, gui_draw_main_stack);
    if (k == KEY_ESC && cart_loaded) {
      while (key[KEY_ESC]) input_wait();
      return gui_resume();
    }
    if (!gui_is_enter(k)) continue;
    bool needs_cart = item <= 1 || (item >= 4 && item <= 8);
    if (needs_cart && !cart_loaded) continue;
    switch (item) {
      case 0:
        return gui_resume();
      case 1:
        emu_reset();
        return gui_resume();
      case 2:
        if (const char* path = gui_file_selector()) {
          if (cart_load(path)) return gui_resume();
          // The loader printed the reason; the earlier game is gone, so Resume now does nothing.
          gui_show_message(gui_draw_main_stack, gui_load_failure_lines(path));
        }
        break;
      case 3:
        if (gui_configure_menu() == 0) {
          gui_destroy_windows();
          return 2;
        }
        break;
      case 9:
        gui_destroy_windows();
        return 1;
      default:
        status_screens[item - 4]();
    }
  }
}

// ---- file selector ----

void gui_file_move(GuiFileView& v, int k, int n, int d, int drives) {
  const int page = gui_file_rows, last = page - 1;
  auto last_row = [&] { return std::max(0, std::min(last, n - 1 - v.top)); };
  switch (k) {
    case KEY_UP:
      if (v.row > 0)
        v.row--;
      else if (v.top > 0)
        v.top--;
      break;
    case KEY_DOWN:
      if (v.row == last && v.top < n - page)
        v.top++;
      else if (v.row < last && v.top + v.row + 1 < n)
        v.row++;
      break;
    case KEY_PGUP:
      if (v.top == 0)
        v.row = 0;
      else
        v.top = std::max(0, v.top - page);
      break;
    case KEY_PGDN:
      if (v.top + page >= n)
        v.row = last_row();
      else
        v.top = v.top + 2 * page < n ? v.top + page : n - page;
      break;
    case KEY_HOME:
      v.top = v.row = 0;
      break;
    case KEY_END: {
      // In stages: the first directory on the bottom row, then the first drive, then the end.
      // Without drive entries the second stage is the end.
      int first_drive = n - drives;
      if (first_drive <= v.top + last || (drives == 0 && d <= v.top + last))
        v.top = std::max(0, n - page);
      else if (d <= v.top + last)
        v.top = std::max(0, first_drive - last);
      else
        v.top = std::max(0, d - last);
      v.row = last_row();
      break;
    }
  }
}

void gui_file_clamp(GuiFileView& v, int n) {
  v.top = std::max(0, std::min(v.top, n - gui_file_rows));
  v.row = std::max(0, std::min(v.row, std::min(gui_file_rows - 1, n - 1 - v.top)));
}

static std::string gui_current_dir() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  return ec ? std::string(".") : dir;
}

// Changes to a folder; the reason it cannot be entered, or "".
static std::string gui_enter_folder(const std::string& folder) {
  return chdir(folder.c_str()) == 0 ? std::string() : gui_folder_failure_text(folder, errno, false);
}

const char* gui_file_selector() {
  clear_keybuf();
  if (gui_file_dir.empty()) gui_file_dir = romdirectory[0] ? romdirectory : ".";
  // A folder that cannot be entered leaves the listing where the program is.
  std::string problem = gui_enter_folder(gui_file_dir);
  GuiFileView& v = gui_file_view;
  int32_t d = 0;
  int n = 0;
  // Lists the working folder; entries that cannot be read are a problem too, unless an earlier
  // one waits to be shown.
  auto relist = [&] {
    gui_file_dir = gui_current_dir();
    n = gui_read_directory("*.*", gui_dir_entries, d);
    if (gui_dir_read_error && problem.empty()) problem = gui_folder_failure_text(gui_file_dir, gui_dir_read_error, true);
    gui_file_clamp(v, n);
  };
  auto draw = [&] {
    gui_draw_main_stack();
    gui_win_files->redraw();
    int shown = std::min(gui_file_rows, n - v.top);
    gui_draw_list(gui_win_files, shown, v.row, [&](int row) {
      const GuiDirEntry& e = gui_dir_entries[v.top + row];
      return e.directory ? "[" + std::string(e.name) + "]" : std::string(e.name);
    });
  };
  relist();
  for (;;) {
    if (!problem.empty()) {
      std::printf("%s\n", problem.c_str());
      gui_show_message(draw, gui_message_lines({problem}));
      problem.clear();
    }
    draw();
    gui_compose();
    int k = gui_read_key();
    if (k == KEY_ESC) return nullptr;
    if (k != KEY_ENTER) {
      gui_file_move(v, k, n, d, 0);
      continue;
    }
    if (n == 0) continue;
    const GuiDirEntry& e = gui_dir_entries[v.top + v.row];
    if (e.directory) {
      // A folder that cannot be entered: stay, and list this one again.
      problem = gui_enter_folder(e.name);
      if (problem.empty()) v = {0, 0};
      relist();
      continue;
    }
    gui_selected_path = gui_file_dir + "/" + e.name;
    if (gui_selected_path.size() > rom_path_limit) {
      problem = rom_path_too_long_text();
      continue;
    }
    return gui_selected_path.c_str();
  }
}

// ---- configure menu ----

int gui_frameskip_up(int v) {
  if (v < 10) return v + 1;
  if (v < 20) return v + 5;
  if (v < 30) return v + 10;
  if (v < 60) return v + 30;
  return v;
}

int gui_frameskip_down(int v) {
  if (v > 30) return v - 30;
  if (v > 20) return v - 10;
  if (v > 10) return v - 5;
  if (v > 0) return v - 1;
  return v;
}

void gui_configure_adjust(int item, int direction) {
  auto stretch = [direction](int8_t& s) { s = int8_t(std::clamp(s + direction, 0, 16)); };
  auto step = [direction](int v) { return direction > 0 ? gui_frameskip_up(v) : gui_frameskip_down(v); };
  switch (item) {
    case 4:
      stretch(stretch_x);
      break;
    case 5:
      stretch(stretch_y);
      break;
    case 6:
      minframeskip = step(minframeskip);
      if (minframeskip > maxframeskip) maxframeskip = minframeskip;
      break;
    case 7:
      maxframeskip = std::max(1, step(maxframeskip));
      if (maxframeskip < minframeskip) minframeskip = maxframeskip;
      break;
  }
}

std::string gui_configure_text(int item) {
  char text[32];
  auto stretch_text = [&text](char axis, int s) {
    if (s == 0)
      std::snprintf(text, sizeof text, "%c stretch: off", axis);
    else if (s == 1)
      std::snprintf(text, sizeof text, "%c stretch: full", axis);
    else
      std::snprintf(text, sizeof text, "%c stretch: %d", axis, s);
  };
  switch (item) {
    case 0:
      return video_mode_table[std::min<int>(screenmode, 5)].name;
    case 1:
      return "Configure controllers";
    case 2:
      return "Configure sound";
    case 3:
      return emulatespc ? "Emulate SPC" : "Skip SPC";
    case 4:
      stretch_text('H', stretch_x);
      return text;
    case 5:
      stretch_text('V', stretch_y);
      return text;
    case 6:
      std::snprintf(text, sizeof text, "Min Frameskip: %-2d", minframeskip);
      return text;
    case 7:
      std::snprintf(text, sizeof text, "Max Frameskip: %-2d", maxframeskip);
      return text;
    default:
      return video_show_fps ? "FPS counter: on" : "FPS counter: off";
  }
}

static void gui_draw_configure_stack() {
  gui_draw_main_stack();
  gui_win_configure->redraw();
  gui_draw_list(gui_win_configure, 9, gui_configure_item, gui_configure_text);
}

int gui_configure_menu() {
  clear_keybuf();
  gui_configure_item = 0;
  for (;;) {
    int& item = gui_configure_item;
    int k = gui_list_key(item, 9, gui_draw_configure_stack);
    if (k == KEY_ESC) return -1;
    if (k == KEY_RIGHT || k == KEY_LEFT) gui_configure_adjust(item, k == KEY_RIGHT ? 1 : -1);
    if (!gui_is_enter(k)) continue;
    switch (item) {
      case 0: {
        int mode = gui_screen_mode_menu();
        if (mode < 0) break;
        if (!gui_set_video_mode(unsigned(mode))) return 0;
        // The file keeps the user's choice even when a fallback is in force.
        cfg_screenmode_choice = uint8_t(mode);
        gui_set_palettes();
        break;
      }
      case 1:
        gui_controllers_menu();
        break;
      case 2:
        gui_sound_menu();
        break;
      case 3:
        gui_toggle(emulatespc);
        break;
      case 8:
        gui_toggle(video_show_fps);
        break;
    }
  }
}

int gui_screen_mode_menu() {
  clear_keybuf();
  gui_mode_item = std::min<int>(screenmode, 5);
  for (;;) {
    int k = gui_list_key(gui_mode_item, 6, [] {
      gui_draw_configure_stack();
      gui_win_modes->redraw();
      gui_draw_list(gui_win_modes, 6, gui_mode_item, [](int i) { return std::string(video_mode_table[i].name); });
    });
    if (k == KEY_ESC) return -1;
    if (gui_is_enter(k)) return gui_mode_item;
  }
}

// ---- sound ----

std::string gui_sound_text(int item) {
  static const char* const output[3] = {"Sound Disabled", "Sound Enabled (mono)", "Sound Enabled (stereo)"};
  char text[32];
  switch (item) {
    case 0:
      return output[std::clamp(outputsound, 0, 2)];
    case 1:
      std::snprintf(text, sizeof text, "Sample size: %2d-bit", int(sound_bits));
      return text;
    case 2:
      return enable_echo ? "Echo/FIR filter: on" : "Echo/FIR filter: off";
    case 3:
      return enable_gauss ? "Gaussian filter: on" : "Gaussian filter: off";
    default:
      return dsp_envx_reading ? "ENVX reading: on" : "ENVX reading: off";
  }
}

void gui_sound_enter(int item) {
  switch (item) {
    case 0: {
      // Off, mono, stereo, off. The file keeps what the user asked for; a start that fails
      // shows sound disabled. When nothing shown changed (no sound device: off stays off), the
      // user changed nothing, and the choice stays as it was.
      int shown = outputsound;
      int wanted = outputsound == 0 ? 1 : outputsound == 1 ? 2 : 0;
      if (outputsound) snd_stop();
      if (wanted) snd_start(wanted - 1);
      if (outputsound != shown) cfg_outputsound_choice = wanted;
      break;
    }
    case 1:
      sound_bits = sound_bits == 16 ? 8 : 16;
      if (outputsound) {
        int stereo = outputsound == 2;
        snd_stop();
        snd_start(stereo);
      }
      break;
    case 2:
      gui_toggle(enable_echo);
      break;
    case 3:
      gui_toggle(enable_gauss);
      break;
    case 4:
      gui_toggle(dsp_envx_reading);
      break;
  }
}

int gui_sound_menu() {
  clear_keybuf();
  int item = 0;
  for (;;) {
    int k = gui_list_key(item, 5, [&item] {
      gui_draw_configure_stack();
      gui_win_sound->redraw();
      gui_draw_list(gui_win_sound, 5, item, gui_sound_text);
    });
    if (k == KEY_ESC) return -1;
    if (gui_is_enter(k)) gui_sound_enter(item);
  }
}

// ---- controllers ----

void gui_controllers_check_types() {
  for (uint8_t* type : {&controller_1_type, &controller_2_type}) *type = *type == 1 && input_mouse_present ? 1 : 0;
}

void gui_controllers_toggle(int port) {
  uint8_t& type = port ? controller_2_type : controller_1_type;
  type = type == 0 && input_mouse_present ? 1 : 0;
}

static std::string gui_controllers_text(int item) {
  char text[48];
  if (item < 2)
    std::snprintf(text, sizeof text, "%s on player %d", (item ? controller_2_type : controller_1_type) == 1 ? "Mouse" : "Joypad",
                  item + 1);
  else
    std::snprintf(text, sizeof text, "Define keys for player %d", item - 1);
  return text;
}

static void gui_draw_controllers_stack() {
  gui_draw_configure_stack();
  gui_win_controllers->redraw();
  gui_draw_list(gui_win_controllers, 4, gui_controllers_item, gui_controllers_text);
}

int gui_controllers_menu() {
  clear_keybuf();
  gui_controllers_check_types();
  gui_controllers_item = 0;
  for (;;) {
    int& item = gui_controllers_item;
    int k = gui_list_key(item, 4, gui_draw_controllers_stack);
    if (k == KEY_ESC) return -1;
    if (!gui_is_enter(k)) continue;
    if (item < 2)
      gui_controllers_toggle(item);
    else
      gui_define_keys(item == 2 ? snes_pad_1_keys : snes_pad_2_keys);
  }
}

// ---- key definition ----

static const char* const gui_key_prompts[12] = {
    "Press key for UP", "Press key for DOWN", "Press key for LEFT", "Press key for RIGHT",
    "Press key for A",  "Press key for B",    "Press key for X",    "Press key for Y",
    "Press key for L",  "Press key for R",    "Press key for SELECT", "Press key for START"};

// Where each control's name sits on the controller picture, in pad order.
static const int gui_key_places[12][2] = {{38, 31},  {38, 65},  {24, 44},  {55, 52}, {151, 46}, {130, 69},
                                          {127, 25}, {104, 49}, {40, 1},   {127, 1}, {68, 40},  {91, 73}};

static void gui_draw_key_list(const int32_t codes[12]) {
  gui_draw_controllers_stack();
  gui_win_keys->redraw();
  for (int i = 0; i < 12; i++) {
    char name[32];
    input_control_name(codes[i], name, sizeof name);
    gui_win_keys->draw_text_centred(gui_font, name, gui_key_places[i][0], gui_key_places[i][1], 15, 8);
  }
}

int gui_define_keys_with(int32_t codes[12], int (*capture)(const char*, int32_t*, int)) {
  for (int i = 0; i < 12; i++)
    if (capture(gui_key_prompts[i], codes, i) == 0) return i;
  return 12;
}

void gui_define_keys(int32_t codes[12]) {
  clear_keybuf();
  if (gui_define_keys_with(codes, gui_capture_control) < 12) return;
  gui_draw_key_list(codes);
  gui_win_keys->draw_text_centred(gui_font, "Press ESC to exit", 84, 96, 15, 8);
  gui_compose();
  while (gui_read_key() != KEY_ESC) {
  }
}

static void (*gui_saved_callback)(int);
static std::atomic<int> gui_captured_scancode;
static std::atomic<uint8_t> gui_capture_ready;

void gui_key_capture_callback(int scancode) {
  if (!(scancode & 0x80)) {
    gui_captured_scancode = scancode;
    gui_capture_ready = 0xFF;
  }
  if (gui_saved_callback) gui_saved_callback(scancode);
}

int gui_capture_control(const char* prompt, int32_t codes[12], int index) {
  static bool locked;
  if (!locked) {
    plat_lock_code(reinterpret_cast<const void*>(gui_key_capture_callback), 64);
    plat_lock_data(&gui_saved_callback, sizeof gui_saved_callback);
    plat_lock_data(&gui_captured_scancode, sizeof gui_captured_scancode);
    plat_lock_data(&gui_capture_ready, sizeof gui_capture_ready);
    locked = true;
  }
  gui_saved_callback = keyboard_lowlevel_callback;
  keyboard_lowlevel_callback = gui_key_capture_callback;
  gui_draw_key_list(codes);
  gui_win_keys->draw_text_centred(gui_font, prompt, 84, 96, 15, 8);
  gui_compose();
  int32_t code = 0;
  while (code == 0) {
    if (gui_capture_ready.exchange(0)) {
      code = gui_captured_scancode;
    } else {
      code = input_scan_joysticks();
      if (code == 0) input_wait();
    }
  }
  if (keypressed()) readkey();
  keyboard_lowlevel_callback = gui_saved_callback;
  if (code == KEY_ESC) return 0;
  codes[index] = code;
  return -1;
}
