// The settings file: defaults, the reader's clamps and upgrade rules, and the writer.
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cart/sram.h"
#include "frontend/config.h"
#include "frontend/input.h"
#include "platform/platform.h"
#include "tests/frontend/frontend_support.h"

namespace {

std::string golden_defaults() { return read_text_file(std::string(ZOFNEL_SOURCE_DIR) + "/tests/frontend/data/defaults.cfg"); }

TEST(ConfigFile, MissingFileGivesDefaultsCountsAsUpgradeAndWritesTheGoldenFile) {
  ScratchDir dir;
  frontend_test_select_config(dir, "");
  EXPECT_EQ(cfg_load(), 0);
  EXPECT_EQ(cfg_changed, ~0u);
  EXPECT_FLOAT_EQ(cfg_version, 0.853f);
  ASSERT_TRUE(cfg_save());
  EXPECT_EQ(read_text_file(cfg_file_path), golden_defaults());
}

TEST(ConfigFile, CurrentVersionIsReadWithoutUpgrade) {
  ScratchDir dir;
  frontend_test_select_config(dir, golden_defaults());
  cfg_load();
  EXPECT_EQ(cfg_changed, 0u);
  EXPECT_EQ(screenmode, 1);
  EXPECT_EQ(maxframeskip, 60);
  EXPECT_STREQ(saveextension, "SRM");
}

struct ReaderCase {
  const char* name;
  const char* text;  // the file, after a [base] version line when `version` is given
  const char* version;
  uint8_t mouse_buttons;
  std::function<void()> check;
};

std::string make_file(const ReaderCase& c) {
  std::string s;
  if (c.version) s += std::string("[base]\nversion=") + c.version + "\n";
  return s + c.text;
}

const int32_t default_keys[12] = {45, 39, 41, 43, 5, 4, 23, 19, 17, 1, 65, 66};

const std::vector<ReaderCase> reader_cases = {
    // Screen modes against the file's version.
    {"no version: old numbering, 2 becomes 1", "[display]\nscreenmode=2\n", nullptr, 0,
     [] { EXPECT_EQ(screenmode, 1); EXPECT_EQ(cfg_changed, ~0u); }},
    {"0.5: 4 becomes 0", "[display]\nscreenmode=4\n", "0.5", 0, [] { EXPECT_EQ(screenmode, 0); }},
    {"0.5: 6 becomes 2", "[display]\nscreenmode=6\n", "0.5", 0, [] { EXPECT_EQ(screenmode, 2); }},
    {"0.5: 7 remains", "[display]\nscreenmode=7\n", "0.5", 0, [] { EXPECT_EQ(screenmode, 7); }},
    {"0.72: 7 is clamped", "[display]\nscreenmode=7\n", "0.72", 0, [] { EXPECT_EQ(screenmode, 0); }},
    {"0.842 lies above the double 0.842: 7 passes", "[display]\nscreenmode=7\n", "0.842", 0,
     [] { EXPECT_EQ(screenmode, 7); }},
    {"0.843 counts as older: 5 becomes 1", "[display]\nscreenmode=5\n", "0.843", 0,
     [] { EXPECT_EQ(screenmode, 1); EXPECT_EQ(cfg_changed, ~0u); }},
    {"0.853: 6 becomes 0", "[display]\nscreenmode=6\n", "0.853", 0,
     [] { EXPECT_EQ(screenmode, 0); EXPECT_EQ(cfg_changed, 0u); }},
    {"0.853: 5 remains", "[display]\nscreenmode=5\n", "0.853", 0, [] { EXPECT_EQ(screenmode, 5); }},
    {"0.853: 261 is 5 in its low byte", "[display]\nscreenmode=261\n", "0.853", 0, [] { EXPECT_EQ(screenmode, 5); }},
    {"a huge version is no current file, and converts nothing", "[display]\nscreenmode=3\n", "1e30", 0,
     [] { EXPECT_EQ(screenmode, 3); EXPECT_EQ(cfg_changed, ~0u); EXPECT_FLOAT_EQ(cfg_version, 0.853f); }},
    {"the highest value that is still 0.853", "[display]\nscreenmode=5\n", "0.85302", 0,
     [] { EXPECT_EQ(screenmode, 5); EXPECT_EQ(cfg_changed, 0u); }},
    // Frame-skip snapping.
    {"maxframeskip 0 gives 1", "[display]\nmaxframeskip=0\n", "0.853", 0, [] { EXPECT_EQ(maxframeskip, 1); }},
    {"maxframeskip 45 gives 30", "[display]\nmaxframeskip=45\n", "0.853", 0, [] { EXPECT_EQ(maxframeskip, 30); }},
    {"maxframeskip -1 gives 60", "[display]\nmaxframeskip=-1\n", "0.853", 0, [] { EXPECT_EQ(maxframeskip, 60); }},
    {"maxframeskip 25, 17, 12 snap down", "[display]\nmaxframeskip=25\nminframeskip=17\n", "0.853", 0,
     [] { EXPECT_EQ(maxframeskip, 20); EXPECT_EQ(minframeskip, 15); }},
    {"minframeskip 0 stays 0", "[display]\nminframeskip=0\nmaxframeskip=12\n", "0.853", 0,
     [] { EXPECT_EQ(minframeskip, 0); EXPECT_EQ(maxframeskip, 10); }},
    {"minframeskip 25 with maxframeskip 15", "[display]\nminframeskip=25\nmaxframeskip=15\n", "0.853", 0,
     [] { EXPECT_EQ(minframeskip, 15); EXPECT_EQ(maxframeskip, 15); }},
    // Stretch bounds.
    {"stretch -3, 40", "[display]\nstretch_x=-3\nstretch_y=40\n", "0.853", 0,
     [] { EXPECT_EQ(stretch_x, 0); EXPECT_EQ(stretch_y, 16); }},
    {"stretch 256 is 0 in its low byte, 16 remains", "[display]\nstretch_x=256\nstretch_y=16\n", "0.853", 0,
     [] { EXPECT_EQ(stretch_x, 0); EXPECT_EQ(stretch_y, 16); }},
    // Sound.
    {"sound_bits 12, sound_hq 7, outputsound 3", "[hardware]\noutputsound=3\n[audio]\nsound_bits=12\nsound_hq=7\n",
     "0.853", 0, [] { EXPECT_EQ(sound_bits, 16u); EXPECT_EQ(_sound_hq, 1); EXPECT_EQ(outputsound, 0); }},
    {"sound_bits 8, sound_hq 2, outputsound 1", "[hardware]\noutputsound=1\n[audio]\nsound_bits=8\nsound_hq=2\n",
     "0.853", 0, [] { EXPECT_EQ(sound_bits, 8u); EXPECT_EQ(_sound_hq, 2); EXPECT_EQ(outputsound, 1); }},
    {"sound_hq -1 is above 2 unsigned", "[audio]\nsound_hq=-1\n", "0.853", 0, [] { EXPECT_EQ(_sound_hq, 1); }},
    // Controller types.
    {"controller 2 with a mouse", "[input]\ncontroller_1_type=2\ncontroller_2_type=3\n", "0.853", 2,
     [] { EXPECT_EQ(controller_1_type, 2); EXPECT_EQ(controller_2_type, 0); }},
    {"controller 2 without a mouse, 1 stays", "[input]\ncontroller_1_type=2\ncontroller_2_type=1\n", "0.853", 0,
     [] { EXPECT_EQ(controller_1_type, 0); EXPECT_EQ(controller_2_type, 1); }},
    // Key lists.
    {"a short key list gives the whole default", "[input]\nsnes_pad_1_keys=1 2 3\n", "0.853", 0,
     [] { for (int i = 0; i < 12; i++) EXPECT_EQ(snes_pad_1_keys[i], default_keys[i]); }},
    {"a full key list: codes outside the controls are kept as no control, within 32 bits",
     "[input]\nsnes_pad_2_keys=1 2 3 4 5 6 7 8 9 -1025 99999999999 -99999\n", "0.853", 0,
     [] {
       for (int i = 0; i < 9; i++) EXPECT_EQ(snes_pad_2_keys[i], i + 1);
       EXPECT_EQ(snes_pad_2_keys[9], -1025);
       EXPECT_EQ(snes_pad_2_keys[10], INT32_MAX);
       EXPECT_EQ(snes_pad_2_keys[11], -99999);
       for (int i = 0; i < 12; i++) EXPECT_EQ(snes_pad_1_keys[i], default_keys[i]);
     }},
};

TEST(ConfigFile, ReaderEdgeCases) {
  ScratchDir dir;
  for (const ReaderCase& c : reader_cases) {
    SCOPED_TRACE(c.name);
    frontend_test_select_config(dir, make_file(c));
    input_mouse_present = c.mouse_buttons;
    cfg_load();
    c.check();
  }
}

// The folders and the save extension pass the command line's rules or keep their defaults, with
// one line that names the setting; the battery RAM's file name is then built from what is kept.
TEST(ConfigFile, PathValuesFollowTheCommandLinesRules) {
  const std::string e255(255, 'e'), e254(254, 'e'), d260 = "/" + std::string(259, 'd');
  struct Case {
    std::string key, value;
    const char* fault;  // null: the value is taken
    std::string save_name;  // for the ROM /roms/game.smc
  } cases[] = {
      {"saveextension", e255, "is longer than 254 characters", "/roms/game.SRM"},
      {"saveextension", e254, nullptr, "/roms/game." + e254},
      {"saveextension", "../x", "holds a folder separator or \"..\"", "/roms/game.SRM"},
      {"saveextension", "sav/x", "holds a folder separator or \"..\"", "/roms/game.SRM"},
      {"saveextension", "S\tM", "holds a control character", "/roms/game.SRM"},
      {"saveextension", ".SAV", nullptr, "/roms/game.SAV"},
      {"savedirectory", d260, "is longer than 259 characters", "/roms/game.SRM"},
      {"savedirectory", "/saves\x01", "holds a control character", "/roms/game.SRM"},
      {"savedirectory", "/saves/../x", nullptr, "/saves/../x/game.SRM"},
      {"romdirectory", d260, "is longer than 259 characters", "/roms/game.SRM"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + std::to_string(c.value.size()));
    frontend_test_select_config(dir, "[base]\nversion=0.853\n[paths]\n" + c.key + "=" + c.value + "\n");
    testing::internal::CaptureStdout();
    cfg_load();
    std::string out = testing::internal::GetCapturedStdout();
    if (c.fault)
      EXPECT_EQ(out, "The " + c.key + " in " + cfg_file_path + " " + c.fault + "; the default is used instead.\n");
    else
      EXPECT_EQ(out, "");
    std::string name;
    EXPECT_EQ(sram_build_path(name, "/roms/game.smc", saveextension), 0);
    EXPECT_EQ(name, c.save_name);
  }
  EXPECT_STREQ(romdirectory, "");
}

TEST(ConfigFile, CpuDependentDefaults) {
  struct Case {
    plat_cpu_info cpu;
    int mmx, fpu, preload, preload2;
  };
  const Case cases[] = {
      {{0, 0, "", false, false}, 0, 0, 0, 0},                        // unknown host
      {{5, 2, "GenuineIntel", true, false}, 0, 1, 1, 1},            // Pentium without MMX
      {{5, 5, "GenuineIntel", true, false}, 0, 0, 0, 1},            // model 5
      {{5, 4, "GenuineIntel", true, true}, 0xFF, 0, 1, 1},          // MMX read as -1
      {{5, 2, "AuthenticAMD", true, false}, 0, 0, 1, 1},
      {{6, 1, "GenuineIntel", true, true}, 0xFF, 0, 0, 0},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu.family * 10 + c.cpu.model);
    frontend_test_select_config(dir, "[base]\nversion=0.853\n");
    plat_cpu = c.cpu;
    cfg_load();
    EXPECT_EQ(use_mmx, c.mmx);
    EXPECT_EQ(use_fpu_copies, c.fpu);
    EXPECT_EQ(preload_cache, c.preload);
    EXPECT_EQ(preload_cache_2, c.preload2);
  }
}

