// Frame pacing against a fake frame timer.
#include <allegro.h>
#include <gtest/gtest.h>

#include "core/timer.h"
#include "frontend/config.h"

namespace {

// A clock whose every wait lets one frame period pass.
int fake_waits;
void fake_wait() {
  fake_waits++;
  timer_frame_tick();
}

struct PacingCase {
  int min, max;
  uint32_t ticks;  // periods counted since the last drawn frame
  bool fast_forward;
  uint32_t countdown, ticks_after;
  int waits;
};

TEST(FramePacing, DecisionTable) {
  const PacingCase cases[] = {
      {0, 1, 0, false, 1, 0, 1},    // in time: waits for its tick, every frame drawn
      {0, 1, 5, false, 1, 0, 0},    // a backlog is dropped
      {0, 10, 1, false, 1, 0, 0},   // full speed
      {0, 10, 3, false, 3, 0, 0},   // three periods late: two frames emulated undrawn
      {0, 10, 10, false, 10, 0, 0}, // saturated: the excess is dropped
      {0, 10, 25, false, 10, 0, 0},
      {2, 10, 0, false, 2, 0, 0},   // a minimum skip never waits
      {2, 10, 1, false, 2, 0, 0},
      {2, 10, 4, false, 4, 0, 0},
      {0, 10, 0, true, 10, 0, 0},   // fast-forward: most frames skipped, no waiting
      {0, 10, 7, true, 10, 0, 0},
      {0, 60, 0, true, 60, 0, 0},
  };
  for (const PacingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "min " << c.min << " max " << c.max << " ticks " << c.ticks << " ff "
                                    << c.fast_forward);
    minframeskip = c.min;
    maxframeskip = c.max;
    timer_frame_ticks = c.ticks;
    key[KEY_TILDE] = c.fast_forward;
    timer_running = true;
    timer_wait = fake_wait;
    fake_waits = 0;
    sched_pacing_decision();
    EXPECT_EQ(sched_frames_to_skip, c.countdown);
    EXPECT_EQ(timer_frame_ticks.load(), c.ticks_after);
    EXPECT_EQ(fake_waits, c.waits);
  }
  key[KEY_TILDE] = 0;
  timer_running = false;
  timer_wait = timer_idle_wait;
}

TEST(FramePacing, WithoutARunningTimerTheFrameNeverWaitsAndNeverFreezes) {
  minframeskip = 0;
  maxframeskip = 10;
  timer_frame_ticks = 0;
  timer_running = false;
  fake_waits = 0;
  timer_wait = fake_wait;
  sched_pacing_decision();
  EXPECT_EQ(fake_waits, 0);
  EXPECT_EQ(sched_frames_to_skip, 1u);  // the countdown is never 0
  timer_wait = timer_idle_wait;
}

TEST(FramePacing, FramesPerSecond) {
  sched_frame_rate = 60;
  // 60 ticks with 45 drawn frames: the figure is 45.
  timer_fps_ticks = 59;
  sched_fps_count = 45;
  sched_fps_value = 7;
  sched_fps_update();
  EXPECT_EQ(sched_fps_value, 7u);  // not a second yet
  timer_fps_ticks = 60;
  sched_fps_update();
  EXPECT_EQ(sched_fps_value, 45u);
  EXPECT_EQ(sched_fps_count, 0u);
  EXPECT_EQ(timer_fps_ticks.load(), 0u);
  // More than a second with at most one drawn frame shows 0.
  timer_fps_ticks = 200;
  sched_fps_count = 1;
  sched_fps_update();
  EXPECT_EQ(sched_fps_value, 0u);
  timer_fps_ticks = 61;
  sched_fps_count = 2;
  sched_fps_update();
  EXPECT_EQ(sched_fps_value, 2u);
}

}  // namespace
