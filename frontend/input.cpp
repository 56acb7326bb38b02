// Keyboard, joysticks and mouse as the SNES controllers, and the hot keys checked once a frame.
#include "frontend/input.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>  // the library's key names, used without a keyboard driver

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/io_regs.h"
#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/picture.h"
#include "platform/platform.h"
#include "sound/dsp.h"
#include "video/ppu.h"
#include "video/window.h"

uint8_t input_mouse_present;
std::atomic<uint8_t> input_key_latch[128];
uint16_t input_mouse_report;
uint8_t input_mouse_buttons;

void input_poll_keyboard() {
  if (keyboard_driver && keyboard_needs_poll()) poll_keyboard();
}

static void input_rest() {
  rest(1);
  input_poll_keyboard();
}
void (*input_wait)() = input_rest;

// ---- the latch ----

void input_key_callback(int scancode) {
  input_key_latch[scancode & 0x7F].fetch_or(uint8_t(scancode & 0x80), std::memory_order_relaxed);
}

void input_install_key_callback() {
  static bool installed;
  if (installed) return;
  installed = true;
  plat_lock_code(reinterpret_cast<const void*>(input_key_callback), 64);  // the callback is a few instructions
  plat_lock_data(input_key_latch, sizeof input_key_latch);
  for (auto& l : input_key_latch) l = 0xFF;
  keyboard_lowlevel_callback = input_key_callback;
}

// A latched hot key: fires when down and released since it last fired.
static bool input_key_fires(int k) {
  if (!key[k] || !input_key_latch[k].load(std::memory_order_relaxed)) return false;
  input_key_latch[k].store(0, std::memory_order_relaxed);
  return true;
}

// ---- hot keys ----

static void input_reset_view() {
  if (render_opt_disabled) ppu_toggle_opt();
  render_screen_select = 0;
  ppu_layer_enable = 0xFF;
  dsp_voice_enable_mask = 0xFF;
}

static void input_next_screen_select() { render_screen_select = render_screen_select == 0 ? 1 : render_screen_select == 1 ? 2 : 0; }

struct input_hotkey {
  int key;
  uint8_t* target;  // toggled by `bits`, or null for `action`
  uint8_t bits;
  void (*action)();
};

// In the order they are examined; every firing key acts in the same call.
static const input_hotkey input_hotkey_table[] = {
    {KEY_F1, &dsp_voice_enable_mask, 0x01, nullptr}, {KEY_F2, &dsp_voice_enable_mask, 0x02, nullptr},
    {KEY_F3, &dsp_voice_enable_mask, 0x04, nullptr}, {KEY_F4, &dsp_voice_enable_mask, 0x08, nullptr},
    {KEY_F5, &dsp_voice_enable_mask, 0x10, nullptr}, {KEY_F6, &dsp_voice_enable_mask, 0x20, nullptr},
    {KEY_F7, &dsp_voice_enable_mask, 0x40, nullptr}, {KEY_F8, &dsp_voice_enable_mask, 0x80, nullptr},
    {KEY_F11, &video_show_fps, 0xFF, nullptr},       {KEY_F12, &video_show_debug_counter, 0xFF, nullptr},
    {KEY_1, &ppu_layer_enable, 0x01, nullptr},       {KEY_2, &ppu_layer_enable, 0x02, nullptr},
    {KEY_3, &ppu_layer_enable, 0x04, nullptr},       {KEY_4, &ppu_layer_enable, 0x08, nullptr},
    {KEY_5, &ppu_layer_enable, 0x10, nullptr},       {KEY_7, nullptr, 0, ppu_toggle_opt},
    {KEY_6, nullptr, 0, input_reset_view},           {KEY_8, nullptr, 0, input_next_screen_select},
};

int input_hotkeys() {
  input_poll_keyboard();
  for (const input_hotkey& h : input_hotkey_table) {
    if (!input_key_fires(h.key)) continue;
    if (h.target)
      *h.target ^= h.bits;
    else
      h.action();
  }
  ppu_update_layer_masks();
  if (input_key_fires(KEY_0)) video_screenshot();
  if (input_key_fires(KEY_ESC)) return 1;
  // The pauses are not latched: they act whenever their key is down.
  while (key[KEY_F9]) input_wait();
  if (key[KEY_F10]) {
    while (key[KEY_F10]) input_wait();
    while (!key[KEY_F10] && !key[KEY_F11]) input_wait();
    // An F10 that ends the pause is still down at the next V-blank and would pause again.
    while (key[KEY_F10]) input_wait();
    timer_frame_ticks = 0;
  }
  return 0;
}

