/*
 * Keeps one read and one write handler per address in $2000-$5FFF, indexed by address minus
 * 0x2000. io_init_tables fills the defaults first and then lets each unit install its registers
 * over them, so a later install overrides an earlier one. The dispatch functions call these
 * handlers, keep bus_open_bus up to date outside $21xx, and block $4000-$437F while a DMA channel
 * is active.
 */
#include "core/io.h"

#include "core/dma.h"
#include "core/io_regs.h"
#include "video/ppu.h"

bus_read_fn io_read_handlers[io_page_size];
bus_write_fn io_write_handlers[io_page_size];

uint8_t io_slow_read(uint32_t) {
  // Adds the access-mask bits 1-2 as extra cycles for this slow region.
  cpu_counter += bus_cpu_access_mask & 6;
  return bus_open_bus;
}

void io_default_write(uint32_t, uint8_t value) { bus_open_bus = value; }

uint8_t io_read_zero(uint32_t) {
  bus_open_bus = 0;
  return 0;
}

void io_set_read(uint32_t first, uint32_t last, bus_read_fn fn) {
  for (uint32_t a = first; a <= last; a++) io_read_handlers[a - 0x2000] = fn;
}

void io_set_write(uint32_t first, uint32_t last, bus_write_fn fn) {
  for (uint32_t a = first; a <= last; a++) io_write_handlers[a - 0x2000] = fn;
}

void io_init_tables() {
  io_set_read(0x2000, 0x5FFF, bus_unmapped_read);
  io_set_write(0x2000, 0x5FFF, io_default_write);
  io_set_read(0x2140, 0x217F, io_read_zero);
  io_set_read(0x4000, 0x41FF, io_slow_read);
  io_set_write(0x4210, 0x421F, bus_unmapped_write);
  // The unused $43xB and $43xF of each channel read zero; dma_install_io covers only $43x0-$43xA,
  // so these survive.
  for (uint32_t ch = 0; ch < 8; ch++) {
    io_set_read(0x430B + ch * 16, 0x430B + ch * 16, io_read_zero);
    io_set_read(0x430F + ch * 16, 0x430F + ch * 16, io_read_zero);
  }
  // Must follow the defaults above, because these installs overwrite them.
  io_regs_install();
  dma_install_io();
  ppu_install_io();
}

// The $21xx registers decide about open bus themselves; a channel that is transferring cannot
// reach the CPU's own registers, so its A-bus accesses there see open bus and write nothing.
uint8_t io_dispatch_read(uint32_t a) {
  uint32_t offset = a & 0xFFFF;
  if ((offset & 0xFF00) == 0x2100) return io_read_handlers[offset - 0x2000](a);
  if (dma_active_channel && offset >= 0x4000 && offset < 0x4380) return bus_open_bus;
  uint8_t v = io_read_handlers[offset - 0x2000](a);
  bus_open_bus = v;
  return v;
}

void io_dispatch_write(uint32_t a, uint8_t v) {
  uint32_t offset = a & 0xFFFF;
  if ((offset & 0xFF00) == 0x2100) {
    io_write_handlers[offset - 0x2000](a, v);
    return;
  }
  // Set before the DMA check, so a blocked write still leaves its value on the open bus.
  bus_open_bus = v;
  if (dma_active_channel && offset >= 0x4000 && offset < 0x4380) return;
  io_write_handlers[offset - 0x2000](a, v);
}
