// The built program as a user runs it: switches, messages, exit statuses, files it writes.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/frontend/process_support.h"

namespace {

const std::string banner = std::string("Zofnel, version 0.853 (12 December 2026)\n") + allegro_id + "\n\n";
const std::string usage = read_text_file(std::string(ZOFNEL_SOURCE_DIR) + "/tests/frontend/data/usage.txt");

class ProgramTest : public testing::Test {
 protected:
  ScratchDir dir;
  std::string display;
  void SetUp() override {
    install_program(dir);
    display = virtual_display();
    if (display.empty()) GTEST_SKIP() << "Xvfb is not available: the program needs a display to start";
  }
  void TearDown() override {
    if (HasFailure()) std::printf("program's error output:\n%s\n", read_text_file(dir.file("stdout.txt.err")).c_str());
  }
  bool settings_written() const { return std::filesystem::exists(dir.file("zofnel.cfg")); }
};

TEST(ProgramWithoutDisplay, StopsWithAMessageAndStatusOne) {
  ScratchDir dir;
  install_program(dir);
  ProcessResult r = run_program(dir, {"-?"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Allegro could not start (no display or no usable system driver)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("zofnel.cfg")));
}

TEST_F(ProgramTest, UsageSwitch) {
  ProcessResult r = run_program(dir, {"-?"}, display);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + usage);
  EXPECT_FALSE(settings_written());
}

TEST_F(ProgramTest, WithoutGuiAndWithoutChangeShowsUsage) {
  write_text_file(dir.file("zofnel.cfg"), "[base]\nversion=0.853\n");
  ProcessResult r = run_program(dir, {"-cli"}, display);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + usage);
  EXPECT_EQ(read_text_file(dir.file("zofnel.cfg")), "[base]\nversion=0.853\n");
}

TEST_F(ProgramTest, WithoutGuiAndWithoutSettingsFileTheUpgradeIsWritten) {
  ProcessResult r = run_program(dir, {"-cli"}, display);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Configuration updated\n");
  EXPECT_TRUE(settings_written());
}

TEST_F(ProgramTest, ScreenModeSwitchIsStored) {
  write_text_file(dir.file("zofnel.cfg"), "[base]\nversion=0.853\n[display]\nscreenmode=4\n");
  ProcessResult r = run_program(dir, {"-cli", "-m2"}, display);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner + "Configuration updated\n");
  EXPECT_NE(read_text_file(dir.file("zofnel.cfg")).find("\nscreenmode=2\n"), std::string::npos);
}

TEST_F(ProgramTest, InvalidSwitches) {
  for (const char* word : {"-fx", "/fx", "-fpx", "-saveext"}) {
    SCOPED_TRACE(word);
    ProcessResult r = run_program(dir, {word}, display);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + "Invalid switch: " + word + "\n" + usage);
  }
  EXPECT_FALSE(settings_written());
}

// Keys go to the program's window through xdotool, each held a tenth of a second.
struct WindowKeys {
  std::string x;
  explicit WindowKeys(const std::string& display) : x("DISPLAY=" + display + " timeout 20 xdotool ") {}
  // The window must be mapped before it can take the focus (a slow start shows it later).
  bool wait_for_window() const {
    return run_shell(x + "search --sync --onlyvisible --name '^Zofnel$' >/dev/null") == 0;
  }
  // Holds ESC on the window until the program ends (without the menu, ESC shuts it down).
  ProcessResult escape_until_end(const RunningProgram& program) const {
    run_shell(x + "search --name '^Zofnel$' windowfocus --sync keydown Escape");
    ProcessResult r = wait_program(program);
    run_shell(x + "keyup Escape");
    return r;
  }
  void press(const std::string& name) const {
    for (int attempt = 0; attempt < 5; attempt++) {
      if (run_shell(x + "search --onlyvisible --name '^Zofnel$' windowfocus --sync keydown " + name + " 2>/dev/null") == 0) break;
      run_shell("sleep 0.2");
    }
    run_shell("sleep 0.1");
    run_shell(x + "keyup " + name);
    run_shell("sleep 0.1");
  }
};

