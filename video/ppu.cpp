#include "video/ppu.h"

#include "core/io.h"
#include "core/sched.h"
#include "video/ppu_internal.h"
#include "video/render/obj.h"
#include "video/render/render.h"
#include "video/tiles.h"

uint8_t ppu_vram[0x10000];
uint16_t ppu_cgram[256];
uint8_t ppu_oam[512 + 32];

uint8_t ppu_inidisp;
uint8_t ppu_frame_brightness;
uint8_t ppu_obsel;
uint8_t ppu_bgmode;
uint8_t ppu_mode;
uint8_t ppu_mode_layers;
uint8_t ppu_mode_bg_layers;
uint8_t ppu_mosaic;
uint32_t ppu_mosaic_size;
uint8_t ppu_bg12nba, ppu_bg34nba;
uint8_t ppu_scroll_latch;
uint8_t ppu_setini;
uint8_t ppu_extbg_mask;
uint8_t ppu_stat78;
uint32_t ppu_fixed_color;
uint8_t ppu_cgwsel, ppu_cgadsub;
uint8_t ppu_tm, ppu_ts, ppu_tmw, ppu_tsw;
uint8_t ppu_window_regs[9];
uint8_t ppu1_open_bus, ppu2_open_bus;

uint32_t ppu_vram_addr;
uint32_t ppu_vram_step;
uint8_t ppu_vmain;
uint16_t ppu_vram_latch;
void (*ppu_vram_prefetch_fn)();
int32_t ppu_vram_dirty_first, ppu_vram_dirty_last;

uint32_t ppu_oam_addr;
uint32_t ppu_oam_reload;
uint8_t ppu_oam_toggle;
uint8_t ppu_oam_latch;
uint8_t ppu_oam_rotation;

uint8_t ppu_cgram_addr;
uint8_t ppu_cgram_write_toggle, ppu_cgram_read_toggle;

uint32_t ppu_wram_addr;

uint8_t render_opt_disabled;

ppu_bg_layer ppu_bg_layers[4];

m7_state_block m7_state;
uint8_t m7_sel;
uint8_t m7_dirty;
uint8_t m7_latch;

void ppu_reset() {
  // Sprite port and sprite set-up; the set-up is flagged stale so that the next catch-up that
  // draws sprites redoes it.
  obj_first_sprite = 0;
  obj_first_run_shift = 1;
  obj_lists_dirty = 1;
  obj_size_pair = obj_size_table[0];
  obj_name_base1 = obj_name_base2 = 0;
  ppu_oam_addr = ppu_oam_reload = 0;
  ppu_oam_toggle = ppu_oam_latch = ppu_oam_rotation = 0;
  ppu_obsel = 0;

  m7_sel = 0;
  m7_dirty = 0xFF;
  m7_latch = 0;
  m7_state = {};

  // All of VRAM is converted at the first catch-up that draws tiles.
  ppu_vram_dirty_first = 0;
  ppu_vram_dirty_last = 1023;

  ppu_layer_enable = 0xFF;
  ppu_mode_layers = ppu_mode_layer_table[0];
  ppu_mode_bg_layers = ppu_mode_bg_table[0];
  render_screen_select = 0;
  sched_last_visible_line = 224;
  render_pending = 0;
  win_dirty = 0xFF;
  ppu_layers_dirty = 0xFF;

  ppu_inidisp = 0x80;
  ppu_frame_brightness = 0;
  ppu_bgmode = ppu_mode = 0;
  ppu_mosaic = 0;
  ppu_mosaic_size = 1;
  ppu_bg12nba = ppu_bg34nba = 0;
  ppu_scroll_latch = 0;
  ppu_setini = 0;
  ppu_extbg_mask = 0xFD;
  ppu_stat78 = 3;
  ppu_fixed_color = 0;
  ppu_cgwsel = ppu_cgadsub = 0;
  ppu_tm = ppu_ts = ppu_tmw = ppu_tsw = 0;
  for (uint8_t& reg : ppu_window_regs) reg = 0;
  ppu_window_regs[ppu_win_wh1] = ppu_window_regs[ppu_win_wh3] = 1;
  ppu_vram_addr = 0;
  ppu_vram_step = 1;
  ppu_vmain = 0;
  ppu_cgram_addr = 0;
  ppu_cgram_write_toggle = ppu_cgram_read_toggle = 0;
  ppu_wram_addr = 0;
  for (uint32_t i = 0; i < 4; i++) {
    ppu_bg_layer& bg = ppu_bg_layers[i];
    bg.window_select = bg.window_logic = bg.screen_size = bg.name_base = bg.mosaic = 0;
    bg.hofs = bg.vofs = 0;
    bg.layer_bit = uint8_t(1 << i);
    bg.opt_bit = i < 2 ? uint8_t(0x20 << i) : 0;
    bg.palette_base_mask = 0x03030303 + i * 0x20202020;
  }

  ppu_update_bgmode(0);

  for (ppu_bg_layer& bg : ppu_bg_layers)
    for (uint8_t*& screen : bg.screens) screen = ppu_vram;

  ppu_select_vram_remap(0);
  ppu_vram_latch = 0;
  render_mode_lines = render_mode_table[0];
}

void ppu_install_io() {
  ppu_install_register_handlers();
  ppu_install_port_handlers();
}

void ppu_toggle_opt() { render_opt_disabled ^= 0xFF; }
