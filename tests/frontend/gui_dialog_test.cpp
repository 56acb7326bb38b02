// The dialogs' rules as state functions, and the status screens' text from fixture states.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "cart/cart.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "frontend/config.h"
#include "frontend/gui/gui.h"
#include "frontend/input.h"
#include "frontend/picture.h"
#include "sound/dsp.h"
#include "video/ppu.h"

namespace {

TEST(GuiFileSelector, EndStagesThroughDirectoriesAndDrives) {
  // 100 files, 3 directories and 26 drives after "..".
  GuiFileView v{0, 0};
  const int n = 130, d = 101;
  for (int top : {87, 90, 115}) {
    gui_file_move(v, KEY_END, n, d, 26);
    EXPECT_EQ(v.top, top);
    EXPECT_EQ(v.row, 14);
  }
}

TEST(GuiFileSelector, EndWithoutDrivesGoesToTheFirstDirectoryThenTheLastEntry) {
  GuiFileView v{0, 0};
  gui_file_move(v, KEY_END, 104, 101, 0);
  EXPECT_EQ(v.top, 87);  // entry 101 on the bottom row
  EXPECT_EQ(v.row, 14);
  gui_file_move(v, KEY_END, 104, 101, 0);
  EXPECT_EQ(v.top, 89);
  EXPECT_EQ(v.row, 14);
  GuiFileView small{0, 0};
  gui_file_move(small, KEY_END, 6, 3, 0);  // a page that is not full
  EXPECT_EQ(small.top, 0);
  EXPECT_EQ(small.row, 5);
}

TEST(GuiFileSelector, MovesAndPaging) {
  struct Case {
    GuiFileView from;
    int key, n;
    GuiFileView to;
  } cases[] = {
      {{0, 0}, KEY_UP, 20, {0, 0}},    {{3, 0}, KEY_UP, 20, {2, 0}},      {{3, 4}, KEY_UP, 20, {3, 3}},
      {{0, 14}, KEY_DOWN, 20, {1, 14}}, {{5, 14}, KEY_DOWN, 20, {5, 14}}, {{0, 2}, KEY_DOWN, 3, {0, 2}},
      {{0, 1}, KEY_DOWN, 3, {0, 2}},   {{0, 3}, KEY_PGDN, 20, {5, 3}},    {{5, 3}, KEY_PGDN, 20, {5, 14}},
      {{0, 3}, KEY_PGDN, 50, {15, 3}}, {{0, 0}, KEY_PGDN, 4, {0, 3}},     {{5, 3}, KEY_PGUP, 20, {0, 3}},
      {{0, 3}, KEY_PGUP, 20, {0, 0}},  {{20, 3}, KEY_PGUP, 50, {5, 3}},   {{7, 9}, KEY_HOME, 50, {0, 0}},
      {{0, 0}, KEY_ESC, 50, {0, 0}},
  };
  for (const Case& c : cases) {
    GuiFileView v = c.from;
    gui_file_move(v, c.key, c.n, 1, 0);
    EXPECT_EQ(v.top, c.to.top) << c.from.top << "," << c.from.row << " key " << c.key;
    EXPECT_EQ(v.row, c.to.row) << c.from.top << "," << c.from.row << " key " << c.key;
  }
}

TEST(GuiFileSelector, ViewIsClampedToAShorterListing) {
  struct Case {
    GuiFileView from;
    int n;
    GuiFileView to;
  } cases[] = {{{50, 10}, 5, {0, 4}}, {{50, 10}, 0, {0, 0}}, {{20, 14}, 40, {20, 14}}, {{30, 14}, 40, {25, 14}}, {{0, 9}, 1, {0, 0}}};
  for (const Case& c : cases) {
    GuiFileView v = c.from;
    gui_file_clamp(v, c.n);
    EXPECT_EQ(v.top, c.to.top);
    EXPECT_EQ(v.row, c.to.row);
  }
}

TEST(GuiConfigure, FrameSkipLadder) {
  const int ladder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 60};
  for (size_t i = 0; i + 1 < std::size(ladder); i++) {
    EXPECT_EQ(gui_frameskip_up(ladder[i]), ladder[i + 1]);
    EXPECT_EQ(gui_frameskip_down(ladder[i + 1]), ladder[i]);
  }
  EXPECT_EQ(gui_frameskip_up(60), 60);
  EXPECT_EQ(gui_frameskip_down(0), 0);
}

