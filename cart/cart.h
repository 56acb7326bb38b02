// The loaded cartridge: its header copies and layout decision, the load switches, the texts of
// the ROM information screen, and the loaders that turn a file name into a running cartridge.
#pragma once
#include <cstdint>
#include <string>

#include "cart/vfile.h"

// The 32-byte header block at image offset 0x7FC0 or 0xFFC0 (after any copier header).
struct cart_header {
  char title[21];
  uint8_t map_mode;  // low nibble 1 in the 0x7FC0 copy: interleaved HiROM
  uint8_t rom_type;
  uint8_t rom_size;   // 2^(n - 7) Mbit
  uint8_t sram_size;  // 1024 * 2^n bytes
  uint8_t country;
  uint8_t unused[2];
  uint8_t complement[2];  // little-endian
  uint8_t checksum[2];

  uint16_t complement_value() const { return uint16_t(complement[0] | complement[1] << 8); }
  uint16_t checksum_value() const { return uint16_t(checksum[0] | checksum[1] << 8); }
  bool valid() const { return (checksum_value() ^ complement_value()) == 0xFFFF; }
};
static_assert(sizeof(cart_header) == 32);

extern cart_header cart_header_lorom;  // from offset 0x7FC0
extern cart_header cart_header_hirom;  // from offset 0xFFC0

extern uint8_t cart_loaded;
extern int32_t cart_map_flags;          // bit 0 HiROM, bit 1 interleaved; -1 while deciding
extern int32_t cart_has_copier_header;  // the last image or part read had a 512-byte header
extern int32_t rom_header_bytes;        // 512 or 0

extern char cart_title[22];
extern char cart_text_title[50];
extern char cart_text_rom_type[50];
extern char cart_text_rom_size[50];
extern char cart_text_sram_size[50];
extern char cart_text_country[50];
extern char cart_text_map[100];
extern std::string cart_display_path;
extern std::string rom_path;
extern std::string sram_path;

// Load switches from the command line: -1 automatic, else the forced value.
extern int cart_force_header;      // 0 no copier header, 1 copier header
extern int cart_force_map;         // 0 LoROM, 1 HiROM
extern int cart_force_interleave;  // 0 not interleaved, 1 interleaved
extern int cart_force_video;       // 0 NTSC, 1 PAL

extern const char* const cart_type_names[21];
extern const char* const cart_country_names[14];

// 0 failure, -1 success.
int cart_load_by_name(const char* name);
int cart_load(const char* path);
// One image file or archive, without split handling or the after-load steps. 1 success, 0 failure.
uint8_t cart_load_image(const char* path);
// Split image given its ".1" part. 1 success, 0 failure.
uint8_t cart_load_split(const char* path);

// The copier header decision for an open image of size bytes: 512 or 0.
int32_t rom_detect_copier_header(vfile_handle stream, int64_t size);
void cart_detect_map();
// The layout decision; without a readable 0xFFC0 copy the 0x7FC0 copy decides alone.
void cart_detect_map_from(bool hirom_copy_read);
void cart_report_info(const cart_header& header);
// Place an image from a stream at its first data byte; false on a read error.
bool rom_read_linear(vfile_handle stream);
bool rom_read_interleaved(vfile_handle stream);
// Bank and unit counts for d data bytes (at most 128 banks), then the buffer and mirror tables.
// False after reporting a failed allocation.
bool rom_size_buffer(int64_t data_bytes);
// Builds the map for cart_map_flags (HiROM for layouts 1 and 3); false when battery RAM fails.
bool cart_map_for_layout();
// Reports the header the layout names and builds its map; layout 2 is loaded as 0 after the
// notice. False (the ROM buffer freed) after reporting a failed battery RAM allocation.
bool cart_report_and_map(const char* interleaved_lorom_notice);

// Why the last load failed, in the user's words; empty after a load that succeeded.
extern std::string cart_load_failure;
// Prints the reason as a line and keeps it; a load keeps only its first reason, the one nearest
// the fault.
void cart_report_failure(const std::string& reason);
// The reasons given when a compressed image turns out corrupt or unreadable, and when an image
// has no byte after its copier header.
void cart_report_read_error();
void cart_report_no_data();