bool input_fast_forward_held() {
  input_poll_keyboard();
  return key[KEY_TILDE] != 0;
}

// ---- controllers ----

namespace {
struct joy_control {
  int j, local;
};
joy_control input_decode_joy(int32_t code) {
  int j = -((code + 1) / 1024);
  return {j, code + 1024 * (j + 1)};
}
}  // namespace

bool input_control_pressed(int32_t code) {
  if (code > input_key_code_max || code < input_joy_code_min) return false;
  if (code >= 0) return key[code];
  joy_control c = input_decode_joy(code);
  if (c.j >= num_joysticks) return false;
  const JOYSTICK_INFO& joystick = joy[c.j];
  if (c.local < 512) {
    int s = 16 * (c.local / 256) + (c.local % 128) / 8, a = (c.local / 2) % 4, d = c.local % 2;
    if (s >= joystick.num_sticks || s >= MAX_JOYSTICK_STICKS) return false;
    const JOYSTICK_STICK_INFO& stick = joystick.stick[s];
    if ((stick.flags & JOYFLAG_CALIB_DIGITAL) || a >= stick.num_axis || a >= MAX_JOYSTICK_AXIS) return false;
    return (d ? stick.axis[a].d2 : stick.axis[a].d1) != 0;
  }
  int b = 128 * ((c.local - 512) / 256) + c.local % 128;
  if (b >= joystick.num_buttons || b >= MAX_JOYSTICK_BUTTONS) return false;
  return joystick.button[b].b != 0;
}

uint16_t input_build_pad(const int32_t codes[12]) {
  enum { up, down, left, right };
  static const uint16_t button_bits[8] = {0x0080, 0x8000, 0x0040, 0x4000, 0x0020, 0x0010, 0x2000, 0x1000};
  uint16_t pad = 0;
  for (int i = 0; i < 8; i++)
    if (input_control_pressed(codes[4 + i])) pad |= button_bits[i];
  bool u = input_control_pressed(codes[up]), d = input_control_pressed(codes[down]);
  bool l = input_control_pressed(codes[left]), r = input_control_pressed(codes[right]);
  if (u != d) pad |= u ? 0x0800 : 0x0400;
  if (l != r) pad |= l ? 0x0200 : 0x0100;
  return pad;
}

uint16_t input_mouse_motion(int dx, int dy) {
  auto field = [](int v) { return unsigned(std::abs(v) >> 1) & 0x7F; };
  return uint16_t((dx < 0 ? 0x80 : 0) | field(dx) | (dy < 0 ? 0x8000 : 0) | field(dy) << 8);
}

static void input_store_pad(int port, const int32_t codes[12]) {
  io_joy_data[port] = (io_joy_data[port] & 0xFFFF0000u) | input_build_pad(codes);
}

void input_update_controllers() {
  input_poll_keyboard();
  poll_joystick();
  if (controller_1_type == 1 || controller_2_type == 1) {
    int dx = 0, dy = 0;
    if (mouse_driver) get_mouse_mickeys(&dx, &dy);
    input_mouse_buttons = uint8_t(mouse_b << 6);
    input_mouse_report = input_mouse_motion(dx, dy);
  }
  if (NMITIMEN & 1) io_joy_shift[0] = io_joy_shift[1] = 0;
  if (controller_1_type != 1) input_store_pad(0, snes_pad_1_keys);
  if (controller_2_type != 1) input_store_pad(1, snes_pad_2_keys);
}

// ---- names ----

