// The settings, one global per key of zofnel.cfg.
#pragma once
#include <cstdint>

extern int minframeskip;
extern int maxframeskip;
extern int emulatespc;
extern int outputsound;
extern int controller_1_type;  // 0 joypad, 1 mouse
extern int controller_2_type;
