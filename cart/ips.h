// IPS patches: applied after each load from the ROM's ZIP archive, from beside the ROM or from
// the save directory, whichever is found first.
#pragma once
#include <cstdint>
#include <string>

extern std::string ips_patch_path;  // the patch file to apply; empty for a ZIP member
extern uint8_t ips_applied;         // the last attempt got past opening its source

void ips_auto_patch(const char* path);
// Applies the file at ips_patch_path.
void ips_apply();
void ips_apply_from_zip(const char* archive_path);
// Stores one byte at an image offset, growing the ROM (and its map) past the end. 1 stored, 0 refused.
uint8_t rom_patch_byte(int32_t offset, uint8_t value);
