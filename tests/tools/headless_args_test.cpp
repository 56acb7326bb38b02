// The runner refuses bad arguments with a message and status 1, before it loads anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct Outcome {
  int status;
  std::string output;
};

Outcome run_headless(const std::string& args) {
  std::string command = std::string(ZOFNEL_HEADLESS) + " " + args + " 2>&1";
  Outcome r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.output.append(buffer, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(HeadlessArguments, RefusedWithMessageAndStatusOne) {
  const std::string rom = test_rom_path("reset_smoke");
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"", "No ROM given"},
      {"--frames 10", "No ROM given"},
      {rom + " --frames", "Invalid value for --frames: (missing)"},
      {rom + " --frames 0", "Invalid value for --frames: 0"},
      {rom + " --frames 12x", "Invalid value for --frames: 12x"},
      {rom + " --frames 99999999999", "Invalid value for --frames: 99999999999"},
      {rom + " --press A", "Invalid value for --press: A"},
      {rom + " --press Z@3", "Invalid value for --press: Z@3"},
      {rom + " --press A@5-4", "Invalid value for --press: A@5-4"},
      {rom + " --press A@5-", "Invalid value for --press: A@5-"},
      {rom + " --dump-vram", "Missing file name for --dump-vram"},
      {rom + " --picture", "Missing file name for --picture"},
      {rom + " -m2", "Invalid argument: -m2"},
      {rom + " " + rom, "Invalid argument: " + rom},
      {"/nonexistent/rom.sfc", "Failed to load cartridge ROM: /nonexistent/rom.sfc"},
  };
  for (const auto& c : cases) {
    Outcome r = run_headless(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    EXPECT_EQ(r.output.find("frames="), std::string::npos) << c.args;
  }
}

TEST(HeadlessArguments, FullRunEndsWithTheFrameLine) {
  Outcome r = run_headless(test_rom_path("reset_smoke") + " --frames 5 --press a@1-3 --press Start@4 -fl -N");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\nframes=5 seconds="), std::string::npos) << r.output;
}

}  // namespace
