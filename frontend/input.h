// Host input as SNES controllers, and the hot keys.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Number of mouse buttons found at start-up, 0 without a mouse.
extern uint8_t input_mouse_present;

// Control codes: 0..126 a keyboard scancode, -4096..-1 a joystick control of joysticks 0-3. Any
// other number (a settings file may hold one) names no control and is never pressed.
constexpr int32_t input_key_code_max = 126;
constexpr int32_t input_joy_code_min = -4096;

// One byte per scancode 0-127; non-zero once the key was released since its hot key last fired.
extern std::atomic<uint8_t> input_key_latch[128];

// The keyboard's low-level callback: a release (bit 7 of the scancode) re-arms the key's latch.
void input_key_callback(int scancode);
// Installs the key-release latch behind the hot keys (once).
void input_install_key_callback();
// Checked at every V-blank start; non-zero leaves the run for the menu.
int input_hotkeys();
// Fills the auto-read joypad data three lines into V-blank.
void input_update_controllers();
bool input_fast_forward_held();

// One pad's two low auto-read bytes from its twelve control codes (Up, Down, Left, Right, A, B,
// X, Y, L, R, Select, Start).
uint16_t input_build_pad(const int32_t codes[12]);
// Whether the key or joystick control a code names is held; absent controls read as released.
bool input_control_pressed(int32_t code);

// Control codes of joystick controls: joystick j (0-3), stick s (0-31), axis a (0-3), direction
// d (0 negative, 1 positive); or button b (0-255).
constexpr int32_t input_axis_code(int j, int s, int a, int d) {
  return -1024 * (j + 1) + 256 * (s / 16) + 8 * (s % 16) + 2 * a + d;
}
constexpr int32_t input_button_code(int j, int b) { return -1024 * (j + 1) + 512 + 256 * (b / 128) + b % 128; }

// The display name of a control code, cut to `size` characters (room for 32 is plenty).
void input_control_name(int32_t code, char* out, size_t size);
// The first joystick control pressed since the previous scan, as a control code; 0 for none.
int32_t input_scan_joysticks();

// SNES mouse: motion report and buttons (bit 6 left, bit 7 right).
extern uint16_t input_mouse_report;
extern uint8_t input_mouse_buttons;
// The report for a movement of dx, dy mickeys: halved magnitudes masked to 7 bits, signs in bits
// 7 and 15.
uint16_t input_mouse_motion(int dx, int dy);

// One pass of every wait for a key (the F9/F10 pauses, the menus): rests a millisecond and
// polls the keyboard where the driver needs it. Tests replace it to script the keys.
extern void (*input_wait)();
void input_poll_keyboard();
