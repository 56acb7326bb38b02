// Stand-ins until host input lands.
#include "frontend/input.h"

int input_hotkeys() { return 0; }
void input_update_controllers() {}
bool input_fast_forward_held() { return false; }
