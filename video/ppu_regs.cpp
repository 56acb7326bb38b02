// The PPU register handlers other than the memory ports. Every handler of a register that affects
// the picture compares first: an unchanged value costs nothing; a changed one has the begun lines
// drawn with the old state (ppu_catch_up) before it is stored, and derived state is only marked
// dirty for the renderer to recompute.
#include "core/io.h"
#include "core/sched.h"
#include "frontend/picture.h"
#include "video/ppu.h"
#include "video/ppu_internal.h"
#include "video/render/obj.h"
#include "video/render/render.h"
#include "video/tiles.h"

static void ppu_write_inidisp(uint32_t, uint8_t value) {
  if (value == ppu_inidisp) return;
  ppu_catch_up();
  ppu_inidisp = value;
  uint8_t brightness = value & 15;
  if (ppu_frame_brightness <= brightness) {
    ppu_frame_brightness = brightness;
    video_palette_dirty = 1;
  }
}

static void ppu_write_obsel(uint32_t, uint8_t value) {
  if (value == ppu_obsel) return;
  ppu_catch_up();
  ppu_obsel = value;
  obj_size_pair = obj_size_table[value >> 5];
  obj_name_base1 = (value & 3) * 0x1000;
  obj_name_base2 = (obj_name_base1 + ((value >> 3) & 3) * 0x800) & 0x3FFF;
  obj_lists_dirty = 1;
}

const uint8_t ppu_mode_layer_table[8] = {0x1F, 0x17, 0x13, 0x13, 0x13, 0x13, 0x11, 0x13};
const uint8_t ppu_mode_bg_table[8] = {0x1F, 0x17, 0x13, 0x13, 0x13, 0x13, 0x11, 0x10};

static void ppu_write_bgmode(uint32_t, uint8_t value) {
  if (value == ppu_bgmode) return;
  ppu_catch_up();
  ppu_bgmode = value;
  ppu_mode = value & 7;
  // Mode 0 gives each layer its own 32 colours; the other modes share the first 32.
  for (uint32_t i = 0; i < 4; i++)
    ppu_bg_layers[i].palette_base_mask = ppu_mode ? 0x03030303 : 0x03030303 + i * 0x20202020;
  ppu_mode_bg_layers = ppu_mode_bg_table[ppu_mode];
  ppu_mode_layers = ppu_mode_layer_table[ppu_mode];
  if (!(ppu_mode_bg_layers & 0x0F)) ppu_mode_layers &= ppu_extbg_mask;
  render_mode_lines = render_mode_table[ppu_mode];
  ppu_layers_dirty = 0xFF;
  ppu_update_bgmode(value);
}

static void ppu_write_mosaic(uint32_t, uint8_t value) {
  if (value == ppu_mosaic) return;
  ppu_catch_up();
  ppu_mosaic = value;
  for (int i = 0; i < 4; i++) ppu_bg_layers[i].mosaic = value & (1 << i);
  ppu_mosaic_size = ((value >> 4) & 15) + 1;
}

// Bits 2-6 pick a 2 KB tilemap; the size bits say which of the four screens are further maps.
template <int layer>
static void ppu_write_bgsc(uint32_t, uint8_t value) {
  ppu_bg_layer& bg = ppu_bg_layers[layer];
  if (value == bg.screen_size) return;
  ppu_catch_up();
  bg.screen_size = value;
  static const uint8_t offsets_2k[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 2, 3}};
  uint32_t base = (value & 0x7C) * 512;
  for (int s = 0; s < 4; s++) bg.screens[s] = &ppu_vram[(base + offsets_2k[value & 3][s] * 0x800) & 0xFFFF];
}

// BG12NBA, BG34NBA: the name bases in 4096-word units, and in rows of each layer's tile cache.
template <uint8_t* reg, int first_layer>
static void ppu_write_nba(uint32_t, uint8_t value) {
  if (value == *reg) return;
  ppu_catch_up();
  *reg = value;
  for (int i = 0; i < 2; i++) {
    ppu_bg_layer& bg = ppu_bg_layers[first_layer + i];
    bg.name_base = (value >> (4 * i)) & 7;
    if constexpr (first_layer == 0)
      bg.tile_row_base = bg.depth_table ? bg.depth_table[bg.name_base] : 0;
    else  // BG3 and BG4 only ever have 2 bits per pixel
      bg.tile_row_base = bg.name_base * 0x1000;
  }
}

