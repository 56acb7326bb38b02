// Running the built zofnel program from a scratch folder, with or without a virtual display.
#pragma once
#include <string>
#include <vector>

#include "tests/frontend/frontend_support.h"

// The built program and its data file, copied into `dir` (so its settings file is written there).
std::string install_program(const ScratchDir& dir);

// An Xvfb server on a display number it picks itself; stopped at the end of the test program.
// Returns "" when Xvfb is not installed or does not come up.
std::string virtual_display();

struct ProcessResult {
  int status;  // exit status, or -1 when the program had to be killed
  std::string out;
};

// Runs the program with `args` in `dir`, standard input from /dev/null, DISPLAY set to
// `display` (unset when empty). Killed after `limit_seconds` if it has not ended by itself.
ProcessResult run_program(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& display,
                          int limit_seconds = 30);

// The same in two steps: start the program, later wait for its end. `as_nobody` runs it as the
// user nobody when the tests run as root, whom permissions do not bind.
struct RunningProgram {
  int pid;
  std::string out_path;
};
RunningProgram start_program(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& display,
                             bool as_nobody = false);
ProcessResult wait_program(const RunningProgram& program, int limit_seconds = 30);

// A tool run through the shell; its exit status.
int run_shell(const std::string& command);
