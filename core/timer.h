// Frame pacing: the frame-rate timer's ticks, the frame-skip countdown and frames per second.
#pragma once
#include <atomic>
#include <cstdint>

// Counted by the host timer's thread, consumed by the emulation thread.
extern std::atomic<uint32_t> timer_frame_ticks;
extern std::atomic<uint32_t> timer_fps_ticks;
extern int32_t timer_frame_period;  // in ticks of 1/1193181 s
extern uint32_t sched_frames_to_skip;
extern uint32_t sched_fps_count;
extern uint32_t sched_fps_value;
extern int32_t sched_frame_rate;

// True while the frame timer is installed and counting; without it the pacing never waits.
extern bool timer_running;
// One short wait for the next tick (timer_idle_wait unless a test puts its own clock here).
extern void (*timer_wait)();

// The frame timer's callback: one more period counted.
void timer_frame_tick();
// Once per process: locks the callback and installs the library's timer system.
void timer_init();
// Installs the frame timer with the given period (when not running) / removes it.
void timer_start(int32_t period);
void timer_stop();
void timer_set_rate(int32_t period);
// About a millisecond of waiting.
void timer_idle_wait();

// Made by "new frame" when the countdown reached 0: sets the next countdown, may wait.
void sched_pacing_decision();
// The frames-per-second figure, after the pacing and at reset.
void sched_fps_update();
