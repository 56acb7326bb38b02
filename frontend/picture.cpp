#include "frontend/picture.h"

uint8_t video_palette_dirty;
void video_present_frame() {}
