// The least host input until the controller and hot-key handling lands: ESC leaves the run,
// the tilde key fast-forwards.
#include "frontend/input.h"

#include <allegro.h>

uint8_t input_mouse_present;

void input_install_key_callback() {}

static void input_poll() {
  if (keyboard_driver && keyboard_needs_poll()) poll_keyboard();
}

int input_hotkeys() {
  input_poll();
  return key[KEY_ESC] ? 1 : 0;
}

void input_update_controllers() {}
bool input_fast_forward_held() {
  input_poll();
  return key[KEY_TILDE] != 0;
}
