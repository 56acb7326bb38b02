// Zofnel's entry: start-up, command line, the run loop between emulation and menu, shutdown.
#include <allegro.h>
#include <allegro/internal/aintern.h>  // the mixer quality _sound_hq

#include <cstdio>

#include "cart/cart.h"
#include "cart/sram.h"
#include "core/emu.h"
#include "core/io.h"
#include "core/sched.h"
#include "frontend/config.h"
#include "frontend/diag.h"
#include "frontend/gui/gui.h"
#include "frontend/picture.h"
#include "frontend/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  io_init_tables();
  std::printf("Zofnel, version %s (%s)\n%s\n\n", "0.853", "12 December 2026", allegro_id);
  std::fflush(stdout);
  if (cfg_startup(argc, argv)) return 1;
  std::atexit(cfg_restore_cwd);
  cfg_load();
  // The settings file's sound_hq reaches the mixer through the library's own call.
  if (cfg_sound_installed) set_mixer_quality(_sound_hq);
  const char* names[2] = {};
  if (cmdline_parse(argc, argv, names, 1)) return 1;
  if (emu_init()) return 1;

  if (names[0]) {
    std::printf("Attempting to load %s\n", names[0]);
    if (!cart_load_by_name(names[0])) {
      std::printf("Failed to load cartridge ROM: %s\n", names[0]);
      return 1;
    }
    std::printf("\nPress any key to continue...");
    std::fflush(stdout);
    plat_wait_console_key();
    std::printf(" continuing...\n");
  }
  if (gui_enabled)
    if (const char* failure = gui_init()) {
      std::printf("%s", failure);
      return 1;
    }
  if (!gui_set_video_mode(screenmode)) return 1;

  int menu = 1;
  for (;;) {
    if (cart_loaded) emu_run();
    if (!gui_enabled) break;
    menu = gui_main_menu();
    if (menu != 0) break;
  }

  if (cart_loaded) sram_save(sram_path);
  // Every change made in the menus is in this file: losing it must not pass in silence.
  if (!cfg_save()) cfg_report_unwritten();
  plat_set_text_mode();
  remove_keyboard();
  if (cart_loaded) dbg_dump_registers();
  std::printf("\nThanks for using Zofnel - look out for future releases.\n");
  std::printf("Displayed frames: %u\n", sched_frames_drawn);
  bool menu_failed = gui_enabled && menu != 1;
  if (menu_failed) std::printf("GUI: %s\n", gui_exit_reasons[menu & 3]);
  emu_exit_hook();
  std::fflush(stdout);
  return menu_failed ? 1 : 0;
}
