// The command line as a function: result, exact output, settings changed, file written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "frontend/config.h"
#include "frontend/picture.h"
#include "frontend/startup.h"
#include "tests/frontend/frontend_support.h"

namespace {

const std::string usage = read_text_file(std::string(ZOFNEL_SOURCE_DIR) + "/tests/frontend/data/usage.txt");

struct ParseCase {
  std::vector<std::string> args;  // after the program name
  int result;
  std::string output;
  bool file_written;
  std::function<void()> check = [] {};
  bool upgraded = false;  // the settings file was old, so cfg_changed is already set
};

struct ParseRun {
  int result;
  std::string output;
  std::string first_name;  // "(null)" for a null entry
};

ParseRun run_parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zofnel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ParseRun run{};
  const char* names[1] = {"unset"};
  testing::internal::CaptureStdout();
  run.result = cmdline_parse(int(argv.size()), argv.data(), names, 1);
  run.output = testing::internal::GetCapturedStdout();
  run.first_name = names[0] ? names[0] : "(null)";
  return run;
}

void reset_switch_state(const ScratchDir& dir, bool upgraded) {
  frontend_test_select_config(dir, "");
  cfg_changed = upgraded ? ~0u : 0;
  gui_enabled = 1;
  cart_force_video = cart_force_map = cart_force_interleave = cart_force_header = -1;
  video_show_fps = 0;
  enable_echo = enable_gauss = 1;
  preload_cache = preload_cache_2 = use_mmx = use_fpu_copies = 0;
}

const std::string long_path(300, 'p');
const std::string long_ext(255, 'e');

std::vector<ParseCase> parse_cases() {
  return {
      {{"-?"}, 1, usage, false},
      {{"-?x"}, 1, "Invalid switch: -?x\n" + usage, false},
      {{"-cli"}, 1, usage, false},
      {{"-cli"}, 1, "Configuration updated\n", true, [] {}, true},
      {{"-cli", "-pb"}, 1, "Configuration updated\n", true, [] { EXPECT_EQ(preload_cache, 0xFF); }},
      {{"-cli", "-m2"}, 1, "Configuration updated\n", true, [] { EXPECT_EQ(screenmode, 2); }},
      {{"a.sfc", "b.sfc"}, 1, usage, false},
      {{"game.sfc"}, 0, "", false, [] { EXPECT_EQ(cfg_changed, 0u); }},
      {{"/FH"}, 0, "", false, [] { EXPECT_EQ(cart_force_map, 1); }},
      {{"-fl", "-fi", "-fvp", "-n"}, 0, "", false,
       [] {
         EXPECT_EQ(cart_force_map, 0);
         EXPECT_EQ(cart_force_interleave, 1);
         EXPECT_EQ(cart_force_video, 1);
         EXPECT_EQ(cart_force_header, 0);
       }},
      {{"-fn", "-FVN", "-H"}, 0, "", false,
       [] { EXPECT_EQ(cart_force_interleave, 0); EXPECT_EQ(cart_force_video, 0); EXPECT_EQ(cart_force_header, 1); }},
      {{"-FPS"}, 0, "", false, [] { EXPECT_EQ(video_show_fps, 0xFF); }},
      {{"-fx"}, 1, "Invalid switch: -fx\n" + usage, false},
      {{"-fpx"}, 1, "Invalid switch: -fpx\n" + usage, false},
      {{"/fx"}, 1, "Invalid switch: /fx\n" + usage, false},
      {{"-hx"}, 1, "Invalid switch: -hx\n" + usage, false},
      {{"-x"}, 1, "Invalid switch: -x\n" + usage, false},
      {{"-"}, 1, "Invalid switch: -\n" + usage, false},
      {{"-m3"}, 0, "", false, [] { EXPECT_EQ(screenmode, 3); EXPECT_EQ(cfg_changed, ~0u); }},
      {{"-m9", "-fh"}, 0, usage, false,
       [] { EXPECT_EQ(screenmode, 9); EXPECT_EQ(cart_force_map, 1); }},
      {{"-m"}, 0, usage, false, [] { EXPECT_EQ(screenmode, 1); EXPECT_EQ(cfg_changed, 0u); }},
      {{"-savedir"}, 1, "Missing path for switch: -savedir\n" + usage, false},
      {{"-SaveDir"}, 1, "Missing path for switch: -SaveDir\n" + usage, false},
      {{"-romdir"}, 1, "Missing path for switch: -romdir\n" + usage, false},
      {{"-saveext"}, 1, "Invalid switch: -saveext\n" + usage, false},
      {{"-savedir", long_path}, 1, "Path too long: " + long_path + "\n" + usage, false},
      {{"-saveext", long_ext}, 1, "Extension too long: " + long_ext + "\n" + usage, false},
      {{"-saveext", std::string(254, 'e')}, 0, "", false, [] { EXPECT_EQ(std::string(saveextension).size(), 254u); }},
      {{"-saveext", "SAV\n[base]"}, 1, "Invalid switch: -saveext\n" + usage, false},
      {{"-saveext", "../x"}, 1, "Invalid switch: -saveext\n" + usage, false},
      {{"-saveext", "a/b"}, 1, "Invalid switch: -saveext\n" + usage, false},
      {{"-saveext", "a\\b"}, 1, "Invalid switch: -saveext\n" + usage, false},
      {{"-savedir", "saves\r"}, 1, "Invalid switch: -savedir\n" + usage, false},
      {{"-romdir", "x\ty"}, 1, "Invalid switch: -romdir\n" + usage, false},
      {{"-cli", "-savedir", "/tmp/saves", "-saveext", "SAV", "-romdir", "/roms"}, 1, "Configuration updated\n", true,
       [] {
         EXPECT_STREQ(savedirectory, "/tmp/saves");
         EXPECT_STREQ(saveextension, "SAV");
         EXPECT_STREQ(romdirectory, "/roms");
       }},
      {{"-ds"}, 0, "", false, [] { EXPECT_EQ(outputsound, 0); EXPECT_EQ(cfg_outputsound_choice, 0); }},
      {{"-sm"}, 0, "", false, [] { EXPECT_EQ(outputsound, 1); }},
      {{"-ds", "-s"}, 0, "", false, [] { EXPECT_EQ(outputsound, 2); }},
      {{"-sde", "-sdg"}, 0, "", false, [] { EXPECT_EQ(enable_echo, 0); EXPECT_EQ(enable_gauss, 0); }},
      {{"-sde", "-se", "-sdg", "-sg"}, 0, "", false, [] { EXPECT_EQ(enable_echo, 1); EXPECT_EQ(enable_gauss, 1); }},
      {{"-sx"}, 1, "Invalid switch: -sx\n" + usage, false},
      {{"-pt2", "-pb"}, 0, "", false,
       [] { EXPECT_EQ(preload_cache_2, 0); EXPECT_EQ(preload_cache, 0xFF); EXPECT_EQ(cfg_changed, ~0u); }},
      {{"-pb2", "-pm"}, 0, "", false,
       [] { EXPECT_EQ(preload_cache_2, 0xFF); EXPECT_EQ(use_mmx, 0xFF); EXPECT_EQ(use_fpu_copies, 0); }},
      {{"-pf", "-pd"}, 0, "", false, [] { EXPECT_EQ(use_mmx, 0); EXPECT_EQ(use_fpu_copies, 0); }},
      {{"-pb3"}, 1, "Invalid switch: -pb3\n" + usage, false},
      {{"-px"}, 1, "Invalid switch: -px\n" + usage, false},
      {{"-cli", "-gui"}, 0, "", false, [] { EXPECT_EQ(gui_enabled, 0xFF); }},
      {{"-GUI", "-CLI", "rom.sfc"}, 0, "", false, [] { EXPECT_EQ(gui_enabled, 0); }},
  };
}

