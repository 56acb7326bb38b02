// The Linux layer: path splitting and joining, the CPU check, the console key wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(PathParts, SplitTable) {
  struct Case {
    const char* path;
    const char *dir, *name, *ext;
    int flags;
  };
  const Case cases[] = {
      {"/usr/games/zofnel", "/usr/games/", "zofnel", "", FNS_DIRECTORY | FNS_FILENAME},
      {"roms/Game.v1.sfc", "roms/", "Game.v1", ".sfc", FNS_DIRECTORY | FNS_FILENAME | FNS_EXTENSION},
      {"game.smc", "", "game", ".smc", FNS_FILENAME | FNS_EXTENSION},
      {"/a.b/noext", "/a.b/", "noext", "", FNS_DIRECTORY | FNS_FILENAME},
      {"dir/", "dir/", "", "", FNS_DIRECTORY},
      {".hidden", "", "", ".hidden", FNS_EXTENSION},
      {"*.sfc", "", "*", ".sfc", FNS_FILENAME | FNS_EXTENSION | FNS_WILDCARDS},
      {"", "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[fn_max_drive], dir[fn_max_dir], name[fn_max_file], ext[fn_max_ext];
    EXPECT_EQ(fnsplit(c.path, drive, dir, name, ext), c.flags);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
    char joined[fn_max_path];
    fnmerge(joined, drive, dir, name, ext);
    EXPECT_STREQ(joined, c.path);
  }
}

TEST(PathParts, LongPathsAreCutNotOverrun) {
  std::string dir(400, 'd');
  std::string path = dir + "/" + std::string(400, 'n') + "." + std::string(400, 'e');
  char d[fn_max_dir], n[fn_max_file], e[fn_max_ext];
  fnsplit(path.c_str(), nullptr, d, n, e);
  EXPECT_EQ(std::string(d), dir.substr(0, fn_max_dir - 1));
  EXPECT_EQ(std::string(n), std::string(fn_max_file - 1, 'n'));
  EXPECT_EQ(std::string(e), "." + std::string(fn_max_ext - 2, 'e'));
  char joined[fn_max_path];
  fnmerge(joined, nullptr, d, n, e);
  EXPECT_EQ(std::string(joined).size(), fn_max_path - 1);
}

TEST(CpuCheck, UnknownFamilyIsAccepted) {
  EXPECT_TRUE(plat_cpu_acceptable({0, 0, "", false, false}));
  EXPECT_FALSE(plat_cpu_acceptable({3, 0, "", false, false}));
  EXPECT_FALSE(plat_cpu_acceptable({4, 8, "GenuineIntel", true, false}));
  EXPECT_TRUE(plat_cpu_acceptable({5, 2, "GenuineIntel", true, false}));
  EXPECT_TRUE(plat_cpu_acceptable({15, 1, "AuthenticAMD", true, true}));
}

TEST(ConsoleKey, ReturnsAtOnceWithoutATerminal) {
  int saved = dup(STDIN_FILENO);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  dup2(fds[0], STDIN_FILENO);  // nothing will ever be written: a read would block forever
  plat_wait_console_key();
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
