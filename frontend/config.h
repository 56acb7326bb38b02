// The settings, one global per key of zofnel.cfg.
#pragma once
#include <cstdint>

extern int minframeskip;
extern int maxframeskip;
extern int emulatespc;
extern int outputsound;