TEST(CommandLine, ParseTable) {
  ScratchDir dir;
  for (const ParseCase& c : parse_cases()) {
    std::string shown;
    for (const auto& a : c.args) shown += a.substr(0, 12) + " ";
    SCOPED_TRACE(shown + (c.upgraded ? "(old file)" : ""));
    reset_switch_state(dir, c.upgraded);
    ParseRun run = run_parse(c.args);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(std::filesystem::exists(cfg_file_path), c.file_written);
    c.check();
  }
}

TEST(CommandLine, RomNames) {
  ScratchDir dir;
  std::string rom = dir.file("game.sfc");
  write_text_file(rom, "x");
  // An absolute path is a ROM name, whether or not the file exists when it has a second '/'.
  for (const std::string& name : {rom, std::string("/no/such/game.sfc"), std::string("/bin")}) {
    SCOPED_TRACE(name);
    reset_switch_state(dir, false);
    ParseRun run = run_parse({"-fh", name});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.first_name, name);
  }
  // Room left in the list: it ends with a null entry.
  reset_switch_state(dir, false);
  std::vector<std::string> args = {"zofnel"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const char* names[2] = {"unset", "unset"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(cmdline_parse(int(argv.size()), argv.data(), names, 2), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(names[0], nullptr);
}

TEST(CommandLine, ConfigurationThatCannotBeWrittenIsReported) {
  ScratchDir dir;
  reset_switch_state(dir, false);
  std::snprintf(cfg_file_path, sizeof cfg_file_path, "%s", dir.file("missing/zofnel.cfg").c_str());
  ParseRun run = run_parse({"-cli", "-pb"});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, std::string("Configuration could not be written to ") + cfg_file_path + ": no such file or directory\n");
}

}  // namespace
