// Host input with the library's key and joystick tables set directly.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/io_regs.h"
#include "core/timer.h"
#include "frontend/config.h"
#include "frontend/input.h"
#include "frontend/picture.h"
#include "sound/dsp.h"
#include "video/ppu.h"
#include "tests/frontend/frontend_support.h"

namespace {

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    frontend_test_start_library();
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
    for (auto& l : input_key_latch) l = 0xFF;
    num_joysticks = 0;
    std::memset(joy, 0, sizeof(JOYSTICK_INFO) * MAX_JOYSTICKS);
    dsp_voice_enable_mask = ppu_layer_enable = 0xFF;
    render_screen_select = render_opt_disabled = 0;
    video_show_fps = video_show_debug_counter = 0;
    controller_1_type = controller_2_type = 0;
    io_joy_data[0] = io_joy_data[1] = 0x80000000u;
    saved_wait = input_wait;
  }
  void TearDown() override {
    input_wait = saved_wait;
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
    num_joysticks = 0;
  }
  static void press(int k) { key[k] = 1; }
  static void release(int k) {
    key[k] = 0;
    input_key_callback(k | 0x80);
  }
  void (*saved_wait)();
};

TEST_F(InputTest, AHeldKeyFiresOnceAndAgainAfterItsRelease) {
  press(KEY_F1);
  for (int frame = 0; frame < 5; frame++) EXPECT_EQ(input_hotkeys(), 0);
  EXPECT_EQ(dsp_voice_enable_mask, 0xFE);
  release(KEY_F1);
  EXPECT_EQ(input_hotkeys(), 0);
  EXPECT_EQ(dsp_voice_enable_mask, 0xFE);
  press(KEY_F1);
  input_hotkeys();
  EXPECT_EQ(dsp_voice_enable_mask, 0xFF);
}

TEST_F(InputTest, PressesDoNotRearmTheLatch) {
  input_key_latch[KEY_F2] = 0;
  input_key_callback(KEY_F2);
  press(KEY_F2);
  input_hotkeys();
  EXPECT_EQ(dsp_voice_enable_mask, 0xFF);
}

TEST_F(InputTest, EachHotKeyToggleItsOption) {
  struct Case {
    int k;
    uint8_t* target;
    uint8_t expect;
  } cases[] = {
      {KEY_F8, &dsp_voice_enable_mask, 0x7F}, {KEY_F11, &video_show_fps, 0xFF},
      {KEY_F12, &video_show_debug_counter, 0xFF}, {KEY_1, &ppu_layer_enable, 0xFE},
      {KEY_5, &ppu_layer_enable, 0xEF},       {KEY_7, &render_opt_disabled, 0xFF},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.k);
    press(c.k);
    EXPECT_EQ(input_hotkeys(), 0);
    EXPECT_EQ(*c.target, c.expect);
  }
}

TEST_F(InputTest, ScreenSelectCyclesBothMainSub) {
  for (uint8_t expect : {1, 2, 0, 1}) {
    press(KEY_8);
    input_hotkeys();
    EXPECT_EQ(render_screen_select, expect);
    release(KEY_8);
  }
  render_screen_select = 7;
  press(KEY_8);
  input_hotkeys();
  EXPECT_EQ(render_screen_select, 0);
}

TEST_F(InputTest, SixRestoresEveryViewingOption) {
  for (int k : {KEY_1, KEY_3, KEY_7, KEY_8, KEY_F4}) press(k);
  input_hotkeys();
  EXPECT_EQ(ppu_layer_enable, 0xFA);
  EXPECT_EQ(render_opt_disabled, 0xFF);
  for (int k : {KEY_1, KEY_3, KEY_7, KEY_8, KEY_F4}) release(k);
  press(KEY_6);
  input_hotkeys();
  EXPECT_EQ(ppu_layer_enable, 0xFF);
  EXPECT_EQ(render_opt_disabled, 0);
  EXPECT_EQ(render_screen_select, 0);
  EXPECT_EQ(dsp_voice_enable_mask, 0xFF);
}

TEST_F(InputTest, EscapeLeavesAndStopsTheScan) {
  press(KEY_ESC);
  press(KEY_F9);  // would wait forever if it were looked at
  EXPECT_EQ(input_hotkeys(), 1);
  EXPECT_EQ(input_key_latch[KEY_ESC], 0);
  key[KEY_F9] = 0;
  EXPECT_EQ(input_hotkeys(), 0);  // still held, not re-armed
}

TEST_F(InputTest, F9PausesWhileHeld) {
  static int passes;
  passes = 0;
  input_wait = [] {
    if (++passes == 3) key[KEY_F9] = 0;
  };
  press(KEY_F9);
  EXPECT_EQ(input_hotkeys(), 0);
  EXPECT_EQ(passes, 3);
}

