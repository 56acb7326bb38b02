// Stand-in until frame pacing lands: every frame drawn, no waiting.
#include "core/timer.h"

std::atomic<uint32_t> timer_frame_ticks;
std::atomic<uint32_t> timer_fps_ticks;
int32_t timer_frame_period = 19853;
uint32_t sched_frames_to_skip = 1;
uint32_t sched_fps_count;
uint32_t sched_fps_value;
int32_t sched_frame_rate = 60;

void sched_pacing_decision() { sched_frames_to_skip = 1; }
void sched_fps_update() {}
