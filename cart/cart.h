// The cartridge as the rest of the program sees it: loading by name, what was loaded, where its
// battery RAM is saved, and the load switches of the command line.
#pragma once
#include <cstdint>

extern uint8_t cart_loaded;
extern char rom_path[260];
extern char sram_path[260];
// -1 automatic, else the forced value.
extern int cart_force_video, cart_force_map, cart_force_interleave, cart_force_header;

// Loads, maps and resets into the image; 0 on failure, non-zero on success.
int cart_load_by_name(const char* name);
// Writes the battery RAM to the file (nothing when the cartridge has none).
void sram_save(const char* path);
// Access times of the system banks (at reset and on MEMSEL writes).
void mmap_build_speed_map();
