// The least host input until the controller and hot-key handling lands: ESC leaves the run.
#include "frontend/input.h"

#include <allegro.h>

uint8_t input_mouse_present;

void input_install_key_callback() {}

int input_hotkeys() {
  if (!keyboard_driver) return 0;
  if (keyboard_needs_poll()) poll_keyboard();
  return key[KEY_ESC] ? 1 : 0;
}

void input_update_controllers() {}
bool input_fast_forward_held() { return false; }
