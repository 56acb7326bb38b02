#include "tests/frontend/frontend_support.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "frontend/config.h"
#include "frontend/input.h"
#include "platform/platform.h"

void frontend_test_start_library() {
  static bool started = false;
  if (!started) {
    ASSERT_EQ(plat_start_library_headless(), 0) << plat_start_error();
    started = true;
  }
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("zofnel_test_" + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path, ec);
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void frontend_test_select_config(const ScratchDir& dir, const std::string& cfg_text) {
  frontend_test_start_library();
  // The program-start values of what the reader, the command line and start-up change.
  cfg_version = 0;
  std::snprintf(saveextension, sizeof saveextension, "SRM");
  savedirectory[0] = romdirectory[0] = 0;
  cfg_set_screenmode(1);
  cfg_set_outputsound(2);
  cfg_changed = 0;
  plat_cpu = {};
  input_mouse_present = 0;
  std::string path = dir.file("zofnel.cfg");
  std::remove(path.c_str());
  if (!cfg_text.empty()) write_text_file(path, cfg_text);
  std::snprintf(cfg_file_path, sizeof cfg_file_path, "%s", path.c_str());
  set_config_file(cfg_file_path);
}
