#include "platform/platform.h"

#include <allegro.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

plat_cpu_info plat_cpu;

static char plat_error_text[ALLEGRO_ERROR_SIZE + 64];

static int plat_start(int system_id) {
  plat_error_text[0] = 0;
  if (install_allegro(system_id, &errno, atexit) == 0) return 0;
  // The library fails without a word when, for instance, there is no display to open.
  if (allegro_error[0])
    std::snprintf(plat_error_text, sizeof plat_error_text, "%s", allegro_error);
  else
    std::snprintf(plat_error_text, sizeof plat_error_text,
                  "Allegro could not start (no display or no usable system driver)");
  return 1;
}

int plat_start_library() { return plat_start(SYSTEM_AUTODETECT); }
int plat_start_library_headless() { return plat_start(SYSTEM_NONE); }
const char* plat_start_error() { return plat_error_text; }

void plat_identify_cpu() {
  plat_cpu.family = cpu_family;
  plat_cpu.model = cpu_model;
  std::snprintf(plat_cpu.vendor, sizeof plat_cpu.vendor, "%s", cpu_vendor);
  plat_cpu.has_fpu = (cpu_capabilities & CPU_FPU) != 0;
  plat_cpu.has_mmx = (cpu_capabilities & CPU_MMX) != 0;
}

bool plat_cpu_acceptable(const plat_cpu_info& cpu) { return cpu.family == 0 || cpu.family > 4; }

static void fn_copy(char* dst, size_t size, const char* src, size_t len) {
  if (!dst) return;
  if (len >= size) len = size - 1;
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
  int flags = 0;
  size_t len = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  size_t name_start = slash ? size_t(slash - path) + 1 : 0;
  const char* dot = std::strrchr(path + name_start, '.');
  size_t name_end = dot ? size_t(dot - path) : len;
  fn_copy(drive, fn_max_drive, path, 0);
  fn_copy(dir, fn_max_dir, path, name_start);
  fn_copy(name, fn_max_file, path + name_start, name_end - name_start);
  fn_copy(ext, fn_max_ext, path + name_end, len - name_end);
  if (name_start) flags |= FNS_DIRECTORY;
  if (name_end > name_start) flags |= FNS_FILENAME;
  if (dot) flags |= FNS_EXTENSION;
  if (std::strpbrk(path, "*?")) flags |= FNS_WILDCARDS;
  return flags;
}

void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
  std::snprintf(path, fn_max_path, "%s%s%s%s", drive ? drive : "", dir ? dir : "", name ? name : "",
                ext ? ext : "");
}

int plat_set_window_mode(int width, int height) {
  set_color_depth(16);
  return set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) == 0 ? 0 : 1;
}

void plat_set_text_mode() {
  if (system_driver) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
}

std::string plat_error_words(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENAMETOOLONG: return "the name is too long";
  }
  std::string words = std::strerror(error);
  if (!words.empty()) words[0] = char(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

void plat_wait_console_key() {
  if (!isatty(STDIN_FILENO)) return;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c;
  while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
