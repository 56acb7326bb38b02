// Stand-ins until host input lands: no mouse report.
#include "frontend/input.h"

uint16_t input_mouse_report;
uint8_t input_mouse_buttons;