TEST(GuiConfigure, FrameSkipsPullEachOtherAndStretchStaysInBounds) {
  struct Case {
    int item, direction, min_before, max_before, min_after, max_after;
  } cases[] = {
      {6, 1, 20, 20, 30, 30}, {7, -1, 15, 15, 10, 10}, {7, -1, 1, 1, 1, 1}, {6, 1, 0, 5, 1, 5}, {7, 1, 0, 60, 0, 60},
  };
  for (const Case& c : cases) {
    minframeskip = c.min_before;
    maxframeskip = c.max_before;
    gui_configure_adjust(c.item, c.direction);
    EXPECT_EQ(minframeskip, c.min_after);
    EXPECT_EQ(maxframeskip, c.max_after);
  }
  stretch_x = 16;
  gui_configure_adjust(4, 1);
  EXPECT_EQ(stretch_x, 16);
  EXPECT_EQ(gui_configure_text(4), "H stretch: 16");
  stretch_y = 1;
  EXPECT_EQ(gui_configure_text(5), "V stretch: full");
  gui_configure_adjust(5, -1);
  EXPECT_EQ(gui_configure_text(5), "V stretch: off");
  gui_configure_adjust(5, -1);
  EXPECT_EQ(stretch_y, 0);
  minframeskip = 3;
  EXPECT_EQ(gui_configure_text(6), "Min Frameskip: 3 ");
  screenmode = 5;
  EXPECT_EQ(gui_configure_text(0), "1024x768x16b VESA2");
  emulatespc = 0;
  EXPECT_EQ(gui_configure_text(3), "Skip SPC");
}

TEST(GuiSound, ItemsAndAFailedStart) {
  cfg_set_outputsound(0);
  EXPECT_EQ(gui_sound_text(0), "Sound Disabled");
  gui_sound_enter(0);  // no sound driver here: the start fails
  EXPECT_EQ(gui_sound_text(0), "Sound Disabled");
  EXPECT_EQ(outputsound, 0);
  // Without a device, stereo chosen in the file shows as disabled; Enter changes nothing shown,
  // so the choice written back stays stereo, however often it is pressed.
  for (int choice : {1, 2}) {
    cfg_set_outputsound(choice);
    outputsound = 0;
    for (int presses = 0; presses < 3; presses++) gui_sound_enter(0);
    EXPECT_EQ(gui_sound_text(0), "Sound Disabled");
    EXPECT_EQ(cfg_outputsound_choice, choice);
  }
  sound_bits = 16;
  gui_sound_enter(1);
  EXPECT_EQ(gui_sound_text(1), "Sample size:  8-bit");
  dsp_envx_reading = 0xFF;
  gui_sound_enter(4);
  EXPECT_EQ(gui_sound_text(4), "ENVX reading: off");
  enable_echo = 1;
  gui_sound_enter(2);
  EXPECT_EQ(gui_sound_text(2), "Echo/FIR filter: off");
}

TEST(GuiControllers, TypesAreClampedAndTheMouseNeedsOne) {
  input_mouse_present = 0;
  controller_1_type = 2;
  controller_2_type = 1;
  gui_controllers_check_types();
  EXPECT_EQ(controller_1_type, 0);
  EXPECT_EQ(controller_2_type, 0);
  gui_controllers_toggle(0);
  EXPECT_EQ(controller_1_type, 0);
  input_mouse_present = 2;
  controller_2_type = 1;
  gui_controllers_check_types();
  EXPECT_EQ(controller_2_type, 1);
  gui_controllers_toggle(0);
  EXPECT_EQ(controller_1_type, 1);
  gui_controllers_toggle(0);
  EXPECT_EQ(controller_1_type, 0);
  input_mouse_present = 0;
  controller_2_type = 0;
}

TEST(GuiDefineKeys, EscapeStopsWithTheControlsSoFarChanged) {
  int32_t codes[12];
  for (int i = 0; i < 12; i++) codes[i] = 100 + i;
  static int asked;
  asked = 0;
  int set = gui_define_keys_with(codes, [](const char* prompt, int32_t* c, int index) {
    asked++;
    if (index == 4) {
      EXPECT_STREQ(prompt, "Press key for A");
      return 0;
    }
    c[index] = index + 1;
    return -1;
  });
  EXPECT_EQ(set, 4);
  EXPECT_EQ(asked, 5);
  const int32_t expected[12] = {1, 2, 3, 4, 104, 105, 106, 107, 108, 109, 110, 111};
  EXPECT_EQ(std::memcmp(codes, expected, sizeof codes), 0);
}

