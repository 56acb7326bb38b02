// The least menu until the GUI lands: nothing to set up, and the menu always chooses "exit".
#include "frontend/gui/gui.h"

const char* gui_init() { return nullptr; }
int gui_main_menu() { return 1; }
