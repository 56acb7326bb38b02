// Shared helpers of the test executables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The third-party conformance folder, or "" when it is not there (tests then skip).
std::string test_conformance_dir();
// A test ROM assembled by the build (tests/roms/NAME.s).
std::string test_rom_path(const std::string& name);

// A flat 16 MB address space: every 8 KB block maps straight into `memory`.
struct TestFlatBus {
  std::vector<uint8_t> memory;
  explicit TestFlatBus(uint8_t access_time = 8);
};

// Runs the executor from the current registers until `cycles` master cycles have passed, then
// leaves; with cycles = 1 exactly one instruction runs. Returns the cycles the run took.
int32_t test_run_cycles(int32_t cycles);