TEST(ConfigFile, ReadWriteReadIsStable) {
  ScratchDir dir;
  frontend_test_select_config(dir,
                              "[base]\nversion=0.853\n[paths]\nsaveextension=SAV\nsavedirectory=/tmp/saves\n"
                              "[display]\nscreenmode=4\nstretch_x=3\nstretch_y=1\nminframeskip=2\nmaxframeskip=15\n"
                              "[hardware]\nemulatespc=0\noutputsound=1\n[audio]\nsound_bits=8\nsound_hq=0\n"
                              "enable_echo=0\nenable_gauss=0\n[input]\ncontroller_2_type=1\n"
                              "snes_pad_1_keys=-1025 -1024 1 2 3 4 5 6 7 8 9 10\n");
  cfg_load();
  ASSERT_TRUE(cfg_save());
  std::string first = read_text_file(cfg_file_path);
  set_config_file(cfg_file_path);
  cfg_load();
  ASSERT_TRUE(cfg_save());
  EXPECT_EQ(read_text_file(cfg_file_path), first);
  EXPECT_NE(first.find("snes_pad_1_keys=-1025 -1024 1 2 3 4 5 6 7 8 9 10\n"), std::string::npos);
  EXPECT_NE(first.find("\nscreenmode=4\n"), std::string::npos);
  EXPECT_NE(first.find("\nsavedirectory=/tmp/saves\n"), std::string::npos);
}

