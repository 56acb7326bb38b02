// Stand-ins until the settings file and host input land: joypads on both ports, no mouse.
#include "frontend/config.h"
#include "frontend/input.h"

int controller_1_type = 0;
int controller_2_type = 0;
uint16_t input_mouse_report;
uint8_t input_mouse_buttons;
