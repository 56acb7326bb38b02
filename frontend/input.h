// Host input as SNES controllers, and the hot keys.
#pragma once
#include <cstdint>

// Checked at every V-blank start; non-zero leaves the run for the menu.
int input_hotkeys();
// Fills the auto-read joypad data three lines into V-blank.
void input_update_controllers();
bool input_fast_forward_held();
