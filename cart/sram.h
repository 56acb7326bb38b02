// Battery-backed RAM as the bus sees it, and its save file.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t* sram_image;
extern uint32_t sram_size;
extern uint32_t sram_mask;

// Set when the save file of the loaded cartridge exists but could not be read: saving would
// destroy it, so it is then never written.
extern bool sram_file_protected;

// The file name for a ROM path with the given extension: in the save directory when one is set,
// else beside the ROM. 0 success, 1 failure (no file name, or an over-long path).
int sram_build_path(std::string& out, const std::string& rom, const std::string& extension);
// Writes the battery RAM of the loaded cartridge (name built into out). -1 written, 0 not.
int sram_save(std::string& out);
// Reads it after a load and rebuilds the small sizes' mirrors. -1 read, 0 not.
int sram_load(std::string& out);
