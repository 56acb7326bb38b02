#include "frontend/config.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>  // the mixer quality _sound_hq

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "frontend/input.h"
#include "frontend/picture.h"
#include "platform/platform.h"

float cfg_version;
char saveextension[256] = "SRM";
char savedirectory[260];
char romdirectory[260];
uint8_t screenmode = 1;
uint32_t process;
int8_t stretch_x, stretch_y;
int maxframeskip = 60;
int minframeskip = 0;
int emulatespc = 1;
int outputsound = 2;
uint32_t sound_bits = 16;
uint8_t enable_echo = 1, enable_gauss = 1;
uint8_t use_mmx, use_fpu_copies, preload_cache, preload_cache_2;
uint8_t controller_1_type, controller_2_type;
int32_t snes_pad_1_keys[12];
int32_t snes_pad_2_keys[12];
uint8_t cfg_screenmode_choice = 1;
int cfg_outputsound_choice = 2;
uint32_t cfg_changed;
char cfg_exe_dir[260];
char cfg_file_path[260];
char cfg_data_file_path[260];
char cfg_startup_cwd[260];

static const char cfg_default_pad_keys[] = "45 39 41 43  5  4 23 19 17  1 65 66";

void cfg_set_screenmode(uint8_t mode) { screenmode = cfg_screenmode_choice = mode; }
void cfg_set_outputsound(int mode) { outputsound = cfg_outputsound_choice = mode; }

void cfg_screenmode_in_force(uint8_t mode) {
  screenmode = mode;
  if (cfg_screenmode_choice >= std::size(video_mode_table)) cfg_screenmode_choice = mode;
}

// Files up to 0.842 knew a seventh screen mode; from 0.843 on there are six.
static uint8_t cfg_clamp_screenmode(unsigned m) {
  double v = cfg_version;
  if (v >= 0.72 && v <= 0.842 && m > 6) return 0;
  if (v >= 0.843 && m > 5) return 0;
  return uint8_t(m);
}

static uint32_t cfg_snap_frameskip(uint32_t v, uint32_t zero_becomes) {
  if (v > 60) return 60;
  if (v > 30 && v < 60) return 30;
  if (v > 20 && v < 30) return 20;
  if (v > 15 && v < 20) return 15;
  if (v > 10 && v < 15) return 10;
  if (v == 0) return zero_becomes;
  return v;
}

static int8_t cfg_clamp_stretch(int value) {
  int8_t v = int8_t(uint8_t(value));
  return v < 0 ? 0 : v > 16 ? 16 : v;
}

static uint8_t cfg_clamp_controller(int value) {
  uint8_t v = uint8_t(value);
  if (v == 2) return input_mouse_present ? 2 : 0;
  return v > 2 ? 0 : v;
}

cfg_value_fault cfg_check_value(const char* value, cfg_value_kind kind) {
  bool extension = kind == cfg_value_kind::extension;
  if (std::strlen(value) > (extension ? 254u : 259u)) return cfg_value_fault::too_long;
  for (const char* c = value; *c; c++)
    if (std::iscntrl(static_cast<unsigned char>(*c))) return cfg_value_fault::control_character;
  if (extension && (std::strpbrk(value, "/\\") || std::strstr(value, ".."))) return cfg_value_fault::separator;
  return cfg_value_fault::none;
}

// A value that the command line would refuse is not taken from the file either: the default
// stands, and one line says why.
static void cfg_read_value(const char* section, const char* key, const char* def, char* dst, size_t size,
                           cfg_value_kind kind) {
  const char* value = get_config_string(section, key, def);
  const char* fault = nullptr;
  switch (cfg_check_value(value, kind)) {
    case cfg_value_fault::none: break;
    case cfg_value_fault::too_long:
      fault = kind == cfg_value_kind::extension ? "is longer than 254 characters" : "is longer than 259 characters";
      break;
    case cfg_value_fault::control_character: fault = "holds a control character"; break;
    case cfg_value_fault::separator: fault = "holds a folder separator or \"..\""; break;
  }
  if (fault) {
    std::printf("The %s in %s %s; the default is used instead.\n", key, cfg_file_path, fault);
    value = def;
  }
  std::memset(dst, 0, size);
  std::strncpy(dst, value, size - 1);
}

// Twelve decimal numbers separated by white space. A number outside the control codes names no
// control and is kept as one (within 32 bits): moved onto a real key it would press that key.
// Returns how many were converted.
static int cfg_scan_pad_keys(const char* text, int32_t* codes) {
  int n = 0;
  while (n < 12) {
    char* end;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) break;
    codes[n++] = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    text = end;
  }
  return n;
}

static void cfg_read_pad_keys(const char* key, int32_t* codes) {
  char text[81] = {};
  std::strncpy(text, get_config_string("input", key, cfg_default_pad_keys), 80);
  if (cfg_scan_pad_keys(text, codes) < 12) cfg_scan_pad_keys(cfg_default_pad_keys, codes);
}

