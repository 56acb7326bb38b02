#include "video/tiles.h"

#include <array>

#include "video/ppu.h"

const uint8_t render_layer_types[8][4] = {
    {bgtype_mode0, bgtype_mode0, bgtype_mode0, bgtype_mode0},
    {bgtype_4bpp, bgtype_4bpp, bgtype_2bpp, bgtype_none},
    {bgtype_opt_4bpp, bgtype_opt_4bpp, bgtype_none, bgtype_none},
    {bgtype_8bpp, bgtype_4bpp, bgtype_none, bgtype_none},
    {bgtype_opt_8bpp, bgtype_opt_2bpp, bgtype_none, bgtype_none},
    {bgtype_hires_4bpp, bgtype_hires_2bpp, bgtype_none, bgtype_none},
    {bgtype_hiresopt_4bpp, bgtype_none, bgtype_none, bgtype_none},
    {bgtype_mode7, bgtype_mode7_extbg, bgtype_none, bgtype_none},
};

// A name base counts 4096-word units; a cache row is 1, 2 or 4 VRAM words deep.
template <uint32_t rows_per_base>
static constexpr auto depth_rows = [] {
  std::array<uint32_t, 8> rows{};
  for (uint32_t n = 0; n < 8; n++) rows[n] = n * rows_per_base;
  return rows;
}();

const uint32_t* const ppu_depth_tables[4] = {nullptr, depth_rows<0x1000>.data(), depth_rows<0x800>.data(),
                                             depth_rows<0x400>.data()};

void ppu_update_bgmode(uint8_t bgmode) {
  uint32_t mode = bgmode & 7;
  for (int i = 0; i < 4; i++) {
    ppu_bg_layer& layer = ppu_bg_layers[i];
    uint8_t type = render_layer_types[mode][i];
    if (bgmode & (0x10 << i)) {
      layer.vscreen_mask = 2;
      layer.hscreen_mask = mode == 5 || mode == 6 ? 1 : 2;
      type |= bgtype_big;
    } else {
      layer.vscreen_mask = layer.hscreen_mask = 1;
    }
    if (bgmode & 0x40) type |= bgtype_bg3_big;
    layer.type = type;
    layer.depth_table = ppu_depth_tables[type & 3];
    if (layer.depth_table) layer.tile_row_base = layer.depth_table[layer.name_base];
  }
}

// Stand-in until the tile caches land: there is nothing to convert into yet.
void ppu_tile_cache_refresh(int32_t) {}
