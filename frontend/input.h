// Host input as SNES controllers, and the hot keys.
#pragma once
#include <cstdint>

// Number of mouse buttons found at start-up, 0 without a mouse.
extern uint8_t input_mouse_present;

// Control codes: 0..126 a keyboard scancode, negative a joystick control of joysticks 0-3.
constexpr int32_t input_key_code_max = 126;
constexpr int32_t input_joy_code_min = -4096;

// Installs the key-release latch behind the hot keys (once).
void input_install_key_callback();
// Checked at every V-blank start; non-zero leaves the run for the menu.
int input_hotkeys();
// Fills the auto-read joypad data three lines into V-blank.
void input_update_controllers();
bool input_fast_forward_held();

// SNES mouse: motion report and buttons (bit 6 left, bit 7 right).
extern uint16_t input_mouse_report;
extern uint8_t input_mouse_buttons;
