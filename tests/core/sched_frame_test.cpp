// The event chain of whole frames, walked event by event as if every instruction ended exactly
// at the due cycle.
#include <string>
#include <vector>

#include "tests/core/sched_fixture.h"
#include "video/render/render.h"

namespace {

struct walked {
  uint32_t line;
  sched_handler handler;
  bool operator==(const walked&) const = default;
};

std::string name_of(sched_handler h) {
  static const std::pair<sched_handler, const char*> names[] = {
      {sched_ev_hdma, "hdma"}, {sched_ev_render, "render"}, {sched_ev_irqfirstrender, "irqfirstrender"},
      {sched_ev_irqrender, "irqrender"}, {sched_ev_irqfirst, "irqfirst"}, {sched_ev_irqnorender, "irqnorender"},
      {sched_ev_nmi_render, "nmi_render"}, {sched_ev_nmi_norender, "nmi_norender"},
      {sched_ev_update_controllers, "update_controllers"}, {sched_ev_vblank, "vblank"},
      {sched_ev_new_frame, "new_frame"}, {sched_ev_irq, "irq"}, {sched_ev_nmi, "nmi"}};
  for (auto& [fn, name] : names)
    if (fn == h) return name;
  return "?";
}

std::string show(const std::vector<walked>& v) {
  std::string s;
  for (auto& w : v) s += std::to_string(w.line) + ":" + name_of(w.handler) + " ";
  return s;
}

// Runs the next event with the position `late` cycles past its due cycle.
sched_handler step(int32_t late = 0) {
  sched_handler h = sched_next_handler;
  cpu_regs.cycle_pos = cpu_regs.event_cycle + late;
  EXPECT_EQ(h(), sched_flow::resume);
  return h;
}

std::vector<walked> expected_frame(uint32_t visible, uint32_t last, bool drawn) {
  std::vector<walked> v;
  v.push_back({0, sched_ev_hdma});
  v.push_back({0, drawn ? sched_ev_irqfirstrender : sched_ev_irqfirst});
  for (uint32_t line = 1; line <= visible; line++) {
    if (drawn) v.push_back({line, sched_ev_render});
    v.push_back({line, sched_ev_hdma});
    sched_handler end = drawn ? sched_ev_irqrender : sched_ev_irqnorender;
    if (line == visible) end = drawn ? sched_ev_nmi_render : sched_ev_nmi_norender;
    v.push_back({line, end});
  }
  for (uint32_t line = visible + 1; line < last; line++)
    v.push_back({line, line <= visible + 3 ? sched_ev_update_controllers : sched_ev_vblank});
  v.push_back({last, sched_ev_new_frame});
  return v;
}

struct frame_case {
  uint32_t last_line, visible;
};

void PrintTo(const frame_case& c, std::ostream* os) { *os << c.last_line + 1 << " lines, " << c.visible << " visible"; }

class SchedFrameWalk : public ::testing::TestWithParam<frame_case> {};

TEST_P(SchedFrameWalk, LinesEventsVblankControllersAndSoundCredit) {
  SchedConsole console;
  console.reset();
  auto [last, visible] = GetParam();
  sched_last_line = last;
  sched_last_visible_line = visible;
  const bool drawn_frames[3] = {true, false, true};
  for (int frame = 0; frame < 3; frame++) {
    std::vector<walked> got;
    uint32_t render_lines = 0;
    for (;;) {
      uint32_t line = sched_current_line;
      uint32_t owed = cpu_regs.apu_cycles_owed;
      if (frame == 0 && sched_next_handler == sched_ev_new_frame) sched_frames_to_skip = 2;  // skip the next
      sched_handler h = step();
      got.push_back({line, h});
      if (h == sched_ev_new_frame) break;
      if (sched_current_line != line) {
        EXPECT_EQ(cpu_regs.apu_cycles_owed - owed, 1364u) << "line " << line;
        EXPECT_EQ(cpu_regs.cycle_pos, 0);
      }
      if (h == sched_ev_render) render_lines = render_cur_line;
      if (h == sched_ev_nmi_render || h == sched_ev_nmi_norender) {
        EXPECT_EQ(sched_current_line, visible + 1);
        EXPECT_EQ(sched_vblank_start_line, visible + 1);
        EXPECT_EQ(io_hvbjoy, 0x81);
        EXPECT_EQ(io_rdnmi, 0x82);
      }
      if (h == sched_ev_update_controllers) {
        EXPECT_EQ(io_hvbjoy & 1, sched_current_line <= visible + 3 ? 1 : 0) << "line " << line;
      }
    }
    EXPECT_EQ(got, expected_frame(visible, last, drawn_frames[frame])) << show(got);
    EXPECT_EQ(render_lines, drawn_frames[frame] ? visible : 0u);
    EXPECT_EQ(sched_current_line, 0u);
    EXPECT_EQ(io_hvbjoy, 0);
    EXPECT_EQ(io_rdnmi, 2);
  }
  // The first frame after the reset is not counted, the skipped one neither.
  EXPECT_EQ(sched_frames_drawn, 2u);
  EXPECT_EQ(sched_line_end_handler, sched_ev_irqfirstrender);
}

INSTANTIATE_TEST_SUITE_P(Standards, SchedFrameWalk,
                         ::testing::Values(frame_case{261, 224}, frame_case{311, 224}, frame_case{261, 239},
                                           frame_case{311, 239}));

TEST(SchedLineEnd, OvershootCarriesAndSoundGetsTheFullSpan) {
  SchedConsole console;
  console.reset();
  step();  // HDMA on line 0
  uint32_t owed = cpu_regs.apu_cycles_owed;
  step(7);  // the line end, 7 cycles late
  EXPECT_EQ(cpu_regs.cycle_pos, 7);
  EXPECT_EQ(cpu_regs.apu_sync_cycle, 7u);
  EXPECT_EQ(cpu_regs.apu_cycles_owed - owed, 1371u);
  step();  // render
  step();  // HDMA
  step();  // line end on time
  EXPECT_EQ(cpu_regs.apu_cycles_owed - owed, 2 * 1364u);
}

struct irq_case {
  const char* name;
  uint8_t nmitimen;
  uint32_t htime;
  std::vector<sched_handler> line5;  // events of line 5 of a drawn frame
};

void PrintTo(const irq_case& c, std::ostream* os) { *os << c.name; }

class SchedIrqPlacement : public ::testing::TestWithParam<irq_case> {};

TEST_P(SchedIrqPlacement, TimerIrqTakesItsPlaceInTheLine) {
  SchedConsole console;
  console.reset();
  const irq_case& c = GetParam();
  VTIME = 5;
  io_dispatch_write(0x4207, uint8_t(c.htime));
  io_dispatch_write(0x4208, uint8_t(c.htime >> 8));
  io_dispatch_write(0x4200, c.nmitimen);
  std::vector<sched_handler> got;
  int32_t irq_due = -2;
  while (sched_current_line < 6) {
    if (sched_next_handler == sched_ev_irq) irq_due = cpu_regs.event_cycle;
    uint32_t line = sched_current_line;
    sched_handler h = step();
    if (line == 5) got.push_back(h);
  }
  EXPECT_EQ(got, c.line5);
  if (c.line5.size() == 4) {
    EXPECT_EQ(irq_due, c.nmitimen & 0x10 ? io_htime_to_cycle(c.htime) : 0);
  }
  EXPECT_EQ(cpu_regs.cpu_timeup != 0, c.line5.size() == 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedIrqPlacement,
    ::testing::Values(
        irq_case{"VIrqAtLineStart", 0x20, 0, {sched_ev_irq, sched_ev_render, sched_ev_hdma, sched_ev_irqrender}},
        irq_case{"HvIrqMidLine", 0x30, 100, {sched_ev_render, sched_ev_irq, sched_ev_hdma, sched_ev_irqrender}},
        // Dot 274 is cycle 1056: the IRQ comes before HDMA.
        irq_case{"HvIrqAtHblank", 0x30, 274, {sched_ev_render, sched_ev_irq, sched_ev_hdma, sched_ev_irqrender}},
        irq_case{"HvIrqAfterHblank", 0x30, 300, {sched_ev_render, sched_ev_hdma, sched_ev_irq, sched_ev_irqrender}},
        irq_case{"HtimeNeverComes", 0x30, 340, {sched_ev_render, sched_ev_hdma, sched_ev_irqrender}},
        irq_case{"TimerIrqOff", 0x00, 0, {sched_ev_render, sched_ev_hdma, sched_ev_irqrender}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