TEST_F(ProgramTest, WithoutRomTheMenuComesUpAndTheExitReportFollows) {
  if (run_shell("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not available";
  RunningProgram program = start_program(dir, {}, display);
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  keys.press("Up");  // wraps to "Exit Zofnel :("
  keys.press("Return");
  ProcessResult r = wait_program(program);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner + "\nThanks for using Zofnel - look out for future releases.\nDisplayed frames: 0\n");
  EXPECT_NE(read_text_file(dir.file("zofnel.cfg")).find("# Zofnel Configuration file\n"), std::string::npos);
}

TEST_F(ProgramTest, RomThatCannotBeLoadedSaysWhy) {
  std::filesystem::create_directory(dir.path / "folder.sfc");
  const std::pair<std::string, std::string> cases[] = {{"missing.sfc", "The file does not exist."},
                                                       {"folder.sfc", "That is a folder, not a file."}};
  for (const auto& [name, reason] : cases) {
    ProcessResult r = run_program(dir, {"-cli", name}, display);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + "Attempting to load " + name + "\n" + reason + "\nFailed to load cartridge ROM: " + name + "\n");
  }
  EXPECT_FALSE(settings_written());
}

}  // namespace

namespace {

std::string copy_rom(const ScratchDir& dir, const std::string& name) {
  std::filesystem::copy_file(std::string(ZOFNEL_ROM_DIR) + "/" + name + ".sfc", dir.file(name + ".sfc"));
  return name + ".sfc";
}

TEST_F(ProgramTest, UnemulatedOpcodeIsReportedAndBatteryRamKept) {
  std::string rom = copy_rom(dir, "fatal_wdm");
  ProcessResult r = run_program(dir, {"-cli", rom}, display);
  EXPECT_EQ(r.status, 1);
  std::string head = banner + "Attempting to load fatal_wdm.sfc\n";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  // The ROM report, then the pause before the run, then the fatal dump.
  size_t pause = r.out.find("\nPress any key to continue... continuing...\n\n65c816 registers\nPB:PC 00:");
  ASSERT_NE(pause, std::string::npos) << r.out;
  EXPECT_LT(r.out.find("ROM title: FATAL WDM"), pause);
  size_t report = r.out.find("Unemulated 65c816 opcode 0x42 (WDM *)\nAt address 00:80");
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_LT(r.out.find("Current line:"), report);
  EXPECT_EQ(r.out.find("Thanks for using"), std::string::npos);
  EXPECT_EQ(read_text_file(dir.file("fatal_wdm.SRM")).substr(0, 2), "\x5A\xC3");
  EXPECT_FALSE(settings_written());
}

}  // namespace

