// Shared set-up of the front-end tests: the library started without a display, a scratch
// folder, and a settings file made from text.
#pragma once
#include <filesystem>
#include <string>

// Starts the library once for the whole test program (configuration reader only).
void frontend_test_start_library();
// A fresh folder under the system's temporary directory, removed by the destructor.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir();
  ~ScratchDir();
  std::string file(const std::string& name) const { return (path / name).string(); }
};
std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);
// Puts every setting back to its state at program start, selects `cfg_text` as the settings
// file (none when it is empty) and sets cfg_file_path to the same file.
void frontend_test_select_config(const ScratchDir& dir, const std::string& cfg_text);
