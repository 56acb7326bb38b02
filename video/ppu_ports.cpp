// The memory ports: VRAM ($2115-$2119, $2139/$213A), OAM ($2102-$2104, $2138), CGRAM ($2121/$2122,
// $213B) and the WRAM access port ($2180-$2183).
#include "core/bus.h"
#include "core/io.h"
#include "frontend/picture.h"
#include "video/ppu.h"
#include "video/ppu_internal.h"
#include "video/render/obj.h"
#include "video/render/render.h"
#include "video/tiles.h"

// VRAM and OAM take data only while the picture is not being drawn.
static bool ppu_in_blank() { return (io_hvbjoy | ppu_inidisp) & 0x80; }

// --- VRAM ---------------------------------------------------------------------------------------

// VMAIN bits 2-3 rotate the low 8, 9 or 10 bits of the word address left by 3, so that consecutive
// addresses fill the same row of successive 2-, 4- or 8-bit tiles, as a linear bitmap would.
template <uint32_t remap>
static constexpr uint32_t ppu_vram_remap(uint32_t a) {
  if constexpr (remap == 0) {
    return a;
  } else {
    constexpr uint32_t bits = 7 + remap;  // 8, 9 or 10 bits take part
    constexpr uint32_t low = (1u << (bits - 3)) - 1;
    return (a & (0x7FFF & ~((1u << bits) - 1))) | ((a >> (bits - 3)) & 7) | ((a & low) << 3);
  }
}

static uint16_t ppu_vram_word(uint32_t word_address) {
  return ppu_vram[word_address * 2] | ppu_vram[word_address * 2 + 1] << 8;
}

static void ppu_vram_advance() { ppu_vram_addr = (ppu_vram_addr + ppu_vram_step) & 0x7FFF; }

template <uint32_t remap>
static void ppu_vram_prefetch() {
  ppu_vram_latch = ppu_vram_word(ppu_vram_remap<remap>(ppu_vram_addr));
  ppu_vram_advance();
}

// VMAIN bit 7 picks which byte of the data port moves the address: the low (0) or the high (1).
static bool ppu_vram_moves_on(uint32_t high) { return (ppu_vmain >> 7) == high; }

// The written range grows only upwards by adjacent blocks; any other block converts what is
// pending and starts a new range there.
static void ppu_vram_mark_dirty(int32_t block) {
  if (block == ppu_vram_dirty_last) return;
  if (block == ppu_vram_dirty_last + 1) {
    ppu_vram_dirty_last = block;
    return;
  }
  if (ppu_vram_dirty_last >= 0) ppu_tile_cache_refresh(ppu_vram_dirty_last - ppu_vram_dirty_first + 1);
  ppu_vram_dirty_first = ppu_vram_dirty_last = block;
}

template <uint32_t remap, uint32_t high>
static void ppu_write_vmdata(uint32_t, uint8_t value) {
  if (ppu_in_blank()) {
    uint32_t word = ppu_vram_remap<remap>(ppu_vram_addr);
    uint8_t& stored = ppu_vram[word * 2 + high];
    if (stored != value) {
      ppu_catch_up();
      stored = value;
    }
    ppu_vram_mark_dirty(int32_t(word >> 5));
  }
  if (ppu_vram_moves_on(high)) ppu_vram_advance();
}

template <uint32_t high>
static uint8_t ppu_read_vmdata(uint32_t) {
  uint8_t value = uint8_t(ppu_vram_latch >> (8 * high));
  ppu1_open_bus = value;
  if (ppu_vram_moves_on(high)) ppu_vram_prefetch_fn();
  return value;
}

static void (*const ppu_vram_prefetch_table[4])() = {ppu_vram_prefetch<0>, ppu_vram_prefetch<1>,
                                                     ppu_vram_prefetch<2>, ppu_vram_prefetch<3>};
