// Presentation of the emulated picture.
#pragma once
#include <cstdint>

extern uint8_t video_palette_dirty;  // the display palette must be rebuilt from CGRAM
