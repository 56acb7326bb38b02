/*
 * Splits paths at the last '/' only, joins the parts back, and checks files through stat, which
 * follows links. For example, "/roms/game.sfc" splits into dir "/roms/", name "game" and ext
 * ".sfc".
 */
#include "cart/path.h"

#include <strings.h>
#include <sys/stat.h>

std::string rom_path_too_long_text() {
  return "The path is longer than " + std::to_string(rom_path_limit) + " characters.";
}

rom_path_parts rom_path_split(const std::string& path) {
  rom_path_parts p;
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  p.dir = path.substr(0, start);
  size_t dot = path.rfind('.');
  // A dot before the last '/' is no extension, so "a.b/c" gets an empty ext.
  if (dot == std::string::npos || dot < start) dot = path.size();
  p.name = path.substr(start, dot - start);
  p.ext = path.substr(dot);
  return p;
}

std::string rom_path_merge(const rom_path_parts& p) { return p.drive + p.dir + p.name + p.ext; }

bool rom_path_ends_in_separator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool rom_ext_equals(const std::string& ext, const char* wanted) { return strcasecmp(ext.c_str(), wanted) == 0; }

bool rom_is_regular_file(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool rom_path_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Same device and inode, so two links to one file match.
bool rom_same_file(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