static const bus_write_fn ppu_vmdata_handlers[4][2] = {
    {ppu_write_vmdata<0, 0>, ppu_write_vmdata<0, 1>},
    {ppu_write_vmdata<1, 0>, ppu_write_vmdata<1, 1>},
    {ppu_write_vmdata<2, 0>, ppu_write_vmdata<2, 1>},
    {ppu_write_vmdata<3, 0>, ppu_write_vmdata<3, 1>},
};

void ppu_select_vram_remap(uint32_t remap) {
  ppu_vram_prefetch_fn = ppu_vram_prefetch_table[remap];
  io_write_handlers[0x2118 - 0x2000] = ppu_vmdata_handlers[remap][0];
  io_write_handlers[0x2119 - 0x2000] = ppu_vmdata_handlers[remap][1];
}

static void ppu_write_vmain(uint32_t, uint8_t value) {
  static const uint8_t steps[4] = {1, 32, 128, 128};
  ppu_vmain = value;
  ppu_vram_step = steps[value & 3];
  ppu_select_vram_remap((value >> 2) & 3);
}

// A new address refills the latch from the unremapped word; the address itself stays.
template <uint32_t shift, uint32_t mask>
static void ppu_write_vmadd(uint32_t, uint8_t value) {
  ppu_vram_addr = (ppu_vram_addr & ~(0xFFu << shift)) | (value & mask) << shift;
  ppu_vram_latch = ppu_vram_word(ppu_vram_addr);
}

// --- OAM ----------------------------------------------------------------------------------------

static void ppu_oam_advance() { ppu_oam_addr = (ppu_oam_addr + 1) & 0x1FF; }

// Word addresses from 256 on fold onto the 16 words of the high table.
static uint32_t ppu_oam_byte_index() {
  uint32_t word = ppu_oam_addr < 256 ? ppu_oam_addr : ppu_oam_addr & 0x10F;
  return word * 2 + ppu_oam_toggle;
}

// OAMADDL keeps bit 8 of both addresses; a new address can move the first sprite of the rotation,
// so the begun lines are drawn first.
static void ppu_write_oamaddl(uint32_t, uint8_t value) {
  ppu_catch_up();
  ppu_oam_toggle = 0;
  ppu_oam_addr = (ppu_oam_addr & 0x100) | value;
  ppu_oam_reload = (ppu_oam_reload & 0x100) | value;
}

static void ppu_write_oamaddh(uint32_t, uint8_t value) {
  ppu_catch_up();
  ppu_oam_toggle = 0;
  ppu_oam_reload = (ppu_oam_reload & 0xFF) | (value & 1) << 8;
  ppu_oam_addr = ppu_oam_reload;
  ppu_oam_rotation = value & 0x80;
}

// The low table takes whole words: the even byte waits in the latch until the odd one arrives.
// The high table takes each byte at once.
static void ppu_write_oamdata(uint32_t, uint8_t value) {
  if (!ppu_in_blank()) return;
  if (ppu_oam_addr < 256) {
    ppu_oam_toggle ^= 1;
    if (ppu_oam_toggle) {
      ppu_oam_latch = value;
      return;
    }
    uint8_t* word = &ppu_oam[ppu_oam_addr * 2];
    if (word[0] != ppu_oam_latch || word[1] != value) {
      ppu_catch_up();
      word[0] = ppu_oam_latch;
      word[1] = value;
      obj_lists_dirty = 1;
    }
    ppu_oam_advance();
    return;
  }
  uint8_t& stored = ppu_oam[ppu_oam_byte_index()];
  if (stored != value) {
    ppu_catch_up();
    obj_lists_dirty = 1;
    stored = value;
  }
  ppu_oam_toggle ^= 1;
  if (!ppu_oam_toggle) ppu_oam_advance();
}

