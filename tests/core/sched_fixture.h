// A small console for the scheduler, register and DMA tests: a flat 16 MB bus (ROM and RAM at 8
// cycles) with WRAM and the I/O page mapped the LoROM way in the system banks, test probes in the
// unused I/O addresses, and a B-bus recorder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/io.h"
#include "core/io_regs.h"
#include "core/sched.h"
#include "core/timer.h"
#include "tests/support/test_support.h"

// Thrown by the stop probe to end a run; the executor has no other way out in a test.
struct sched_test_stop {};

struct sched_probe_hit {
  uint32_t line;
  int32_t pos;
  uint8_t value;
  uint16_t s;
};

struct sched_bus_write {
  uint32_t line;
  int32_t pos;
  uint8_t address;  // low byte of $21xx
  uint8_t value;
};

inline std::vector<sched_probe_hit> sched_probe_hits;
inline std::vector<sched_bus_write> sched_b_writes;
inline uint32_t sched_stop_line = ~0u;  // $5002 reads stop the run from this line of the frame on
inline uint32_t sched_stop_frames = ~0u;  // ... or once this many frames were drawn

inline void sched_probe_record(uint8_t v) {
  sched_probe_hits.push_back({sched_current_line, cpu_position(), v, uint16_t(cpu_regs.s)});
}
// $5000 records; $5001 records and stops; reading $5002 stops at the limits above.
inline void sched_probe_write(uint32_t, uint8_t v) { sched_probe_record(v); }
inline void sched_probe_stop(uint32_t, uint8_t v) {
  sched_probe_record(v);
  throw sched_test_stop{};
}
inline uint8_t sched_probe_guard(uint32_t) {
  if (sched_current_line >= sched_stop_line || sched_frames_drawn >= sched_stop_frames) throw sched_test_stop{};
  return 0;
}
inline void sched_b_record(uint32_t a, uint8_t v) {
  sched_b_writes.push_back({sched_current_line, cpu_position(), uint8_t(a), v});
}
inline uint8_t sched_b_read(uint32_t a) { return uint8_t(0xA0 + (a & 0x0F)); }

// The system banks' WRAM mirror and I/O page, and banks $7E-$7F, over whatever else is mapped.
inline void sched_map_ram_and_io() {
  for (uint32_t bank = 0; bank < 0x100; bank++) {
    uint32_t first = bank << 3;
    if (bank == 0x7E || bank == 0x7F) {
      for (uint32_t b = first; b < first + 8; b++)
        bus_read_base[b] = bus_write_base[b] = bus_make_base(wram + ((bank & 1) << 16), bank << 16);
      continue;
    }
    if ((bank & 0x7F) >= 0x40) continue;
    bus_read_base[first] = bus_write_base[first] = bus_make_base(wram, bank << 16);
    for (uint32_t io = first + 1; io <= first + 2; io++) {
      bus_read_base[io] = bus_write_base[io] = 0;
      bus_read_handler[io] = io_dispatch_read;
      bus_write_handler[io] = io_dispatch_write;
      bus_access_time[io] = 6;
    }
  }
}

struct SchedConsole {
  TestFlatBus flat{8};
  uint8_t* mem = flat.memory.data();

  SchedConsole() {
    sched_map_ram_and_io();
    std::memset(wram, 0, sizeof wram);
    io_init_tables();
    io_set_write(0x5000, 0x5000, sched_probe_write);
    io_set_write(0x5001, 0x5001, sched_probe_stop);
    io_set_read(0x5002, 0x5002, sched_probe_guard);
    sched_probe_hits.clear();
    sched_b_writes.clear();
    sched_stop_line = sched_stop_frames = ~0u;
    sched_last_line = 261;
    sched_last_visible_line = 224;
    // Vectors: reset $8000, NMI $F000, IRQ $F100 in both modes.
    word(0xFFFC, 0x8000);
    word(0xFFFA, 0xF000);
    word(0xFFEA, 0xF000);
    word(0xFFFE, 0xF100);
    word(0xFFEE, 0xF100);
    // Interrupt handlers end the run at once; the probe keeps the stack pointer.
    code(0xF000, {0x8D, 0x01, 0x50});  // STA $5001
    code(0xF100, {0x8D, 0x01, 0x50});
  }
  void word(uint32_t a, uint16_t v) {
    mem[a] = uint8_t(v);
    mem[a + 1] = uint8_t(v >> 8);
  }
  void code(uint32_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mem[a++] = b;
  }
  void fill(uint32_t a, uint32_t n, uint8_t v) { std::memset(mem + a, v, n); }
  // Records B-bus writes to $21xx for the given addresses and answers reads with $A0 + low nibble.
  void record_b(uint32_t first, uint32_t last) {
    io_set_write(first, last, sched_b_record);
    io_set_read(first, last, sched_b_read);
  }
  void reset() { cpu_reset(); }
  // Runs until a probe stops the run; false when nothing stopped it (cannot happen with a guard).
  bool run() {
    try {
      cpu_run();
    } catch (const sched_test_stop&) {
      return true;
    }
    return false;
  }
  // The PC that the last interrupt pushed (emulation mode: PCH, PCL, P from S + 1 upwards).
  uint16_t pushed_pc() const {
    uint16_t s = sched_probe_hits.back().s;
    return uint16_t(wram[0x100 | ((s + 2) & 0xFF)] | wram[0x100 | ((s + 3) & 0xFF)] << 8);
  }
};
