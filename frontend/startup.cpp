#include "frontend/startup.h"

#include <allegro.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "cart/cart.h"
#include "frontend/config.h"
#include "frontend/input.h"
#include "frontend/picture.h"
#include "platform/platform.h"
#include "sound/snd.h"

uint8_t gui_enabled;
uint8_t cfg_sound_installed;
const char* const gui_exit_reasons[4] = {"Continue", "Normal exit", "Screen setup failure", "Memory allocation failure"};

int cfg_startup(int, char**) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (plat_start_library() != 0) {
    std::printf("%s\n", plat_start_error());
    return 1;
  }
  plat_identify_cpu();
  if (!plat_cpu_acceptable(plat_cpu)) {
    std::printf("Zofnel requires a 586-class CPU or better!\n");
    return 1;
  }
  set_display_switch_mode(SWITCH_BACKGROUND);
  set_window_title("Zofnel");
  set_close_button_callback(nullptr);

  char exe[fn_max_path], drive[fn_max_drive], dir[fn_max_dir];
  get_executable_name(exe, sizeof exe);
  fnsplit(exe, drive, dir, nullptr, nullptr);
  fnmerge(cfg_exe_dir, drive, dir, "", "");
  if (!getcwd(cfg_startup_cwd, sizeof cfg_startup_cwd)) {
    cfg_startup_cwd[0] = 0;
    std::printf("Failure getting current directory!\nReport this immediately!\n");
    return 1;
  }
  // A cut path would name some other file: refuse it rather than read or write there.
  if (std::snprintf(cfg_file_path, sizeof cfg_file_path, "%szofnel.cfg", cfg_exe_dir) >= int(sizeof cfg_file_path) ||
      std::snprintf(cfg_data_file_path, sizeof cfg_data_file_path, "%szofnel.dat", cfg_exe_dir) >=
          int(sizeof cfg_data_file_path)) {
    std::printf("Path too long: %s\n", cfg_exe_dir);
    return 1;
  }
  set_config_file(cfg_file_path);

  int buttons = install_mouse();
  input_mouse_present = buttons < 0 ? 0 : uint8_t(buttons);
  install_keyboard();
  input_install_key_callback();
  if (load_joystick_data(nullptr) != 0) install_joystick(JOY_TYPE_AUTODETECT);
  gui_enabled = 1;

  cfg_sound_installed = snd_install_driver();
  if (!cfg_sound_installed) std::fprintf(stderr, "No sound device found: sound is off.\n");
  return 0;
}

void cfg_restore_cwd() {
  if (cfg_startup_cwd[0] && chdir(cfg_startup_cwd) != 0) {
    // Nothing more can be done on the way out.
  }
}

void cmdline_print_usage() {
  std::fputs(
      "Usage: Zofnel [switches] [romname.ext] [switches]\n"
      "switches:\n"
      " -fl  Force LoROM memory map\n"
      " -fh  Force HiROM memory map\n"
      " -fi  Force interleaved ROM (only supported for HiROM)\n"
      " -fn  Force non-interleaved ROM\n"
      " -fvn Force NTSC video standard\n"
      " -fvp Force PAL video standard\n"
      " -h   Copier header exists\n"
      " -n   No copier header\n"
      " -m#  Set screen mode\n"
      " -se  Enable sound echo/FIR filter\n"
      " -sde Disable sound echo/FIR filter\n"
      " -sg  Enable sound gaussian filter\n"
      " -sdg Disable sound gaussian filter\n"
      " -ds  Disable sound\n"
      " -s   Enable sound (stereo)\n"
      " -sm  Enable sound (mono)\n"
      " -saveext RAM     Set extension for save RAM files\n"
      " -savedir .\\saves Set save directory\n"
      " -fps Start with frames-per-second (FPS) counter enabled\n"
      " -gui Enable GUI\n"
      " -cli Disable GUI\n"
      " -pt  Disable cache preloads    -pb  Enable cache preloads\n"
      " -pm  Enable MMX support        -pf  Enable FPU copies\n"
      " -pd  Disable MMX/FPU support\n",
      stdout);
}

// Absolute paths are how files are named here: a word starting with '/' is a ROM name when
// it names an existing file or has a second '/'; otherwise it is a DOS-style switch.
static bool cmdline_is_switch(const char* w) {
  if (w[0] == '-') return true;
  if (w[0] != '/') return false;
  struct stat st;
  return !std::strchr(w + 1, '/') && stat(w, &st) != 0;
}

// Returns the value word, or null after printing why it is refused.
static const char* cmdline_take_value(int argc, char** argv, int& i, cfg_value_kind kind) {
  const char* sw = argv[i];
  bool folder = kind == cfg_value_kind::folder;
  if (i + 1 >= argc) {
    std::printf(folder ? "Missing path for switch: %s\n" : "Invalid switch: %s\n", sw);
    return nullptr;
  }
  const char* value = argv[++i];
  switch (cfg_check_value(value, kind)) {
    case cfg_value_fault::none: return value;
    case cfg_value_fault::too_long: std::printf(folder ? "Path too long: %s\n" : "Extension too long: %s\n", value); break;
    default: std::printf("Invalid switch: %s\n", sw); break;
  }
  return nullptr;
}

static void cmdline_store(char* dst, size_t size, const char* value) {
  std::memset(dst, 0, size);
  std::snprintf(dst, size, "%s", value);
  cfg_changed = ~0u;
}