TEST(ConfigFile, WriterKeepsTheChoiceNotAFallback) {
  ScratchDir dir;
  frontend_test_select_config(dir, "[base]\nversion=0.853\n[display]\nscreenmode=4\n[hardware]\noutputsound=2\n");
  cfg_load();
  cfg_screenmode_in_force(2);  // the mode setter fell back
  outputsound = 0;             // the sound start failed
  ASSERT_TRUE(cfg_save());
  std::string text = read_text_file(cfg_file_path);
  EXPECT_NE(text.find("\nscreenmode=4\n"), std::string::npos);
  EXPECT_NE(text.find("\noutputsound=2\n"), std::string::npos);
}

// A screen mode that names no mode is no choice: what the mode setter put in its place is
// written back, so the next start does not fall back again.
TEST(ConfigFile, ModeThatNamesNoModeIsWrittenBackAsTheModeSet) {
  struct Case {
    const char* file;
    int switch_mode;  // -m given on the command line, or -1
    uint8_t read, set, written;
  } cases[] = {
      {"[display]\nscreenmode=255\n", -1, 255, 2, 2},                 // no version: not clamped
      {"[base]\nversion=0.842\n[display]\nscreenmode=7\n", -1, 7, 0, 0},
      {"[base]\nversion=0.853\n[display]\nscreenmode=3\n", 9, 9, 2, 2},  // -m9
      {"[base]\nversion=0.853\n[display]\nscreenmode=5\n", -1, 5, 2, 5},  // a mode the screen refused
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    frontend_test_select_config(dir, c.file);
    cfg_load();
    if (c.switch_mode >= 0) cfg_set_screenmode(uint8_t(c.switch_mode));
    EXPECT_EQ(screenmode, c.read);
    cfg_screenmode_in_force(c.set);
    EXPECT_EQ(screenmode, c.set);
    ASSERT_TRUE(cfg_save());
    EXPECT_NE(read_text_file(cfg_file_path).find("\nscreenmode=" + std::to_string(c.written) + "\n"), std::string::npos);
  }
}

