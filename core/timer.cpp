#include "core/timer.h"

#include <allegro.h>

#include "frontend/config.h"
#include "frontend/input.h"
#include "platform/platform.h"

std::atomic<uint32_t> timer_frame_ticks;
std::atomic<uint32_t> timer_fps_ticks;
int32_t timer_frame_period = 19853;
uint32_t sched_frames_to_skip = 1;
uint32_t sched_fps_count;
uint32_t sched_fps_value;
int32_t sched_frame_rate = 60;
bool timer_running;
void (*timer_wait)() = timer_idle_wait;

static bool timer_locked;
static bool timer_installed;

// Runs on the library's timer thread: two increments and nothing else.
void timer_frame_tick() {
  timer_frame_ticks.fetch_add(1, std::memory_order_relaxed);
  timer_fps_ticks.fetch_add(1, std::memory_order_relaxed);
}

void timer_init() {
  if (!timer_locked) {
    plat_lock_code(reinterpret_cast<const void*>(&timer_frame_tick), 64);
    plat_lock_data(&timer_frame_ticks, sizeof timer_frame_ticks);
    plat_lock_data(&timer_fps_ticks, sizeof timer_fps_ticks);
    timer_locked = true;
  }
  if (!timer_installed) timer_installed = install_timer() == 0;
}

void timer_start(int32_t period) {
  if (timer_running || !timer_installed) return;
  timer_running = install_int_ex(timer_frame_tick, period) == 0;
}

void timer_stop() {
  if (!timer_running) return;
  remove_int(timer_frame_tick);
  timer_running = false;
}

void timer_set_rate(int32_t period) { timer_frame_period = period; }

void timer_idle_wait() { rest(1); }

void sched_pacing_decision() {
  uint32_t most = maxframeskip > 0 ? uint32_t(maxframeskip) : 1;
  uint32_t least = minframeskip > 0 ? uint32_t(minframeskip) : 0;
  if (input_fast_forward_held()) {
    sched_frames_to_skip = most;
    timer_frame_ticks = 0;
    return;
  }
  // Without a running timer no tick would ever come, so the frame goes ahead at once.
  if (least == 0)
    while (timer_frame_ticks.load() == 0 && timer_running) timer_wait();
  uint32_t t = timer_frame_ticks.load();
  if (t >= most) {
    sched_frames_to_skip = most;
    timer_frame_ticks = 0;
    return;
  }
  timer_frame_ticks.fetch_sub(t);  // ticks that arrived since the read survive
  uint32_t countdown = t > least ? t : least;
  sched_frames_to_skip = countdown ? countdown : 1;
}

void sched_fps_update() {
  uint32_t ticks = timer_fps_ticks.load();
  uint32_t rate = uint32_t(sched_frame_rate);
  if (ticks < rate) return;
  sched_fps_value = ticks > rate && sched_fps_count <= 1 ? 0 : sched_fps_count;
  timer_fps_ticks = 0;
  sched_fps_count = 0;
}