enum class cmdline_result { next, invalid, stop };

// One switch word (and its value word); `rest` is the word after its '-' or '/'.
static cmdline_result cmdline_switch(int argc, char** argv, int& i) {
  const char* rest = argv[i] + 1;
  size_t len = std::strlen(rest);
  auto is = [&](const char* name) { return strcasecmp(rest, name) == 0; };
  int c1 = len > 1 ? std::tolower(static_cast<unsigned char>(rest[1])) : 0;
  int c2 = len > 2 ? std::tolower(static_cast<unsigned char>(rest[2])) : 0;
  switch (std::tolower(static_cast<unsigned char>(rest[0]))) {
    case '?':
      if (len != 1) return cmdline_result::invalid;
      cmdline_print_usage();
      return cmdline_result::stop;
    case 'f':
      if (len == 2) {
        switch (c1) {
          case 'l': cart_force_map = 0; return cmdline_result::next;
          case 'h': cart_force_map = 1; return cmdline_result::next;
          case 'i': cart_force_interleave = 1; return cmdline_result::next;
          case 'n': cart_force_interleave = 0; return cmdline_result::next;
        }
      } else if (len == 3 && c1 == 'v' && (c2 == 'n' || c2 == 'p')) {
        cart_force_video = c2 == 'p';
        return cmdline_result::next;
      } else if (len == 3 && c1 == 'p' && c2 == 's') {
        video_show_fps = 0xFF;
        return cmdline_result::next;
      }
      return cmdline_result::invalid;
    case 'h':
      if (len != 1) return cmdline_result::invalid;
      cart_force_header = 1;
      return cmdline_result::next;
    case 'n':
      if (len != 1) return cmdline_result::invalid;
      cart_force_header = 0;
      return cmdline_result::next;
    case 'm': {
      char* end;
      unsigned long mode = std::strtoul(rest + 1, &end, 10);
      bool scanned = end != rest + 1;
      if (!scanned || mode > 5) cmdline_print_usage();
      if (scanned) {
        cfg_set_screenmode(uint8_t(mode));
        cfg_changed = ~0u;
      }
      return cmdline_result::next;
    }
    case 'c':
      if (!is("cli")) return cmdline_result::invalid;
      gui_enabled = 0;
      return cmdline_result::next;
    case 'g':
      if (!is("gui")) return cmdline_result::invalid;
      gui_enabled = 0xFF;
      return cmdline_result::next;
    case 'd':
      if (!is("ds")) return cmdline_result::invalid;
      cfg_set_outputsound(0);
      return cmdline_result::next;
    case 'r': {
      if (!is("romdir")) return cmdline_result::invalid;
      const char* v = cmdline_take_value(argc, argv, i, cfg_value_kind::folder);
      if (!v) return cmdline_result::stop;
      cmdline_store(romdirectory, sizeof romdirectory, v);
      return cmdline_result::next;
    }
    case 's': {
      if (is("savedir") || is("saveext")) {
        bool dir = is("savedir");
        const char* v = cmdline_take_value(argc, argv, i, dir ? cfg_value_kind::folder : cfg_value_kind::extension);
        if (!v) return cmdline_result::stop;
        if (dir)
          cmdline_store(savedirectory, sizeof savedirectory, v);
        else
          cmdline_store(saveextension, 255, v);
      } else if (is("sm")) {
        cfg_set_outputsound(1);
      } else if (is("s")) {
        cfg_set_outputsound(2);
      } else if (is("se") || is("sde")) {
        enable_echo = is("se");
      } else if (is("sg") || is("sdg")) {
        enable_gauss = is("sg");
      } else {
        return cmdline_result::invalid;
      }
      return cmdline_result::next;
    }
    case 'p':
      if (len == 2) {
        switch (c1) {
          case 'b': preload_cache = 0xFF; break;
          case 't': preload_cache = 0; break;
          case 'd': use_fpu_copies = use_mmx = 0; break;
          case 'f': use_fpu_copies = 0xFF; break;
          case 'm': use_mmx = 0xFF; use_fpu_copies = 0; break;
          default: return cmdline_result::invalid;
        }
      } else if (len == 3 && (c1 == 'b' || c1 == 't') && rest[2] == '2') {
        preload_cache_2 = c1 == 'b' ? 0xFF : 0;
      } else {
        return cmdline_result::invalid;
      }
      cfg_changed = ~0u;
      return cmdline_result::next;
  }
  return cmdline_result::invalid;
}

int cmdline_parse(int argc, char** argv, const char** names, int most) {
  int count = 0;
  for (int i = 1; i < argc; i++) {
    const char* w = argv[i];
    if (!cmdline_is_switch(w)) {
      if (count >= most) {
        cmdline_print_usage();
        return 1;
      }
      names[count++] = w;
      continue;
    }
    switch (cmdline_switch(argc, argv, i)) {
      case cmdline_result::next:
        break;
      case cmdline_result::invalid:
        std::printf("Invalid switch: %s\n", w);
        cmdline_print_usage();
        return 1;
      case cmdline_result::stop:
        if (w[1] != '?') cmdline_print_usage();
        return 1;
    }
  }
  if (gui_enabled || count > 0) {
    if (count < most) names[count] = nullptr;
    return 0;
  }
  if (!cfg_changed) {
    cmdline_print_usage();
    return 1;
  }
  if (cfg_save())
    std::printf("Configuration updated\n");
  else
    cfg_report_unwritten();
  return 1;
}