// --- Mode 7 ---------------------------------------------------------------------------------------

// Two writes make one signed 16-bit value; every write moves the latch, changed value or not.
template <int32_t m7_state_block::*reg, uint8_t dirty_bit>
static void m7_write_twice(uint8_t value) {
  int32_t updated = int16_t(uint16_t(value << 8 | m7_latch));
  m7_latch = value;
  if (updated == m7_state.*reg) return;
  ppu_catch_up();
  m7_state.*reg = updated;
  m7_dirty |= dirty_bit;
  if constexpr (reg == &m7_state_block::a || reg == &m7_state_block::b) m7_state.product_stale = 1;
}

template <int32_t m7_state_block::*reg, uint8_t dirty_bit>
static void m7_write_matrix(uint32_t, uint8_t value) {
  m7_write_twice<reg, dirty_bit>(value);
}

static void m7_write_sel(uint32_t, uint8_t value) {
  if (value == m7_sel) return;
  ppu_catch_up();
  m7_sel = value;
  m7_state.step_x = value & 1 ? -m7_state.a : m7_state.a;
  m7_state.step_y = value & 1 ? -m7_state.c : m7_state.c;
}

template <uint32_t byte>
static uint8_t ppu_read_mpy(uint32_t) {
  if (m7_state.product_stale) {
    m7_state.product = m7_state.a * int8_t(uint8_t(m7_state.b >> 8));
    m7_state.product_stale = 0;
  }
  uint8_t value = uint8_t(uint32_t(m7_state.product) >> (8 * byte));
  ppu1_open_bus = value;
  return value;
}

// --- Scroll ---------------------------------------------------------------------------------------

// All eight scroll registers share one latch: the new byte is the high byte, the latch gives
// bits 3-7 and the old value keeps bits 0-2. BG1's registers also feed the mode 7 scroll.
template <int layer, uint32_t ppu_bg_layer::*reg>
static void ppu_write_bg_scroll(uint32_t, uint8_t value) {
  if constexpr (layer == 0) {
    if constexpr (reg == &ppu_bg_layer::hofs)
      m7_write_twice<&m7_state_block::hofs, 0x40>(value);
    else
      m7_write_twice<&m7_state_block::vofs, 0x80>(value);
  }
  ppu_bg_layer& bg = ppu_bg_layers[layer];
  uint32_t updated = (value << 8) | (ppu_scroll_latch & 0xF8) | ((bg.*reg >> 8) & 7);
  ppu_scroll_latch = value;
  if (updated == bg.*reg) return;
  ppu_catch_up();
  bg.*reg = updated;
}

// --- Windows --------------------------------------------------------------------------------------

// W12SEL, W34SEL, WOBJSEL: the nibbles of the two layers they serve (WOBJSEL: sprites and colour).
template <uint8_t reg, uint8_t dirty, int first_layer>
static void ppu_write_wsel(uint32_t, uint8_t value) {
  uint8_t& stored = ppu_window_regs[reg];
  if (value == stored) return;
  ppu_catch_up();
  win_dirty |= dirty;
  stored = value;
  if constexpr (first_layer >= 0) {
    ppu_bg_layers[first_layer].window_select = value;
    ppu_bg_layers[first_layer + 1].window_select = value >> 4;
  }
}

// A right edge is kept one higher, so 0 stands for 256.
template <uint8_t reg, uint8_t dirty>
static void ppu_write_wh(uint32_t, uint8_t value) {
  constexpr bool right_edge = reg == ppu_win_wh1 || reg == ppu_win_wh3;
  uint8_t updated = uint8_t(value + right_edge);
  uint8_t& stored = ppu_window_regs[reg];
  if (updated == stored) return;
  ppu_catch_up();
  win_dirty |= dirty;
  stored = updated;
}

