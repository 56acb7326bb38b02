// Path helpers of the cartridge files: split a path into drive, folder, name and extension, join
// them again, and the file checks the loaders share.
#pragma once
#include <climits>
#include <cstddef>
#include <string>

// The longest path the loaders accept; longer ones are refused, never cut.
constexpr size_t rom_path_limit = PATH_MAX - 1;
// The reason given for a longer one.
std::string rom_path_too_long_text();

struct rom_path_parts {
  std::string drive;  // always empty on this platform
  std::string dir;    // up to and including the last '/'
  std::string name;   // the last component without its extension
  std::string ext;    // from the last '.' of the last component, dot included
};

rom_path_parts rom_path_split(const std::string& path);
std::string rom_path_merge(const rom_path_parts& parts);
bool rom_path_ends_in_separator(const std::string& path);
bool rom_ext_equals(const std::string& ext, const char* wanted);  // ignoring case

// True for a regular file (never a folder, FIFO or device: opening those could block or mislead).
bool rom_is_regular_file(const char* path);
bool rom_path_exists(const char* path);
// True when both paths name the same existing file.
bool rom_same_file(const char* a, const char* b);
