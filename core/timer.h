// Frame pacing: the frame-rate timer's ticks, the frame-skip countdown and frames per second.
#pragma once
#include <atomic>
#include <cstdint>

// Counted by the host timer's thread, consumed by the emulation thread.
extern std::atomic<uint32_t> timer_frame_ticks;
extern std::atomic<uint32_t> timer_fps_ticks;
extern int32_t timer_frame_period;
extern uint32_t sched_frames_to_skip;
extern uint32_t sched_fps_count;
extern uint32_t sched_fps_value;
extern int32_t sched_frame_rate;

// Made by "new frame" when the countdown reached 0: sets the next countdown, may wait.
void sched_pacing_decision();
// The frames-per-second figure, after the pacing and at reset.
void sched_fps_update();