namespace {

// A whole session: the ROM runs in its window until ESC, then the exit report comes out in
// order. The ROM is given a second to draw some frames before ESC.
TEST_F(ProgramTest, RomRunsUntilEscapeThenReportsInOrder) {
  if (run_shell("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not available";
  std::string rom = copy_rom(dir, "endless_run");
  RunningProgram program = start_program(dir, {"-cli", rom}, display);
  // The window appears once the ROM is loaded and the screen mode is set; then ESC is held
  // until the program has seen it.
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  run_shell("sleep 1");
  ProcessResult r = keys.escape_until_end(program);
  EXPECT_EQ(r.status, 0) << r.out;
  size_t dump = r.out.find("\n65c816 registers\n");
  size_t thanks = r.out.find("\nThanks for using Zofnel - look out for future releases.\n");
  size_t frames = r.out.find("Displayed frames: ");
  ASSERT_NE(dump, std::string::npos) << r.out;
  ASSERT_NE(thanks, std::string::npos) << r.out;
  ASSERT_NE(frames, std::string::npos) << r.out;
  EXPECT_LT(dump, thanks);
  EXPECT_LT(thanks, frames);
  EXPECT_GT(std::stoul(r.out.substr(frames + 18)), 0u);
  // The dump names the V-blank snapshot of PB:PC and, after the word Opcode, the instruction
  // found there (the ROM's loop), with its mnemonic on the next line.
  size_t pc_at = r.out.find("PB:PC 00:", dump);
  size_t op_at = r.out.find("Opcode:000000", dump);
  ASSERT_NE(pc_at, std::string::npos) << r.out;
  ASSERT_NE(op_at, std::string::npos) << r.out;
  unsigned pc = std::stoul(r.out.substr(pc_at + 9, 4), nullptr, 16);
  unsigned op = std::stoul(r.out.substr(op_at + 13, 2), nullptr, 16);
  std::string image = read_text_file(dir.file(rom));
  ASSERT_GE(pc, 0x8000u);
  EXPECT_EQ(op, uint8_t(image.at(pc - 0x8000)));
  EXPECT_TRUE(op == 0xE6 || op == 0x80) << op;  // INC d / BRA r
  size_t mnemonic = r.out.find('\n', op_at) + 1;
  EXPECT_EQ(r.out.substr(mnemonic, r.out.find('\n', mnemonic) - mnemonic), op == 0xE6 ? "INC d" : "BRA r");
  EXPECT_EQ(r.out.find("GUI: "), std::string::npos);
  EXPECT_EQ(read_text_file(dir.file("endless_run.SRM")).substr(0, 2), "\xA5\x3C");
  EXPECT_TRUE(settings_written());
}

}  // namespace

namespace {

// A screenshot of the program's window as rows of RGB bytes (through ImageMagick's import).
struct Picture {
  int w = 0, h = 0;
  std::string rgb;
  // Whether the pixel is the grey level given (the 16-bit screen rounds the palette's levels).
  bool grey(int x, int y, int level) const {
    size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
    for (int c = 0; c < 3; c++)
      if (std::abs(int(uint8_t(rgb[i + size_t(c)])) - level) > 6) return false;
    return true;
  }
};

Picture grab_window(const ScratchDir& dir, const std::string& display) {
  std::string file = dir.file("shot.ppm");
  run_shell("DISPLAY=" + display + " import -window \"$(DISPLAY=" + display +
            " xdotool search --name '^Zofnel$' | head -1)\" -depth 8 " + file + " 2>/dev/null");
  std::string data = read_text_file(file);
  Picture p;
  int maxval = 0, used = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &maxval, &used) != 3 || maxval != 255) return {};
  p.rgb = data.substr(size_t(used) + 1);
  if (p.rgb.size() < size_t(p.w) * size_t(p.h) * 3) return {};
  return p;
}

// The whole GUI driven by keys: the menu over the background, the file selector loading a test
// ROM that then runs, a screen mode and a key definition that reach zofnel.cfg, every status
// screen opened and closed, and the exit report.
TEST_F(ProgramTest, MenusDriveTheProgram) {
  if (run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick's import is not available";
  copy_rom(dir, "endless_run");  // "endless_run.sfc" sorts first of the folder's files
  RunningProgram program = start_program(dir, {}, display);
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  run_shell("sleep 0.5");

  // The main menu at the top left: its white frame, the black bar of "Resume emulation" and the
  // grey fill beneath it; the rest is the background.
  Picture menu = grab_window(dir, display);
  ASSERT_EQ(menu.w, 320) << "no screenshot";
  EXPECT_TRUE(menu.grey(0, 0, 255));
  EXPECT_TRUE(menu.grey(7, 2, 0));      // the bar: the line at the right of the first cell
  EXPECT_TRUE(menu.grey(50, 40, 189));  // the fill
  EXPECT_TRUE(menu.grey(99, 30, 126));  // the dark grey right edge of the frame
  EXPECT_FALSE(menu.grey(300, 200, 189));
  EXPECT_FALSE(menu.grey(300, 200, 0));  // the data file's background, not the plain fill

  keys.press("Down");
  keys.press("Down");
  keys.press("Return");  // Load ROM: the file selector
  keys.press("Down");    // ".." is first, then endless_run.sfc
  keys.press("Return");
  run_shell("sleep 1");   // the game runs
  keys.press("Escape");  // back to the menu

  // Configure: the screen mode list (starts at 320x240), one down to 640x480.
  for (int i = 0; i < 3; i++) keys.press("Down");
  keys.press("Return");
  keys.press("Return");
  keys.press("Down");
  keys.press("Return");
  run_shell("sleep 0.5");
  // Configure controllers, define keys for player 1: W for Up, then ESC stops.
  keys.press("Down");
  keys.press("Return");
  keys.press("Down");
  keys.press("Down");
  keys.press("Return");
  keys.press("w");
  keys.press("Escape");
  keys.press("Escape");  // controllers
  keys.press("Escape");  // configure

  // The five status screens, items 4 to 8.
  keys.press("Down");  // the menu stays on Configure (3) after it
  for (int i = 0; i < 5; i++) {
    keys.press("Return");
    keys.press("Escape");
    keys.press("Down");
  }
  keys.press("Return");  // "Exit Zofnel :("
  ProcessResult r = wait_program(program);
  EXPECT_EQ(r.status, 0) << r.out;
  size_t thanks = r.out.find("\nThanks for using Zofnel - look out for future releases.\n");
  size_t frames = r.out.find("Displayed frames: ");
  ASSERT_NE(thanks, std::string::npos) << r.out;
  ASSERT_NE(frames, std::string::npos) << r.out;
  EXPECT_GT(std::stoul(r.out.substr(frames + 18)), 0u);
  EXPECT_NE(r.out.find("ROM title: ENDLESS RUN"), std::string::npos) << r.out;
  std::string cfg = read_text_file(dir.file("zofnel.cfg"));
  EXPECT_NE(cfg.find("\nscreenmode=2\n"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\nsnes_pad_1_keys=" + std::to_string(KEY_W) + " "), std::string::npos) << cfg;
}

// The window shows the ROM's picture where the screen mode and stretch put it: 640x480, the
// picture doubled in width (512 wide at x 64) and centred in height (239 lines at y 120).
TEST_F(ProgramTest, WindowShowsThePictureInPlace) {
  if (run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick's import is not available";
  std::string rom = copy_rom(dir, "render_static");
  write_text_file(dir.file("zofnel.cfg"), "[base]\nversion=0.853\n[display]\nscreenmode=2\nstretch_x=2\nstretch_y=0\n");
  RunningProgram program = start_program(dir, {"-cli", rom}, display);
  std::string x = "DISPLAY=" + display + " timeout 20 xdotool ";
  ASSERT_EQ(run_shell(x + "search --sync --name '^Zofnel$' >/dev/null"), 0);
  run_shell("sleep 1");
  std::string shot = dir.file("shot.txt");
  int captured = run_shell("DISPLAY=" + display + " timeout 20 sh -c 'import -window \"$(xdotool search --name ^Zofnel$ | head -1)\" " +
                           "-depth 8 txt:- > " + shot + "'");
  run_shell(x + "search --name '^Zofnel$' windowfocus --sync keydown Escape");
  ProcessResult r = wait_program(program);
  run_shell(x + "keyup Escape");
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(captured, 0);
  // ImageMagick's text form: "x,y: (r,g,b) ..." per pixel.
  std::string text = read_text_file(shot);
  auto pixel = [&](int px, int py) {
    std::string key = "\n" + std::to_string(px) + "," + std::to_string(py) + ": (";
    size_t at = text.find(key);
    if (at == std::string::npos) return std::string("missing");
    at += key.size();
    return text.substr(at, text.find(')', at) - at);
  };
  auto red = [](const std::string& p) { return p.rfind("255,0,0", 0) == 0 || p.rfind("248,0,0", 0) == 0; };
  auto black = [](const std::string& p) { return p.rfind("0,0,0", 0) == 0; };
  EXPECT_TRUE(black(pixel(64, 120))) << pixel(64, 120);     // the clipped left half, doubled
  EXPECT_TRUE(black(pixel(319, 343))) << pixel(319, 343);
  EXPECT_TRUE(red(pixel(320, 120))) << pixel(320, 120);     // picture x 128 lands at 64 + 256
  EXPECT_TRUE(red(pixel(575, 343))) << pixel(575, 343);     // the last column and drawn line
  EXPECT_FALSE(red(pixel(576, 200))) << pixel(576, 200);    // right of the picture
  EXPECT_FALSE(red(pixel(400, 119))) << pixel(400, 119);    // above it
  EXPECT_FALSE(red(pixel(400, 344))) << pixel(400, 344);    // below it: rows a 224-line frame leaves black
}

}  // namespace

namespace {

// F10 pauses until F10 is pressed again; the resuming press is still down on the next frames,
// and the game must go on all the same: the picture moves again and ESC reaches the menu.
TEST_F(ProgramTest, SecondF10ResumesTheGame) {
  if (run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick's import is not available";
  std::string rom = copy_rom(dir, "obj_scene");  // sprites move in every frame
  // A slow build on a busy machine still draws every other frame, so the picture moves between
  // two screenshots.
  write_text_file(dir.file("zofnel.cfg"), "[base]\nversion=0.853\n[display]\nmaxframeskip=1\n");
  RunningProgram program = start_program(dir, {rom}, display);
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  run_shell("sleep 1");
  auto two_shots = [&] {
    Picture first = grab_window(dir, display);
    run_shell("sleep 0.4");
    return std::pair{first, grab_window(dir, display)};
  };
  keys.press("F10");
  auto [paused, still_paused] = two_shots();
  ASSERT_EQ(paused.w, 320) << "no screenshot";
  EXPECT_EQ(paused.rgb, still_paused.rgb) << "the first F10 did not pause";
  keys.press("F10");
  run_shell("sleep 0.3");
  auto [running, later] = two_shots();
  EXPECT_NE(running.rgb, later.rgb) << "the game stands still after the second F10";
  keys.press("Escape");
  run_shell("sleep 0.3");
  EXPECT_TRUE(grab_window(dir, display).grey(50, 40, 189)) << "ESC did not reach the menu";
  keys.press("Up");  // "Exit Zofnel :("
  keys.press("Return");
  ProcessResult r = wait_program(program);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

namespace {

// Load ROM on a file that cannot be loaded: the reason goes to the console and, over the menu, into
// a message that the next key takes away; the menu then works as before.
TEST_F(ProgramTest, FailedLoadFromTheMenuSaysWhy) {
  if (run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xdotool or ImageMagick's import is not available";
  // A ZIP archive cut short after its first member's header: the directory at its end is gone.
  std::string zip("PK\x03\x04", 4);
  zip += std::string(22, '\0') + std::string("\x08\0\0\0", 4) + "GAME.SFC" + std::string(100, 'x');
  write_text_file(dir.file("bad.zip"), zip);  // sorts before the program's own files
  RunningProgram program = start_program(dir, {}, display);
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  run_shell("sleep 0.5");
  keys.press("Down");
  keys.press("Down");
  keys.press("Return");  // Load ROM
  keys.press("Down");    // ".." is first, then bad.zip
  keys.press("Return");
  run_shell("sleep 0.3");
  Picture message = grab_window(dir, display);
  ASSERT_EQ(message.w, 320) << "no screenshot";
  EXPECT_TRUE(message.grey(295, 128, 189)) << "no message window";  // its fill, right of the text
  keys.press("space");
  run_shell("sleep 0.3");
  Picture menu = grab_window(dir, display);
  EXPECT_NE(message.rgb, menu.rgb);
  EXPECT_FALSE(menu.grey(295, 128, 189)) << "the message stayed";
  for (int i = 0; i < 3; i++) keys.press("Up");  // from "Load ROM" round to "Exit Zofnel :("
  keys.press("Return");
  ProcessResult r = wait_program(program);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nThe ZIP archive is corrupt or truncated.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nThanks for using Zofnel"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// In a folder the user cannot write, the session's settings and battery RAM cannot be kept; the
// exit says so, a line for each, with the file and the reason.
TEST_F(ProgramTest, ReadOnlyFolderExitSaysWhatWasNotKept) {
  if (run_shell("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not available";
  std::string rom = copy_rom(dir, "endless_run");  // with battery RAM
  // The output files exist before the folder is closed, so the program can still write to them.
  write_text_file(dir.file("stdout.txt"), "");
  write_text_file(dir.file("stdout.txt.err"), "");
  using std::filesystem::perms;
  std::filesystem::permissions(dir.path, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);
  RunningProgram program = start_program(dir, {"-cli", rom}, display, true);
  WindowKeys keys(display);
  ASSERT_TRUE(keys.wait_for_window());
  run_shell("sleep 0.5");
  ProcessResult r = keys.escape_until_end(program);
  EXPECT_EQ(r.status, 0) << r.out;
  // The lines name the files where the program found itself.
  auto line_with = [&](const std::string& start, const std::string& end) {
    for (size_t at = r.out.find(start); at != std::string::npos; at = r.out.find(start, at + 1)) {
      std::string line = r.out.substr(at, r.out.find('\n', at) - at);
      if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(line_with("Battery RAM not saved to /", "/endless_run.SRM: permission denied")) << r.out;
  EXPECT_TRUE(line_with("Configuration could not be written to /", "/zofnel.cfg: permission denied")) << r.out;
  EXPECT_LT(r.out.find("Configuration could not be written"), r.out.find("Thanks for using Zofnel"));
  EXPECT_FALSE(settings_written());
  EXPECT_FALSE(std::filesystem::exists(dir.file("endless_run.SRM")));
}

}  // namespace