TEST_F(InputTest, F10PauseEndedByF11LeavesF11Armed) {
  static int passes;
  passes = 0;
  input_wait = [] {
    passes++;
    if (passes == 2) key[KEY_F10] = 0;  // released
    if (passes == 4) key[KEY_F11] = 1;  // ends the pause
  };
  timer_frame_ticks = 9;
  press(KEY_F10);
  EXPECT_EQ(input_hotkeys(), 0);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(timer_frame_ticks, 0u);
  EXPECT_EQ(video_show_fps, 0);
  input_wait = [] {};
  input_hotkeys();
  EXPECT_EQ(video_show_fps, 0xFF);
}

TEST_F(InputTest, F10PauseEndedByF10WaitsForItsReleaseAndDoesNotPauseAgain) {
  static int passes, resumed_at;
  passes = 0;
  resumed_at = 0;
  input_wait = [] {
    passes++;
    if (passes == 2) key[KEY_F10] = 0;  // the pausing press released
    if (passes == 4) key[KEY_F10] = 1;  // the resuming press
    if (passes == 7) {
      key[KEY_F10] = 0;
      resumed_at = passes;
    }
  };
  timer_frame_ticks = 9;
  press(KEY_F10);
  EXPECT_EQ(input_hotkeys(), 0);
  EXPECT_EQ(passes, 7);  // held over three more waits before the game went on
  EXPECT_EQ(resumed_at, 7);
  EXPECT_EQ(timer_frame_ticks, 0u);
  input_wait = [] {
    ADD_FAILURE() << "paused again";
    key[KEY_F10] = 0;
    key[KEY_F11] = 1;  // ends the unwanted pause, so a failure never hangs
  };
  EXPECT_EQ(input_hotkeys(), 0);
}

// Keys of the default pad layout are irrelevant here: each case names its own codes.
const int32_t pad_codes[12] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_B,
                               KEY_X,  KEY_Y,    KEY_L,    KEY_R,     KEY_S, KEY_D};

TEST_F(InputTest, PadBitsFromKeys) {
  struct Case {
    std::vector<int> held;
    uint16_t pad;
  } cases[] = {
      {{}, 0},
      {{KEY_UP, KEY_DOWN}, 0},
      {{KEY_LEFT, KEY_RIGHT}, 0},
      {{KEY_UP, KEY_LEFT, KEY_A}, 0x0A80},
      {{KEY_DOWN}, 0x0400},
      {{KEY_RIGHT}, 0x0100},
      {{KEY_B, KEY_Y, KEY_S, KEY_D}, 0xF000},
      {{KEY_A, KEY_X, KEY_L, KEY_R}, 0x00F0},
  };
  for (const Case& c : cases) {
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
    for (int k : c.held) press(k);
    EXPECT_EQ(input_build_pad(pad_codes), c.pad) << c.held.size();
  }
}

TEST_F(InputTest, ControllersFillPortsAndAMousePortKeepsItsBytes) {
  std::memcpy(snes_pad_1_keys, pad_codes, sizeof pad_codes);
  std::memcpy(snes_pad_2_keys, pad_codes, sizeof pad_codes);
  press(KEY_A);
  io_joy_shift[0] = io_joy_shift[1] = 5;
  NMITIMEN = 1;
  input_update_controllers();
  EXPECT_EQ(io_joy_data[0], 0x80000080u);
  EXPECT_EQ(io_joy_data[1], 0x80000080u);
  EXPECT_EQ(io_joy_shift[0], 0);
  io_joy_data[0] = 0x80001234u;
  controller_1_type = 1;
  press(KEY_B);
  input_update_controllers();
  EXPECT_EQ(io_joy_data[0], 0x80001234u);
  EXPECT_EQ(io_joy_data[1], 0x80008080u);
  NMITIMEN = 0;
}

TEST(InputMouse, ReportIsMaskedNotClamped) {
  EXPECT_EQ(input_mouse_motion(300, 0), 22);  // 150 cut to 7 bits
  EXPECT_EQ(input_mouse_motion(-3, 0), 0x81);
  EXPECT_EQ(input_mouse_motion(0, -255), 0xFF00);
  EXPECT_EQ(input_mouse_motion(1, 4), 0x0200);
}