static void ppu_write_wbglog(uint32_t, uint8_t value) {
  uint8_t& stored = ppu_window_regs[ppu_win_wbglog];
  if (value == stored) return;
  ppu_catch_up();
  win_dirty |= 0x0F;
  stored = value;
  for (int i = 0; i < 4; i++) ppu_bg_layers[i].window_logic = value >> (2 * i);
}

static void ppu_write_wobjlog(uint32_t, uint8_t value) {
  uint8_t& stored = ppu_window_regs[ppu_win_wobjlog];
  if (value == stored) return;
  ppu_catch_up();
  win_dirty |= 0x30;
  stored = value;
}

// --- Layer masks and colour math ------------------------------------------------------------------

// TM, TS, TMW, TSW: bits 5-7 mean nothing, so only a change of bits 0-4 draws or dirties anything.
template <uint8_t* reg>
static void ppu_write_layer_mask(uint32_t, uint8_t value) {
  uint8_t changed = (*reg ^ value) & 0x1F;
  if (changed) {
    ppu_catch_up();
    ppu_layers_dirty = 0xFF;
    win_dirty |= changed;
  }
  *reg = value;
}

// CGWSEL, CGADSUB.
template <uint8_t* reg>
static void ppu_write_color_select(uint32_t, uint8_t value) {
  if (value == *reg) return;
  ppu_catch_up();
  ppu_layers_dirty = 0xFF;
  win_dirty |= 0x20;
  *reg = value;
}

// Bits 5, 6, 7 choose which of red, green, blue take the 5-bit intensity.
static void ppu_write_coldata(uint32_t, uint8_t value) {
  ppu_catch_up();
  uint32_t intensity = value & 0x1F;
  for (int channel = 0; channel < 3; channel++) {
    if (value & (0x20 << channel))
      ppu_fixed_color = (ppu_fixed_color & ~(0x1Fu << (5 * channel))) | intensity << (5 * channel);
  }
}

static void ppu_write_setini(uint32_t, uint8_t value) {
  if (value == ppu_setini) return;
  ppu_catch_up();
  ppu_setini = value;
  sched_last_visible_line = value & 0x04 ? 239 : 224;
  ppu_extbg_mask = value & 0x40 ? 0xFF : 0xFD;
  if (ppu_mode == 7) {
    ppu_mode_layers = 0x13 & ppu_extbg_mask;
    ppu_layers_dirty = 0xFF;
  }
}

// --- Status reads ---------------------------------------------------------------------------------

static uint8_t ppu_read_open_bus1(uint32_t) { return ppu1_open_bus; }

static uint8_t ppu_read_stat77(uint32_t) { return 1; }

// Reading STAT78 resets the counter read flip-flops and, while the I/O port lets the counters be
// latched, clears the latch flag after reporting it once.
static uint8_t ppu_read_stat78(uint32_t) {
  io_ophct_flip = io_opvct_flip = 0;
  uint8_t value = ppu_stat78 | emu_stat78_pal;
  if (io_wrio & io_port_input & 0x80) ppu_stat78 &= ~0x40;
  return value;
}