static uint8_t ppu_read_oamdata(uint32_t) {
  uint32_t index = ppu_oam_byte_index();
  ppu_oam_toggle ^= 1;
  if (!ppu_oam_toggle) ppu_oam_advance();
  uint8_t value = ppu_oam[index];
  ppu1_open_bus = value;
  return value;
}

// --- CGRAM --------------------------------------------------------------------------------------

static void ppu_write_cgadd(uint32_t, uint8_t value) {
  ppu_cgram_addr = value;
  ppu_cgram_write_toggle = ppu_cgram_read_toggle = 0;
}

// No latch: the low byte reaches the colour before the high byte is written.
static void ppu_write_cgdata(uint32_t, uint8_t value) {
  ppu_catch_up();
  uint16_t& colour = ppu_cgram[ppu_cgram_addr];
  uint16_t updated;
  if (!ppu_cgram_write_toggle) {
    updated = (colour & 0xFF00) | value;
    ppu_cgram_write_toggle = 1;
  } else {
    updated = (colour & 0x00FF) | (value & 0x7F) << 8;
    ppu_cgram_addr++;
    ppu_cgram_write_toggle = 0;
  }
  if (updated != colour) {
    colour = updated;
    video_palette_dirty = 1;
  }
}

static uint8_t ppu_read_cgdata(uint32_t) {
  uint8_t value = uint8_t(ppu_cgram[ppu_cgram_addr] >> (8 * ppu_cgram_read_toggle));
  ppu2_open_bus = value;
  ppu_cgram_read_toggle ^= 1;
  if (!ppu_cgram_read_toggle) ppu_cgram_addr++;
  return value;
}

// --- WRAM port ----------------------------------------------------------------------------------

static void ppu_write_wmdata(uint32_t, uint8_t value) {
  cpu_counter += bus_cpu_access_mask & 2;
  wram[ppu_wram_addr] = value;
  ppu_wram_addr = (ppu_wram_addr + 1) & 0x1FFFF;
}

static uint8_t ppu_read_wmdata(uint32_t) {
  cpu_counter += bus_cpu_access_mask & 2;
  uint8_t value = wram[ppu_wram_addr];
  ppu_wram_addr = (ppu_wram_addr + 1) & 0x1FFFF;
  return value;
}

template <uint32_t shift, uint32_t mask>
static void ppu_write_wmadd(uint32_t, uint8_t value) {
  ppu_wram_addr = (ppu_wram_addr & ~(mask << shift)) | (value & mask) << shift;
}

void ppu_install_port_handlers() {
  io_set_write(0x2102, 0x2102, ppu_write_oamaddl);
  io_set_write(0x2103, 0x2103, ppu_write_oamaddh);
  io_set_write(0x2104, 0x2104, ppu_write_oamdata);
  io_set_write(0x2115, 0x2115, ppu_write_vmain);
  io_set_write(0x2116, 0x2116, ppu_write_vmadd<0, 0xFF>);
  io_set_write(0x2117, 0x2117, ppu_write_vmadd<8, 0x7F>);
  ppu_select_vram_remap((ppu_vmain >> 2) & 3);
  io_set_write(0x2121, 0x2121, ppu_write_cgadd);
  io_set_write(0x2122, 0x2122, ppu_write_cgdata);
  io_set_write(0x2180, 0x2180, ppu_write_wmdata);
  io_set_write(0x2181, 0x2181, ppu_write_wmadd<0, 0xFF>);
  io_set_write(0x2182, 0x2182, ppu_write_wmadd<8, 0xFF>);
  io_set_write(0x2183, 0x2183, ppu_write_wmadd<16, 0x01>);

  io_set_read(0x2138, 0x2138, ppu_read_oamdata);
  io_set_read(0x2139, 0x2139, ppu_read_vmdata<0>);
  io_set_read(0x213A, 0x213A, ppu_read_vmdata<1>);
  io_set_read(0x213B, 0x213B, ppu_read_cgdata);
  io_set_read(0x2180, 0x2180, ppu_read_wmdata);
}
