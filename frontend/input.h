// Host input as SNES controllers, and the hot keys.
#pragma once
#include <cstdint>

// Checked at every V-blank start; non-zero leaves the run for the menu.
int input_hotkeys();
// Fills the auto-read joypad data three lines into V-blank.
void input_update_controllers();
bool input_fast_forward_held();

// SNES mouse: motion report and buttons (bit 6 left, bit 7 right).
extern uint16_t input_mouse_report;
extern uint8_t input_mouse_buttons;
