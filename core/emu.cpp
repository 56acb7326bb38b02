/*
 * Drives the emulator. emu_set_timing copies one of two constant tables into the timer, the
 * scheduler and the SPC700 clock ratio, so switching standard changes every rate together.
 * emu_init sets up the timer, the render buffers, the video tables and sound. emu_run installs
 * either the real APU ports or the skip stubs and runs the CPU between timer start and stop, with
 * sound resumed and paused around it. emu_spc_state_valid records whether the last run emulated
 * the sound processor.
 */
#include "core/emu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "cart/sram.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/sched.h"
#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/picture.h"
#include "sound/apu.h"
#include "video/ppu.h"
#include "video/render/render.h"

// Starts nonzero so that the first run with the sound processor does not reset the units again.
uint8_t emu_spc_state_valid = 0xFF;
uint8_t emu_stat78_pal;

struct emu_timing {
  uint8_t stat78;
  int32_t frame_period;
  int32_t frame_rate;
  uint32_t last_line;
  uint32_t spc_num, spc_den;  // the SPC700's 1.024 MHz over the master clock
};

static constexpr emu_timing emu_ntsc = {0x00, 19853, 60, 261, 5632, 118125};
static constexpr emu_timing emu_pal = {0x10, 23860, 50, 311, 102400, 2128137};

static void emu_set_timing(const emu_timing& t) {
  emu_stat78_pal = t.stat78;
  timer_set_rate(t.frame_period);
  sched_frame_rate = t.frame_rate;
  sched_last_line = t.last_line;
  spc_clock_num = t.spc_num;
  spc_clock_den = t.spc_den;
}

void emu_set_ntsc() { emu_set_timing(emu_ntsc); }
void emu_set_pal() { emu_set_timing(emu_pal); }

int emu_init() {
  timer_init();
  video_render_target = {};
  if (!render_buffers_create()) return 1;
  // Either failure makes emu_init return 1; 0 means success.
  if (!video_render_target_create(16, 256, 239, 0, 0, &video_render_target)) return 1;
  video_init_tables();
  if (outputsound == 1) {
    snd_start(0);
  } else if (outputsound == 2) {
    // Mode 2 tries snd_start(1) and falls back to snd_start(0) if that fails.
    if (!snd_start(1)) snd_start(0);
  }
  return 0;
}

static void emu_reset_units() {
  mmap_build_speed_map();
  cpu_reset();
  spc_reset();
  apu_skip_reset();
  dsp_reset();
}

void emu_reset() {
  emu_reset_units();
  emu_spc_state_valid = 0xFF;
}

void emu_clear_memory() {
  std::memset(spc_ram + 0x10000, 0xFF, 0x10000);
  // Alternating 32-byte blocks: block 0 gets 0x00, block 32 gets 0xFF, block 64 gets 0x00, and so
  // on.
  for (uint32_t block = 0; block < 0x10000; block += 32) std::memset(spc_ram + block, block & 32 ? 0xFF : 0x00, 32);
  // Copied after the fill so the I/O page copy matches the bytes at $F0 onward.
  std::memcpy(spc_io_page_ram, spc_ram + 0xF0, sizeof spc_io_page_ram);
  std::memset(wram, 0x55, sizeof wram);
  std::memset(ppu_vram, 0, sizeof ppu_vram);
}

void emu_fill_sram() {
  // Only when SRAM exists. The fill covers the larger of sram_size and 8192 bytes.
  if (sram_size) std::memset(sram_image, 0xAA, std::max<uint32_t>(sram_size, 8192));
}

void emu_run() {
  if (!cart_loaded) return;
  if (emulatespc)
    apu_ports_install();
  else
    apu_skip_install();
  // A run with the sound processor after runs without it starts the console afresh.
  if (emulatespc && !emu_spc_state_valid) emu_reset_units();
  // Remembered so the next run can tell whether the sound state is stale.
  emu_spc_state_valid = uint8_t(emulatespc);
  if (outputsound) snd_resume();
  timer_start(timer_frame_period);
  cpu_run();
  timer_stop();
  if (outputsound) snd_pause();
}

void emu_exit_hook() {}