TEST(GuiMessage, ParagraphsWrapAtWordsWithinTheWindow) {
  const std::string w48(48, 'w');
  struct Case {
    std::vector<std::string> paragraphs;
    std::vector<std::string> lines;
  } cases[] = {
      {{"Short."}, {"Short."}},
      {{"Two", "paragraphs"}, {"Two", "paragraphs"}},
      // 48 cells fill a line; the next word starts the next one.
      {{std::string(43, 'a') + " bbbb cc"}, {std::string(43, 'a') + " bbbb", "cc"}},
      {{w48 + "x"}, {w48, "x"}},             // a word too long is cut
      {{"a " + w48 + "xy z"}, {"a", w48, "xy z"}},
      {{"  spaces   between  "}, {"spaces between"}},
      {{"1", "2", "3", "4", "5", "6"}, {"1", "2", "3", "4", "5"}},  // no more rows than the window
      {{""}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(gui_message_lines(c.paragraphs), c.lines) << c.paragraphs[0];
}

TEST(GuiMessage, FailedLoadShowsTheFileAndTheLoadersReason) {
  cart_load_failure = "The ZIP archive is corrupt or truncated.";
  EXPECT_EQ(gui_load_failure_lines("/some/where/game.zip"),
            (std::vector<std::string>{"Failed to load cartridge ROM: game.zip", "The ZIP archive is corrupt or truncated."}));
  cart_load_failure.clear();
  EXPECT_EQ(gui_load_failure_lines("/x/y.sfc")[1], "The ROM image could not be loaded.");
}

TEST(GuiMessage, FolderFailures) {
  struct Case {
    int error;
    bool listing;
    const char* text;
  } cases[] = {
      {ENOENT, false, "The folder roms does not exist."},
      {ENOTDIR, false, "The folder roms does not exist."},
      {EACCES, false, "The folder roms cannot be opened: permission denied."},
      {EACCES, true, "The folder roms cannot be read: permission denied."},
      {EIO, false, "The folder roms cannot be opened: input/output error."},
  };
  for (const Case& c : cases) EXPECT_EQ(gui_folder_failure_text("roms", c.error, c.listing), c.text);
}

TEST(GuiStatus, ScreensShowTheRecords) {
  cart_display_path = "/some/where/Game.smc";
  std::snprintf(cart_text_title, sizeof cart_text_title, "TEST TITLE");
  std::vector<std::string> rom = gui_rom_info_lines();
  ASSERT_EQ(rom.size(), 7u);
  EXPECT_EQ(rom[0], "File name: Game.smc");
  EXPECT_EQ(rom[1], "ROM title: TEST TITLE");

  cpu_regs = {};
  cpu_regs.a = 0x1234;
  cpu_regs.x = 0x56;
  cpu_regs.y = 0xABCD;
  cpu_regs.db_shifted = 0x7E << 16;
  cpu_regs.pb_shifted = 0x01 << 16;
  cpu_regs.pc = 0x8123;
  cpu_regs.s = 0x1FF;
  win_span_list saved_win1[2] = {win1_lists[0], win1_lists[1]};
  win1_lists[0] = {2, {{0x00, 0x10}, {0x20, 0x00}, {0, 0}}};  // outside
  win1_lists[1] = {1, {{0x10, 0x20}, {0, 0}, {0, 0}}};        // inside
  std::vector<std::string> hw = gui_hw_status_lines();
  win1_lists[0] = saved_win1[0];
  win1_lists[1] = saved_win1[1];
  ASSERT_EQ(hw.size(), 9u);
  EXPECT_EQ(hw[0], "65c816 A:1234 X:0056 Y:ABCD DB:7E");
  EXPECT_EQ(hw[1], "PB:01 PC:8123 S:01FF D:0000 P:###");
  EXPECT_EQ(hw[7], "Win1:1 10 20 2 00 10 20 00");

  dma_channels[2] = {};
  dma_channels[2].dmap = 0x01;
  dma_channels[2].bbad = 0x18;
  dma_channels[2].a1b = 0x7E;
  dma_channels[2].a1t = 0x2000;
  dma_channels[2].das = 0x0800;
  MDMAEN = 0x04;
  HDMAEN = 0;
  std::vector<std::string> dma = gui_dma_status_lines();
  ASSERT_EQ(dma.size(), 9u);
  EXPECT_EQ(dma[0], "MDMAEN:04 HDMAEN:00");
  EXPECT_EQ(dma[3], "01 18 7E2000 000000 000800");
  MDMAEN = 0;

  std::memset(dsp_registers, 0, 128);
  dsp_registers[0x10] = 0x7F;
  dsp_registers[0x1F] = 0xA5;
  dsp_active_voices = 0;
  std::vector<std::string> voices = gui_voice_status_lines();
  ASSERT_EQ(voices.size(), 9u);
  EXPECT_EQ(voices[0], "SNDkeys:00");
  EXPECT_EQ(voices[2], "7F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 A5");
  EXPECT_EQ(voices[2].size(), 47u);  // the last value at column 45
  dsp_registers[0x10] = dsp_registers[0x1F] = 0;

  ppu_bg_layers[2].clip_lists[1] = {2, {{0x10, 0x20}, {0x40, 0x00}, {0, 0}}};
  std::vector<std::string> bg = gui_bg_window_status_lines();
  ASSERT_EQ(bg.size(), 8u);
  EXPECT_EQ(bg[0].substr(0, 6), "BG1M: ");
  EXPECT_EQ(bg[5], "BG3S: 02: 10 20 40 00 00 00");
  ppu_bg_layers[2].clip_lists[1] = {};
}

}  // namespace