// Codes outside the controls read as no control, whatever is held, and go back to the file as
// they came.
TEST(ConfigFile, PadCodesOutsideTheControlsReadReleasedAndAreWrittenBack) {
  ScratchDir dir;
  // -4608 would be joystick 5, button 1.
  const char* list = "99999 127 2147483647 -4608 -99999 -2147483648 1 2 3 4 5 6";
  frontend_test_select_config(dir, std::string("[base]\nversion=0.853\n[input]\nsnes_pad_1_keys=") + list + "\n");
  cfg_load();
  std::memset(const_cast<char*>(key), 1, KEY_MAX);  // every key held
  num_joysticks = MAX_JOYSTICKS;                      // and joysticks beyond the four codes name
  for (int j = 0; j < MAX_JOYSTICKS; j++) {
    joy[j].num_buttons = MAX_JOYSTICK_BUTTONS;
    for (auto& b : joy[j].button) b.b = 1;
  }
  for (int i = 0; i < 6; i++) EXPECT_FALSE(input_control_pressed(snes_pad_1_keys[i])) << snes_pad_1_keys[i];
  EXPECT_EQ(input_build_pad(snes_pad_1_keys) & 0x0F00, 0);  // the directions name no control
  std::memset(const_cast<char*>(key), 0, KEY_MAX);
  num_joysticks = 0;
  std::memset(joy, 0, sizeof(JOYSTICK_INFO) * MAX_JOYSTICKS);
  ASSERT_TRUE(cfg_save());
  EXPECT_NE(read_text_file(cfg_file_path).find(std::string("\nsnes_pad_1_keys=") + list + "\n"), std::string::npos);
}

TEST(ConfigFile, UnwritablePlaceLeavesNothingBehindAndSaysWhy) {
  ScratchDir dir;
  frontend_test_select_config(dir, "");
  cfg_load();
  auto reported = [] {
    testing::internal::CaptureStdout();
    cfg_report_unwritten();
    return testing::internal::GetCapturedStdout();
  };
  // The settings path names a folder: the new file cannot replace it.
  std::filesystem::create_directory(dir.file("taken"));
  std::snprintf(cfg_file_path, sizeof cfg_file_path, "%s", dir.file("taken").c_str());
  EXPECT_FALSE(cfg_save());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("taken.new")));
  EXPECT_EQ(reported(), "Configuration could not be written to " + dir.file("taken") + ": is a directory\n");
  // A folder that does not exist.
  std::snprintf(cfg_file_path, sizeof cfg_file_path, "%s", dir.file("missing/zofnel.cfg").c_str());
  EXPECT_FALSE(cfg_save());
  EXPECT_EQ(reported(), "Configuration could not be written to " + dir.file("missing/zofnel.cfg") + ": no such file or directory\n");
}

}  // namespace