void cfg_read_keys() {
  cfg_set_screenmode(cfg_clamp_screenmode(get_config_int("display", "screenmode", 1) & 0xFF));
  get_config_int("display", "process", 0);
  process = 0;
  stretch_x = cfg_clamp_stretch(get_config_int("display", "stretch_x", 0));
  stretch_y = cfg_clamp_stretch(get_config_int("display", "stretch_y", 0));
  maxframeskip = int(cfg_snap_frameskip(uint32_t(get_config_int("display", "maxframeskip", 60)), 1));
  minframeskip = int(cfg_snap_frameskip(uint32_t(get_config_int("display", "minframeskip", 0)), 0));
  if (minframeskip > maxframeskip) minframeskip = maxframeskip;
  cfg_read_value("paths", "saveextension", "SRM", saveextension, 255, cfg_value_kind::extension);
  cfg_read_value("paths", "savedirectory", "", savedirectory, 260, cfg_value_kind::folder);
  cfg_read_value("paths", "romdirectory", "", romdirectory, 260, cfg_value_kind::folder);
  emulatespc = get_config_int("hardware", "emulatespc", 1) & 0xFF;
  int sound = get_config_int("hardware", "outputsound", 2) & 0xFF;
  cfg_set_outputsound(sound <= 2 ? sound : 0);
  sound_bits = get_config_int("audio", "sound_bits", 16) == 8 ? 8 : 16;
  unsigned hq = unsigned(get_config_int("audio", "sound_hq", 1));
  _sound_hq = hq > 2 ? 1 : int(hq);
  enable_echo = uint8_t(get_config_int("audio", "enable_echo", 1));
  enable_gauss = uint8_t(get_config_int("audio", "enable_gauss", 1));

  const plat_cpu_info& cpu = plat_cpu;
  use_mmx = cpu.has_mmx ? uint8_t(get_config_int("extras", "use_mmx", -1)) : 0;
  bool intel_p5 = cpu.family == 5 && cpu.model != 5 && use_mmx == 0 && std::strcmp(cpu.vendor, "GenuineIntel") == 0;
  use_fpu_copies = cpu.has_fpu ? uint8_t(get_config_int("extras", "use_fpu_copies", intel_p5)) : 0;
  preload_cache = uint8_t(get_config_int("extras", "preload_cache", cpu.family == 5 && cpu.model != 5));
  preload_cache_2 = preload_cache ? preload_cache : uint8_t(get_config_int("extras", "preload_cache_2", cpu.family == 5));

  controller_1_type = cfg_clamp_controller(get_config_int("input", "controller_1_type", 0));
  controller_2_type = cfg_clamp_controller(get_config_int("input", "controller_2_type", 0));
  cfg_read_pad_keys("snes_pad_1_keys", snes_pad_1_keys);
  cfg_read_pad_keys("snes_pad_2_keys", snes_pad_2_keys);
}

int cfg_load() {
  float v = get_config_float("base", "version", 0);
  cfg_version = v;
  // v x 8192 truncated is 6987: compared as a range, so no value in the file can overflow.
  double scaled = double(v) * 8192;
  if (scaled >= 6987 && scaled < 6988) {
    cfg_read_keys();
    return 0;
  }
  cfg_read_keys();
  // Before 0.843 the modes were numbered differently.
  if (double(v) < 0.843) {
    static const uint8_t old_to_new[7] = {0, 1, 1, 1, 0, 1, 2};
    if (screenmode < 7) cfg_set_screenmode(old_to_new[screenmode]);
  }
  cfg_version = 0.853f;
  cfg_changed = ~0u;
  return 0;
}

static void cfg_write_pad(FILE* f, const char* key, const int32_t* k) {
  std::fprintf(f, "%s=%d %d %d %d %d %d %d %d %d %d %d %d\n", key, k[0], k[1], k[2], k[3], k[4], k[5], k[6],
               k[7], k[8], k[9], k[10], k[11]);
}