TEST(InputCodes, EncodingAndNames) {
  struct Case {
    int32_t code, expect;
    const char* name;
  } cases[] = {
      {input_axis_code(1, 1, 1, 1), -2037, "J2S2A2+"},
      {input_button_code(0, 3), -509, "J1B4"},
      {input_axis_code(0, 0, 0, 0), -1024, "J1S1A1-"},
      {input_axis_code(3, 31, 3, 1), -4096 + 256 + 120 + 7, "J4S32A4+"},
      {input_button_code(3, 255), -4096 + 512 + 256 + 127, "J4B256"},
      {KEY_F10, KEY_F10, "F10"},
      {KEY_ENTER_PAD, KEY_ENTER_PAD, "GEnt"},
      {KEY_RIGHT, KEY_RIGHT, "Rght"},
      {KEY_5_PAD, KEY_5_PAD, "Num5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, c.expect);
    char name[32];
    input_control_name(c.code, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  char tiny[4];
  input_control_name(input_button_code(3, 255), tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "J4B");
}

// A keyboard driver as the X11 one answers: letters and digits type themselves, the brackets and
// the tilde key type nothing, and some keys have names of their own.
int fake_ascii(int scancode) {
  if (scancode >= KEY_A && scancode <= KEY_Z) return 'a' + scancode - KEY_A;
  if (scancode >= KEY_0 && scancode <= KEY_9) return '0' + scancode - KEY_0;
  return scancode == KEY_ESC ? 27 : 0;
}
const char* fake_name(int scancode) {
  switch (scancode) {
    case KEY_OPENBRACE: return "bracketleft";
    case KEY_CLOSEBRACE: return "bracketright";
    case KEY_TILDE: return "grave";
  }
  return nullptr;  // the library's own table then
}

// Every code a control can be defined as, and every code that names none, has a name to show.
TEST(InputNames, EveryScancodeHasAVisibleName) {
  frontend_test_start_library();
  KEYBOARD_DRIVER fake{};
  fake.scancode_to_ascii = fake_ascii;
  fake.scancode_to_name = fake_name;
  struct Case {
    int32_t code;
    const char* with_driver;
    const char* without_driver;
  } cases[] = {
      {KEY_A, "A", "A"},
      {KEY_OPENBRACE, "bracketleft", "KEY65"},  // the default Select
      {KEY_CLOSEBRACE, "bracketright", "KEY66"},  // the default Start
      {KEY_TILDE, "grave", "KEY60"},
      {KEY_ESC, "ESC", "ESC"},
      {KEY_F10, "F10", "F10"},
      {0, "(none)", "(none)"},
      {99999, "(none)", "(none)"},
      {-99999, "(none)", "(none)"},
  };
  char name[32];
  for (KEYBOARD_DRIVER* driver : {static_cast<KEYBOARD_DRIVER*>(nullptr), &fake}) {
    KEYBOARD_DRIVER* saved = keyboard_driver;
    keyboard_driver = driver;
    for (const Case& c : cases) {
      input_control_name(c.code, name, sizeof name);
      EXPECT_STREQ(name, driver ? c.with_driver : c.without_driver) << c.code;
    }
    for (int32_t code = 0; code <= input_key_code_max; code++) {
      input_control_name(code, name, sizeof name);
      EXPECT_NE(name[0], 0) << "scancode " << code << (driver ? " with" : " without") << " a driver";
    }
    keyboard_driver = saved;
  }
}

TEST_F(InputTest, JoystickControlsAndAbsentOnesReadReleased) {
  num_joysticks = 2;
  joy[1].num_sticks = 2;
  joy[1].stick[1].num_axis = 2;
  joy[1].stick[1].axis[1].d2 = 1;
  joy[0].num_buttons = 4;
  joy[0].button[3].b = 1;
  EXPECT_TRUE(input_control_pressed(-2037));
  EXPECT_TRUE(input_control_pressed(-509));
  EXPECT_FALSE(input_control_pressed(input_axis_code(1, 1, 1, 0)));
  EXPECT_FALSE(input_control_pressed(input_axis_code(2, 0, 0, 1)));   // joystick absent
  EXPECT_FALSE(input_control_pressed(input_axis_code(1, 2, 0, 1)));   // stick absent
  EXPECT_FALSE(input_control_pressed(input_axis_code(1, 1, 2, 1)));   // axis absent
  EXPECT_FALSE(input_control_pressed(input_axis_code(1, 20, 0, 1)));  // beyond the library's sticks
  EXPECT_FALSE(input_control_pressed(input_button_code(0, 4)));       // button absent
  EXPECT_FALSE(input_control_pressed(input_button_code(0, 200)));
  joy[1].stick[1].flags = JOYFLAG_CALIB_DIGITAL;
  EXPECT_FALSE(input_control_pressed(-2037));
}

TEST_F(InputTest, JoystickScanReportsNewPressesInOrder) {
  num_joysticks = 1;
  joy[0].num_sticks = 1;
  joy[0].stick[0].num_axis = 2;
  joy[0].num_buttons = 2;
  EXPECT_EQ(input_scan_joysticks(), 0);
  joy[0].button[1].b = 1;
  joy[0].stick[0].axis[1].d1 = 1;
  EXPECT_EQ(input_scan_joysticks(), input_axis_code(0, 0, 1, 0));  // axes come first
  EXPECT_EQ(input_scan_joysticks(), 0);                            // both remembered as held
  joy[0].button[1].b = 0;
  EXPECT_EQ(input_scan_joysticks(), 0);
  joy[0].button[1].b = 1;
  EXPECT_EQ(input_scan_joysticks(), input_button_code(0, 1));
  joy[0].button[1].b = 0;
  joy[0].stick[0].axis[1].d1 = 0;
  input_scan_joysticks();
}

}  // namespace
