// Presentation of the emulated picture.
#pragma once
#include <cstdint>

extern uint8_t video_palette_dirty;  // the display palette must be rebuilt from CGRAM

// Shows the finished picture (called at V-blank start of a drawn frame).
void video_present_frame();