static void cfg_write(FILE* f) {
  std::fprintf(f,
               "# Zofnel Configuration file\n"
               "\n"
               "# Do not edit [base] section, or all settings may be lost!\n"
               "\n"
               "[base]\n"
               "version=%s\n"
               "\n"
               "# Important paths and file-related settings\n"
               "[paths]\n"
               "saveextension=%s\n"
               "savedirectory=%s\n"
               "romdirectory=%s\n"
               "\n",
               "0.853", saveextension, savedirectory, romdirectory);
  std::fprintf(f,
               "# Display settings\n"
               "[display]\n"
               "# Available screen modes:\n"
               "#  0:320x200x16b VESA2     1:320x240x16b VESA2     2:640x480x16b VESA2\n"
               "#  3:800x600x16b VESA2     4:960x720x16b VESA2     5:1024x768x16b VESA2\n"
               "screenmode=%d\n"
               "\n"
               "# Available screen processing methods:\n"
               "#  0:none\n"
               "process=%d\n"
               "\n"
               "# Stretch in horizontal (x) or vertical (y) directions:\n"
               "#  0:no stretch   1:stretch   2+: zoom in by that factor\n"
               "stretch_x=%d\n"
               "stretch_y=%d\n"
               "\n",
               cfg_screenmode_choice, int(process), stretch_x, stretch_y);
  std::fprintf(f,
               "# These specify how many frames to skip.\n"
               "# maxframeskip sets the maximum number of frames that will be skipped before\n"
               "#  a frame is drawn.\n"
               "# minframeskip sets the number of frames that will always be skipped before\n"
               "#  a frame is drawn. a min skip of 0 tells Zofnel to wait for at least one\n"
               "#  timer tick (50/60Hz) to have passed before emulating a frame (to slow\n"
               "#  down machines that are running too fast)\n"
               "# 'minframeskip' will never be above 'maxframeskip' - when loaded,\n"
               "#  'maxframeskip' has precedence over 'minframeskip'.\n"
               "# Setting 'minframeskip' and 'maxframeskip' to the same number effectively\n"
               "#  disables all speed-throttling.\n"
               "minframeskip=%d\n"
               "maxframeskip=%d\n"
               "\n",
               minframeskip, maxframeskip);
  std::fprintf(f,
               "# Emulated hardware options\n"
               "[hardware]\n"
               "# The following option selects emulation of SPC (1) or APU skip (0).\n"
               "emulatespc=%d\n"
               "# The following option selects whether to: (0) disable sound;\n"
               "# (1) generate mono sound; (2) generate stereo sound.\n"
               "# This option is ignored if SPC is disabled (emulatespc=0).\n"
               "outputsound=%d\n"
               "\n",
               uint8_t(emulatespc), int8_t(cfg_outputsound_choice));
  std::fprintf(f,
               "# Audio output options\n"
               "[audio]\n"
               "# The following option selects size of audio samples output.\n"
               "# Valid values: 8 or 16 (default).\n"
               "sound_bits=%d\n"
               "# The following option selects Allegro mixing quality.\n"
               "# 0 = fast 8-bit, 1 (default) = 16-bit, 2 = 16-bit interpolated.\n"
               "sound_hq=%d\n"
               "# The following option determines if the SNES echo effect\n"
               "# and its corresponding FIR filter and SPC RAM update are\n"
               "# emulated.\n"
               "# Valid values: 0 = don't emulate, 1 = emulate (default).\n"
               "enable_echo=%d\n"
               "# The following option determines if the SNES 4-point pitch-\n"
               "# regulated gaussian interpolation of sample data is emulated.\n"
               "# Valid values: 0 = don't emulate, 1 = emulate (default).\n"
               "enable_gauss=%d\n"
               "\n",
               int(sound_bits), _sound_hq, int8_t(enable_echo), int8_t(enable_gauss));
  std::fprintf(f,
               "# Extra options that don't fit elsewhere\n"
               "[extras]\n"
               "# The following option determines if the FPU will be used to copy\n"
               "# data, if available (0 = don't use).\n"
               "use_fpu_copies=%d\n"
               "# The following option determines if MMX instructions will be used,\n"
               "# if available (0 = don't use).\n"
               "use_mmx=%d\n"
               "# The following options determine if memory will be preloaded into\n"
               "# the cache when it is expected it may help (0 = don't preload).\n"
               "preload_cache=%d\n"
               "preload_cache_2=%d\n"
               "\n",
               use_fpu_copies != 0, use_mmx != 0, preload_cache != 0, preload_cache_2 != 0);
  std::fprintf(f,
               "# Input and controller options\n"
               "[input]\n"
               "# You can select joypad, mouse, or none for emulation on\n"
               "# each controller.\n"
               "controller_1_type=%d\n"
               "controller_2_type=%d\n"
               "\n"
               "# Here you will find the control mappings for controller 1\n"
               "# the numbers you see are scan codes, use the \"Define Keys\"\n"
               "# option in the GUI to alter the keys, it's far easier!\n"
               "\n"
               "# Up Down Left Right A B X Y L R Select Start\n",
               controller_1_type, controller_2_type);
  cfg_write_pad(f, "snes_pad_1_keys", snes_pad_1_keys);
  std::fputs("\n# Player 2's mappings are found here, see above.\n", f);
  cfg_write_pad(f, "snes_pad_2_keys", snes_pad_2_keys);
}

int cfg_save_error;

bool cfg_save() {
  char temp[sizeof cfg_file_path + 8];
  std::snprintf(temp, sizeof temp, "%s.new", cfg_file_path);
  errno = 0;
  FILE* f = std::fopen(temp, "w");
  if (!f) {
    cfg_save_error = errno;
    return false;
  }
  cfg_write(f);
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(temp, cfg_file_path) == 0) return true;
  cfg_save_error = errno ? errno : EIO;
  std::remove(temp);
  return false;
}

void cfg_report_unwritten() {
  std::printf("Configuration could not be written to %s: %s\n", cfg_file_path, plat_error_words(cfg_save_error).c_str());
}
