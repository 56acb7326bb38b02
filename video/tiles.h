// Tile caches and the per-mode set-up of the background layer records.
#pragma once
#include <cstdint>

// Layer type codes (bits 0-3 of a layer's type; depth = type AND 3, 0 = no tile cache).
enum : uint8_t {
  bgtype_none = 0,
  bgtype_2bpp = 1,
  bgtype_4bpp = 2,
  bgtype_8bpp = 3,
  bgtype_mode7 = 4,
  bgtype_opt_2bpp = 5,
  bgtype_opt_4bpp = 6,
  bgtype_opt_8bpp = 7,
  bgtype_mode7_extbg = 8,
  bgtype_mode0 = 9,
  bgtype_hiresopt_4bpp = 10,
  bgtype_hires_2bpp = 13,
  bgtype_hires_4bpp = 14,
  bgtype_big = 0x10,      // this layer has 16x16 tiles
  bgtype_bg3_big = 0x20,  // BG3 has 16x16 tiles
};

extern const uint8_t render_layer_types[8][4];  // [mode][BG1-BG4]
// Per depth: none, or the tile-row bases of the depth's cache for name bases 0-7.
extern const uint32_t* const ppu_depth_tables[4];

// Sets type code, screen masks, depth table and tile-row base of the four layers for BGMODE.
void ppu_update_bgmode(uint8_t bgmode);
// Converts `count` 64-byte VRAM blocks from ppu_vram_dirty_first on into the tile caches.
void ppu_tile_cache_refresh(int32_t count);