namespace {
struct key_name {
  int key;
  const char* name;
};
const key_name input_key_names[] = {
    {KEY_0_PAD, "Num0"},   {KEY_1_PAD, "Num1"},    {KEY_2_PAD, "Num2"},      {KEY_3_PAD, "Num3"},
    {KEY_4_PAD, "Num4"},   {KEY_5_PAD, "Num5"},    {KEY_6_PAD, "Num6"},      {KEY_7_PAD, "Num7"},
    {KEY_8_PAD, "Num8"},   {KEY_9_PAD, "Num9"},    {KEY_F1, "F1"},           {KEY_F2, "F2"},
    {KEY_F3, "F3"},        {KEY_F4, "F4"},         {KEY_F5, "F5"},           {KEY_F6, "F6"},
    {KEY_F7, "F7"},        {KEY_F8, "F8"},         {KEY_F9, "F9"},           {KEY_F10, "F10"},
    {KEY_F11, "F11"},      {KEY_F12, "F12"},       {KEY_BACKSPACE, "Bksp"},  {KEY_TAB, "Tab"},
    {KEY_ENTER, "Ent"},    {KEY_SPACE, "Spc"},     {KEY_INSERT, "Ins"},      {KEY_DEL, "Del"},
    {KEY_HOME, "Home"},    {KEY_END, "End"},       {KEY_PGUP, "PgUp"},       {KEY_PGDN, "PgDn"},
    {KEY_LEFT, "Left"},    {KEY_RIGHT, "Rght"},    {KEY_UP, "Up"},           {KEY_DOWN, "Down"},
    {KEY_SLASH_PAD, "Num/"}, {KEY_ASTERISK, "Num*"}, {KEY_MINUS_PAD, "Num-"}, {KEY_PLUS_PAD, "Num+"},
    {KEY_DEL_PAD, "Num."}, {KEY_ENTER_PAD, "GEnt"}, {KEY_LSHIFT, "LShf"},    {KEY_RSHIFT, "RShf"},
    {KEY_LCONTROL, "LCtl"}, {KEY_RCONTROL, "RCtl"}, {KEY_ALT, "LAlt"},       {KEY_ALTGR, "RAlt"},
    {KEY_LWIN, "LWin"},    {KEY_RWIN, "RWin"},     {KEY_MENU, "Menu"},       {KEY_CAPSLOCK, "Caps"},
};
}  // namespace

// The library's name of a scancode; without a keyboard driver (tests, tools) its own table's.
static const char* input_library_key_name(int scancode) {
  return keyboard_driver ? scancode_to_name(scancode) : _keyboard_common_names[scancode];
}

void input_control_name(int32_t code, char* out, size_t size) {
  if (!size) return;
  // A code that names no control shows the library's name for no key.
  if (code > input_key_code_max || code < input_joy_code_min) code = 0;
  if (code < 0) {
    joy_control c = input_decode_joy(code);
    if (c.local < 512)
      std::snprintf(out, size, "J%dS%dA%d%c", c.j + 1, 16 * (c.local / 256) + (c.local % 128) / 8 + 1,
                    (c.local / 2) % 4 + 1, c.local % 2 ? '+' : '-');
    else
      std::snprintf(out, size, "J%dB%d", c.j + 1, 128 * ((c.local - 512) / 256) + c.local % 128 + 1);
    return;
  }
  for (const key_name& k : input_key_names)
    if (k.key == code) {
      std::snprintf(out, size, "%s", k.name);
      return;
    }
  // Keys that type no visible character (and, on some keyboard drivers, the brackets of the
  // default Select and Start) go by the library's name.
  int ch = keyboard_driver ? scancode_to_ascii(code) : 0;
  if (ch > ' ' && ch < 0x7F)
    std::snprintf(out, size, "%c", std::toupper(ch));
  else
    std::snprintf(out, size, "%s", input_library_key_name(code));
}

// ---- joystick scan ----

static uint8_t input_seen_axes[4][32][4][2];
static uint8_t input_seen_buttons[4][256];

int32_t input_scan_joysticks() {
  poll_joystick();
  int32_t found = 0;
  auto edge = [&found](uint8_t& seen, bool now, int32_t code) {
    if (!found && !seen && now) found = code;
    seen = now;
  };
  for (int j = 0; j < num_joysticks && j < 4; j++) {
    const JOYSTICK_INFO& joystick = joy[j];
    for (int s = 0; s < joystick.num_sticks && s < MAX_JOYSTICK_STICKS; s++)
      for (int a = 0; a < joystick.stick[s].num_axis && a < MAX_JOYSTICK_AXIS; a++) {
        const JOYSTICK_AXIS_INFO& axis = joystick.stick[s].axis[a];
        edge(input_seen_axes[j][s][a][0], axis.d1, input_axis_code(j, s, a, 0));
        edge(input_seen_axes[j][s][a][1], axis.d2, input_axis_code(j, s, a, 1));
      }
    for (int b = 0; b < joystick.num_buttons && b < MAX_JOYSTICK_BUTTONS; b++)
      edge(input_seen_buttons[j][b], joystick.button[b].b, input_button_code(j, b));
  }
  return found;
}
