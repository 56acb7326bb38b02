// General DMA: the channel records, their registers at $43x0-$43xA and the one-shot transfer
// started by MDMAEN. A transfer is cut at byte boundaries when an event falls due and resumes
// at the same byte and pattern step afterwards.
#include "core/dma.h"

#include <utility>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/io.h"
#include "core/sched.h"

dma_channel dma_channels[8];
uint8_t MDMAEN;
uint8_t HDMAEN;
uint8_t dma_active_channel;
int8_t dma_resume_step = -1;
uint8_t dma_hdma_active;

struct dma_mode {
  uint8_t offsets[4];
  uint8_t unit_size;
};

static constexpr dma_mode dma_patterns[8] = {
    {{0, 0, 0, 0}, 1}, {{0, 1, 0, 1}, 2}, {{0, 0, 0, 0}, 2}, {{0, 0, 1, 1}, 4},
    {{0, 1, 2, 3}, 4}, {{0, 1, 0, 1}, 4}, {{0, 0, 0, 0}, 2}, {{0, 0, 1, 1}, 4},
};

void dma_set_pattern(dma_channel& ch) {
  const dma_mode& m = dma_patterns[ch.dmap & 7];
  ch.unit_size = m.unit_size;
  for (int k = 0; k < 4; k++) ch.pattern[k] = uint8_t(ch.bbad + m.offsets[k]);
}

static void dma_set_step(dma_channel& ch) { ch.step = (ch.dmap & 0x08) ? 0 : (ch.dmap & 0x10) ? -1 : 1; }

void dma_reset() {
  MDMAEN = HDMAEN = 0;
  dma_active_channel = 0;
  dma_resume_step = -1;
  for (dma_channel& ch : dma_channels) {
    ch = dma_channel{};
    ch.dmap = ch.bbad = ch.nltr = 0xFF;
    ch.a1t = ch.das = ch.a2a = 0xFFFF;
    ch.a1b = ch.dasb = ch.table_bank = 0xFF;
    ch.step = 0;
    dma_set_pattern(ch);
  }
}

// ---- channel registers: one handler per register and channel ----

template <int Ch, int Reg>
static uint8_t dma_read_reg(uint32_t) {
  const dma_channel& c = dma_channels[Ch];
  switch (Reg) {
    case 0x0: return c.dmap;
    case 0x1: return c.bbad;
    case 0x2: return uint8_t(c.a1t);
    case 0x3: return uint8_t(c.a1t >> 8);
    case 0x4: return c.a1b;
    case 0x5: return uint8_t(c.das);
    case 0x6: return uint8_t(c.das >> 8);
    case 0x7: return c.dasb;
    case 0x8: return uint8_t(c.a2a);
    case 0x9: return uint8_t(c.a2a >> 8);
    default: return c.nltr;
  }
}

static void dma_set_low(uint16_t& field, uint8_t v) { field = uint16_t((field & 0xFF00) | v); }
static void dma_set_high(uint16_t& field, uint8_t v) { field = uint16_t((field & 0x00FF) | v << 8); }

template <int Ch, int Reg>
static void dma_write_reg(uint32_t, uint8_t v) {
  dma_channel& c = dma_channels[Ch];
  switch (Reg) {
    case 0x0:
      if (v == c.dmap) return;
      c.dmap = v;
      dma_set_step(c);
      dma_set_pattern(c);
      return;
    case 0x1:
      if (v == c.bbad) return;
      c.bbad = v;
      dma_set_pattern(c);
      return;
    case 0x2: return dma_set_low(c.a1t, v);
    case 0x3: return dma_set_high(c.a1t, v);
    case 0x4: c.a1b = c.table_bank = v; return;
    case 0x5: return dma_set_low(c.das, v);
    case 0x6: return dma_set_high(c.das, v);
    case 0x7: c.dasb = v; return;
    case 0x8: return dma_set_low(c.a2a, v);
    case 0x9: return dma_set_high(c.a2a, v);
    default: c.nltr = v; return;
  }
}

template <int Ch, int... Reg>
static void dma_install_channel(std::integer_sequence<int, Reg...>) {
  ((io_set_read(0x4300 + Ch * 16 + Reg, 0x4300 + Ch * 16 + Reg, dma_read_reg<Ch, Reg>),
    io_set_write(0x4300 + Ch * 16 + Reg, 0x4300 + Ch * 16 + Reg, dma_write_reg<Ch, Reg>)),
   ...);
}

template <int... Ch>
static void dma_install_all(std::integer_sequence<int, Ch...>) {
  (dma_install_channel<Ch>(std::make_integer_sequence<int, 11>{}), ...);
}

void dma_install_io() { dma_install_all(std::make_integer_sequence<int, 8>{}); }

// ---- general DMA ----

// One byte between the A bus and $21xx, in the channel's direction, at no access time.
static void dma_move_byte(uint8_t dmap, uint32_t a_address, uint8_t b_low) {
  uint32_t b_address = 0x2100 | b_low;
  if (dmap & 0x80)
    bus_write_byte_dma(a_address, bus_read_byte_dma(b_address));
  else
    bus_write_byte_dma(b_address, bus_read_byte_dma(a_address));
}

bool dma_transfer(dma_channel& ch) {
  uint32_t bank = uint32_t(ch.a1b) << 16;
  uint16_t a = ch.a1t;
  uint32_t count = uint32_t((ch.das - 1) & 0xFFFF) + 1;
  int k = 0;
  bool resumed = dma_resume_step >= 0;
  if (resumed) k = dma_resume_step;
  dma_resume_step = 0;
  for (;; k = (k + 1) & 3) {
    dma_resume_step = int8_t(k);
    if (!resumed && cpu_counter >= 0) {
      ch.a1t = a;
      ch.das = uint16_t(count);
      return true;
    }
    resumed = false;
    cpu_counter += 8;
    dma_move_byte(ch.dmap, bank | a, ch.pattern[k]);
    a = uint16_t(a + ch.step);
    if (--count == 0) break;
  }
  dma_active_channel = 0;
  dma_resume_step = -1;
  ch.a1t = a;
  ch.das = 0;
  return false;
}

void dma_general_run() {
  auto& r = cpu_regs;
  if (MDMAEN) {
    if (dma_resume_step < 0) cpu_counter += 8;
    for (int n = 0; n < 8; n++) {
      if (!(MDMAEN >> n & 1)) continue;
      dma_active_channel = uint8_t(8 + n);
      if (dma_transfer(dma_channels[n])) return;  // an event is due; the executor comes back
      MDMAEN &= uint8_t(~(1 << n));
    }
  }
  r.cpu_halt_state = cpu_running;
  r.cycle_pos = r.event_cycle + cpu_counter;
  // A pending NMI is taken after the next instruction; otherwise that instruction is followed
  // by the IRQ check, which takes a timer IRQ that fell due during the transfer.
  if (r.cpu_nmi_state == 2)
    sched_insert_nmi();
  else
    r.cpu_halt_state = cpu_irq_check_due;
}
