// The settings, one global per key of zofnel.cfg.
#pragma once
#include <cstdint>

extern int minframeskip;
extern int maxframeskip;
extern int emulatespc;
extern int outputsound;

// Paths of the cartridge files.
extern char saveextension[256];  // battery RAM file extension, "SRM" by default
extern char savedirectory[260];  // folder for battery RAM files and patches; empty: beside the ROM
extern char romdirectory[260];   // fallback folder for bare ROM names
