#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/sched.h"

std::string test_conformance_dir() {
  const char* env = std::getenv("ZOFNEL_CONFORMANCE_DIR");
  std::string dir = env && *env ? env : ZOFNEL_CONFORMANCE_DIR;
  if (dir.empty() || !std::filesystem::is_directory(dir)) return "";
  return dir;
}

std::string test_rom_path(const std::string& name) { return std::string(ZOFNEL_ROM_DIR) + "/" + name + ".sfc"; }

TestFlatBus::TestFlatBus(uint8_t access_time) : memory(1 << 24) {
  bus_clear_map(access_time);
  for (int b = 0; b < bus_block_count; b++) {
    uint32_t address = uint32_t(b) << bus_block_shift;
    bus_read_base[b] = bus_write_base[b] = bus_make_base(memory.data() + address, address);
  }
}

static sched_flow test_leave() { return sched_flow::leave; }

int32_t test_run_cycles(int32_t cycles) {
  cpu_regs.cycle_pos = 0;
  cpu_regs.event_cycle = cycles;
  sched_next_handler = sched_line_event_handler = test_leave;
  cpu_regs.sched_line_event_cycle = cycles;
  cpu_execute();
  return cpu_regs.cycle_pos;
}