void ppu_install_register_handlers() {
  io_set_write(0x2100, 0x2100, ppu_write_inidisp);
  io_set_write(0x2101, 0x2101, ppu_write_obsel);
  io_set_write(0x2105, 0x2105, ppu_write_bgmode);
  io_set_write(0x2106, 0x2106, ppu_write_mosaic);
  io_set_write(0x2107, 0x2107, ppu_write_bgsc<0>);
  io_set_write(0x2108, 0x2108, ppu_write_bgsc<1>);
  io_set_write(0x2109, 0x2109, ppu_write_bgsc<2>);
  io_set_write(0x210A, 0x210A, ppu_write_bgsc<3>);
  io_set_write(0x210B, 0x210B, ppu_write_nba<&ppu_bg12nba, 0>);
  io_set_write(0x210C, 0x210C, ppu_write_nba<&ppu_bg34nba, 2>);
  io_set_write(0x210D, 0x210D, ppu_write_bg_scroll<0, &ppu_bg_layer::hofs>);
  io_set_write(0x210E, 0x210E, ppu_write_bg_scroll<0, &ppu_bg_layer::vofs>);
  io_set_write(0x210F, 0x210F, ppu_write_bg_scroll<1, &ppu_bg_layer::hofs>);
  io_set_write(0x2110, 0x2110, ppu_write_bg_scroll<1, &ppu_bg_layer::vofs>);
  io_set_write(0x2111, 0x2111, ppu_write_bg_scroll<2, &ppu_bg_layer::hofs>);
  io_set_write(0x2112, 0x2112, ppu_write_bg_scroll<2, &ppu_bg_layer::vofs>);
  io_set_write(0x2113, 0x2113, ppu_write_bg_scroll<3, &ppu_bg_layer::hofs>);
  io_set_write(0x2114, 0x2114, ppu_write_bg_scroll<3, &ppu_bg_layer::vofs>);
  io_set_write(0x211A, 0x211A, m7_write_sel);
  io_set_write(0x211B, 0x211B, m7_write_matrix<&m7_state_block::a, 0x01>);
  io_set_write(0x211C, 0x211C, m7_write_matrix<&m7_state_block::b, 0x02>);
  io_set_write(0x211D, 0x211D, m7_write_matrix<&m7_state_block::c, 0x04>);
  io_set_write(0x211E, 0x211E, m7_write_matrix<&m7_state_block::d, 0x08>);
  io_set_write(0x211F, 0x211F, m7_write_matrix<&m7_state_block::x, 0x10>);
  io_set_write(0x2120, 0x2120, m7_write_matrix<&m7_state_block::y, 0x20>);
  io_set_write(0x2123, 0x2123, ppu_write_wsel<ppu_win_w12sel, 0x03, 0>);
  io_set_write(0x2124, 0x2124, ppu_write_wsel<ppu_win_w34sel, 0x0C, 2>);
  io_set_write(0x2125, 0x2125, ppu_write_wsel<ppu_win_wobjsel, 0x30, -1>);
  io_set_write(0x2126, 0x2126, ppu_write_wh<ppu_win_wh0, 0x7F>);
  io_set_write(0x2127, 0x2127, ppu_write_wh<ppu_win_wh1, 0x7F>);
  io_set_write(0x2128, 0x2128, ppu_write_wh<ppu_win_wh2, 0xBF>);
  io_set_write(0x2129, 0x2129, ppu_write_wh<ppu_win_wh3, 0xBF>);
  io_set_write(0x212A, 0x212A, ppu_write_wbglog);
  io_set_write(0x212B, 0x212B, ppu_write_wobjlog);
  io_set_write(0x212C, 0x212C, ppu_write_layer_mask<&ppu_tm>);
  io_set_write(0x212D, 0x212D, ppu_write_layer_mask<&ppu_ts>);
  io_set_write(0x212E, 0x212E, ppu_write_layer_mask<&ppu_tmw>);
  io_set_write(0x212F, 0x212F, ppu_write_layer_mask<&ppu_tsw>);
  io_set_write(0x2130, 0x2130, ppu_write_color_select<&ppu_cgwsel>);
  io_set_write(0x2131, 0x2131, ppu_write_color_select<&ppu_cgadsub>);
  io_set_write(0x2132, 0x2132, ppu_write_coldata);
  io_set_write(0x2133, 0x2133, ppu_write_setini);

  // The write-only registers of the PPU1 chip read back its open-bus byte.
  static const uint16_t open_bus1_ranges[][2] = {{0x2104, 0x2106}, {0x2108, 0x210A}, {0x2114, 0x2116},
                                                 {0x2118, 0x211A}, {0x2124, 0x2126}, {0x2128, 0x212A}};
  for (auto& range : open_bus1_ranges) io_set_read(range[0], range[1], ppu_read_open_bus1);
  io_set_read(0x2134, 0x2134, ppu_read_mpy<0>);
  io_set_read(0x2135, 0x2135, ppu_read_mpy<1>);
  io_set_read(0x2136, 0x2136, ppu_read_mpy<2>);
  io_set_read(0x213E, 0x213E, ppu_read_stat77);
  io_set_read(0x213F, 0x213F, ppu_read_stat78);
}
