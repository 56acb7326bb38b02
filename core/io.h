// The I/O page $2000-$5FFF of the system banks: one read and one write handler per address.
// Each unit installs its own registers; everything else keeps the defaults set here.
#pragma once
#include <cstdint>

#include "core/bus.h"

constexpr int io_page_size = 0x4000;
extern bus_read_fn io_read_handlers[io_page_size];
extern bus_write_fn io_write_handlers[io_page_size];

uint8_t io_dispatch_read(uint32_t address);
void io_dispatch_write(uint32_t address, uint8_t value);

uint8_t io_slow_read(uint32_t address);
void io_default_write(uint32_t address, uint8_t value);
uint8_t io_read_zero(uint32_t address);

// Sets the static contents: the defaults of this page, then every unit's registers.
void io_init_tables();

// Helpers for the units' install functions.
void io_set_read(uint32_t first, uint32_t last, bus_read_fn fn);
void io_set_write(uint32_t first, uint32_t last, bus_write_fn fn);
