#include "video/window.h"

uint8_t win_dirty;
uint8_t ppu_layers_dirty;
uint8_t ppu_layer_enable;
uint8_t render_screen_select;
