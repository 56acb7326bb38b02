// HDMA: each enabled channel walks its table and moves one unit to its B-bus registers in the
// H-blank of every visible line. The cycles are taken from the main processor's time.
#include "core/bus.h"
#include "core/dma.h"

static uint32_t hdma_table_address(const dma_channel& ch) { return uint32_t(ch.table_bank) << 16 | ch.a2a; }

// Reads the next table byte; the address wraps inside its bank.
static uint8_t hdma_table_byte(dma_channel& ch) {
  uint8_t v = bus_read_byte_dma(hdma_table_address(ch));
  ch.a2a++;
  return v;
}

// Loads the entry at the table address; returns true when the table ends here.
static bool dma_hdma_load(dma_channel& ch) {
  uint8_t count = hdma_table_byte(ch);
  ch.nltr = ch.transfer_flag = count;
  if (ch.dmap & 0x40) {
    cpu_counter += 8;
    uint8_t low = hdma_table_byte(ch);
    if (!count) {
      ch.das = uint16_t(low << 8);
      return true;
    }
    cpu_counter += 8;
    ch.das = uint16_t(low | hdma_table_byte(ch) << 8);
  }
  return count == 0;
}

// One line of one channel; returns true when its table ends.
static bool dma_hdma_channel_line(dma_channel& ch) {
  cpu_counter += 8;
  if (ch.transfer_flag) {
    bool indirect = ch.dmap & 0x40;
    uint32_t bank = uint32_t(indirect ? ch.dasb : ch.table_bank) << 16;
    uint16_t& address = indirect ? ch.das : ch.a2a;
    for (int j = 0; j < ch.unit_size; j++) {
      cpu_counter += 8;
      uint32_t a = bank | address;
      uint32_t b = 0x2100 | ch.pattern[j];
      if (ch.dmap & 0x80)
        bus_write_byte_dma(a, bus_read_byte_dma(b));
      else
        bus_write_byte_dma(b, bus_read_byte_dma(a));
      address++;
    }
  }
  ch.nltr--;
  ch.transfer_flag = ch.nltr & 0x80;
  if (ch.nltr & 0x7F) return false;
  return dma_hdma_load(ch);
}

void dma_hdma_frame_init() {
  dma_hdma_active = 0xFF;
  // Every channel starts the frame without a pending transfer, enabled or not.
  for (dma_channel& ch : dma_channels) ch.transfer_flag = 0;
  if (!HDMAEN) return;
  cpu_counter += 18;
  uint8_t kept = dma_active_channel;
  for (int n = 0; n < 8; n++) {
    if (!(HDMAEN >> n & 1)) continue;
    dma_channel& ch = dma_channels[n];
    dma_active_channel = uint8_t(8 + n);
    ch.a2a = ch.a1t;
    ch.table_bank = ch.a1b;
    if (dma_hdma_load(ch)) dma_hdma_active &= uint8_t(~(1 << n));
  }
  dma_active_channel = kept;
}

void dma_hdma_line() {
  if (!(HDMAEN & dma_hdma_active)) return;
  cpu_counter += 18;
  uint8_t kept = dma_active_channel;
  for (int n = 0; n < 8; n++) {
    if (!((HDMAEN & dma_hdma_active) >> n & 1)) continue;
    cpu_counter += 8;
    dma_active_channel = uint8_t(8 + n);
    if (dma_hdma_channel_line(dma_channels[n])) dma_hdma_active &= uint8_t(~(1 << n));
  }
  dma_active_channel = kept;
}
