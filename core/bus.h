// The 65c816's view of its 24-bit address space: an 8 KB block map whose entries either point
// straight into host memory or name a handler, plus the open-bus byte and the access primitives.
#pragma once
#include <cstdint>

using bus_read_fn = uint8_t (*)(uint32_t address);
using bus_write_fn = void (*)(uint32_t address, uint8_t value);

constexpr int bus_block_shift = 13;
constexpr int bus_block_count = 2048;

// A non-zero base is (host address of the block's first byte) - (the block's bus address), kept as
// an integer so that base + bus address lands on the host byte without out-of-range pointer maths.
extern uintptr_t bus_read_base[bus_block_count];
extern uintptr_t bus_write_base[bus_block_count];
extern bus_read_fn bus_read_handler[bus_block_count];
extern bus_write_fn bus_write_handler[bus_block_count];
extern uint8_t bus_access_time[bus_block_count];

extern uint8_t bus_open_bus;
extern uint32_t bus_cpu_access_mask;  // all ones for the processor, zero while DMA/HDMA accesses
extern uint8_t wram[0x20000];

// The running cycle counter: position minus the next event's cycle, negative while time is left.
// Every access and every handler's wait cycles are added here.
extern int32_t cpu_counter;

inline uintptr_t bus_make_base(const uint8_t* host_block, uint32_t block_address) {
  return reinterpret_cast<uintptr_t>(host_block) - block_address;
}

uint8_t bus_unmapped_read(uint32_t address);
void bus_unmapped_write(uint32_t address, uint8_t value);
uint8_t bus_direct_read(uint32_t address);
void bus_direct_write(uint32_t address, uint8_t value);
void bus_sram_write(uint32_t address, uint8_t value);
void bus_sram_write_lorom(uint32_t address, uint8_t value);
void bus_sram_write_hirom(uint32_t address, uint8_t value);
void bus_sram_write_2k(uint32_t address, uint8_t value);
void bus_sram_write_4k(uint32_t address, uint8_t value);

// Every block unmapped at the given access time (the cartridge's map builder starts from here).
void bus_clear_map(uint8_t access_time);

// The processor's access primitives are forced inline: its handlers are hundreds of template
// copies in one file, where the compiler's growth limit for a unit would otherwise leave a call
// (and its register saves) in every operand fetch and data access.
[[gnu::always_inline]] inline uint8_t bus_read_byte(uint32_t a) {
  uint32_t b = a >> bus_block_shift;
  cpu_counter += bus_access_time[b];
  if (uintptr_t base = bus_read_base[b]) {
    uint8_t v = *reinterpret_cast<const uint8_t*>(base + a);
    bus_open_bus = v;
    return v;
  }
  return bus_read_handler[b](a);
}

// Two bytes; `next` gives the second byte's address. Inside one direct block the bytes are read
// with one charge; results, costs and open bus match two single reads.
template <uint32_t (*next)(uint32_t)>
[[gnu::always_inline]] inline uint32_t bus_read_pair(uint32_t a) {
  uint32_t b = a >> bus_block_shift;
  uintptr_t base = bus_read_base[b];
  if (base && (a & 0x1FFF) != 0x1FFF) {
    cpu_counter += 2 * bus_access_time[b];
    auto p = reinterpret_cast<const uint8_t*>(base + a);
    bus_open_bus = p[1];
    return p[0] | p[1] << 8;
  }
  uint32_t lo = bus_read_byte(a);
  return lo | bus_read_byte(next(a)) << 8;
}

inline uint32_t bus_next_long(uint32_t a) { return (a + 1) & 0xFFFFFF; }
inline uint32_t bus_next_in_bank(uint32_t a) { return (a & 0xFF0000) | ((a + 1) & 0xFFFF); }

[[gnu::always_inline]] inline uint32_t bus_read_word(uint32_t a) { return bus_read_pair<bus_next_long>(a); }
[[gnu::always_inline]] inline uint32_t bus_read_word_bank(uint32_t a) { return bus_read_pair<bus_next_in_bank>(a); }
[[gnu::always_inline]] inline uint32_t bus_read_long(uint32_t a) {
  uint32_t w = bus_read_word(a);
  return w | bus_read_byte((a + 2) & 0xFFFFFF) << 16;
}
[[gnu::always_inline]] inline uint32_t bus_read_long_bank(uint32_t a) {
  uint32_t w = bus_read_word_bank(a);
  return w | bus_read_byte((a & 0xFF0000) | ((a + 2) & 0xFFFF)) << 16;
}

[[gnu::always_inline]] inline void bus_write_byte(uint32_t a, uint8_t v) {
  bus_open_bus = v;
  uint32_t b = a >> bus_block_shift;
  cpu_counter += bus_access_time[b];
  if (uintptr_t base = bus_write_base[b])
    *reinterpret_cast<uint8_t*>(base + a) = v;
  else
    bus_write_handler[b](a, v);
}

// DMA and HDMA: no access time (the engine charges its own), handlers see a zero access mask.
inline uint8_t bus_read_byte_dma(uint32_t a) {
  uint32_t b = a >> bus_block_shift;
  if (uintptr_t base = bus_read_base[b]) {
    uint8_t v = *reinterpret_cast<const uint8_t*>(base + a);
    bus_open_bus = v;
    return v;
  }
  bus_cpu_access_mask = 0;
  uint8_t v = bus_read_handler[b](a);
  bus_cpu_access_mask = ~0u;
  return v;
}

inline void bus_write_byte_dma(uint32_t a, uint8_t v) {
  bus_open_bus = v;
  uint32_t b = a >> bus_block_shift;
  if (uintptr_t base = bus_write_base[b]) {
    *reinterpret_cast<uint8_t*>(base + a) = v;
    return;
  }
  bus_cpu_access_mask = 0;
  bus_write_handler[b](a, v);
  bus_cpu_access_mask = ~0u;
}
