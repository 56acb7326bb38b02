#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "cart/cart.h"
#include "cart/ips.h"
#include "cart/mmap.h"
#include "cart/sram.h"
#include "tests/cart/cart_test.h"

namespace {

using PatchTest = CartTest;

TEST_F(PatchTest, RecordsAndRunsAreApplied) {
  bytes rom = fixture_image(0x10000, false);
  file("game.smc", fixture_with_copier_header(rom));
  // With a copier header, offset 512 is ROM byte 0 and offset 256 lies in the header.
  file("game.ips", fixture_ips({{512, {0xAB, 0xCD}}, {256, {1, 2, 3}}, {0x1000 + 512, {}, 16, 0xEA}}));
  ASSERT_EQ(load(at("game.smc")), -1);
  EXPECT_CONTAINS(output, "Patching ROM with IPS file.");
  EXPECT_EQ(rom_image[0], 0xAB);
  EXPECT_EQ(rom_image[1], 0xCD);
  EXPECT_EQ(rom_image[2], rom[2]);
  for (int i = 0; i < 16; i++) EXPECT_EQ(rom_image[0x1000 + i], 0xEA);
  EXPECT_EQ(rom_image[0x1010], rom[0x1010]);
}

TEST_F(PatchTest, GrowingTheRomRebuildsTheMap) {
  file("grow.smc", fixture_image(1 << 20, false));
  file("grow.ips", fixture_ips({{2 << 20, {0x42}}, {0x800000, {0x43}}, {0x100, {0x44}}}));
  ASSERT_EQ(load(at("grow.smc")), -1);
  EXPECT_EQ(mmap_mirror64.unit_count, 33);
  EXPECT_EQ(rom_image[2 << 20], 0x42);
  EXPECT_EQ(rom_image[(1 << 20) + 5], 0xFF);
  EXPECT_NE(rom_image[0x100], 0x44);  // the refused byte at 8 MB ended the patch
  // LoROM bank $40 + 0x20 = unit 64 (2 MB) at $60:8000.
  EXPECT_EQ(cart_peek(0x608000), 0x42);
}

TEST_F(PatchTest, CutRecordEndsThePatchThere) {
  bytes rom = fixture_image(0x10000, false);
  file("cut.smc", rom);
  bytes patch = fixture_ips({{0x10, {1, 2, 3, 4}}}, false);
  patch.resize(patch.size() - 2);  // the record's last two bytes are missing
  file("cut.ips", patch);
  ASSERT_EQ(load(at("cut.smc")), -1);
  EXPECT_EQ(rom_image[0x10], 1);
  EXPECT_EQ(rom_image[0x11], 2);
  EXPECT_EQ(rom_image[0x12], rom[0x12]);  // never 0xFF
  EXPECT_EQ(rom_image[0x13], rom[0x13]);
  bytes run_cut = fixture_ips({{0x20, {}, 300, 0x11}}, false);
  run_cut.pop_back();  // run record without its value
  file("cut.ips", run_cut);
  ASSERT_EQ(load(at("cut.smc")), -1);
  EXPECT_EQ(rom_image[0x20], rom[0x20]);
}

TEST_F(PatchTest, WrongMagicCountsAsAppliedAndStopsTheSearch) {
  file("magic.smc", fixture_image(0x10000, false));
  file("magic.ips", bytes{'P', 'A', 'T', 'C', 'X', 0, 0, 0, 0, 1, 0x99});
  std::filesystem::create_directory(at("saves"));
  std::snprintf(savedirectory, sizeof savedirectory, "%s", at("saves").c_str());
  file("saves/magic.ips", fixture_ips({{0, {0x99}}}));
  ASSERT_EQ(load(at("magic.smc")), -1);
  EXPECT_EQ(ips_applied, 1);
  EXPECT_NE(rom_image[0], 0x99);
}

TEST_F(PatchTest, SaveDirectoryPatchIsTheLastCandidate) {
  file("late.smc", fixture_image(0x10000, false));
  std::filesystem::create_directory(at("saves"));
  std::snprintf(savedirectory, sizeof savedirectory, "%s", at("saves").c_str());
  file("saves/late.ips", fixture_ips({{0, {0x98}}}));
  ASSERT_EQ(load(at("late.smc")), -1);
  EXPECT_EQ(rom_image[0], 0x98);
}

TEST_F(PatchTest, ZipMemberIsUsedBeforeTheFileBeside) {
  bytes rom = fixture_image(0x10000, false);
  file("game.zip", fixture_zip({{"GAME.SMC", rom}, {"readme.txt", {'h', 'i'}}, {"GAME.IPS", fixture_ips({{4, {0x77}}})}}));
  file("game.ips", fixture_ips({{4, {0x66}}}));
  ASSERT_EQ(load(at("game.zip")), -1);
  EXPECT_CONTAINS(output, "Patching ROM with IPS that was in the ZIP file.");
  EXPECT_EQ(rom_image[4], 0x77);
}

TEST_F(PatchTest, ZipMemberNamesAreReadUpTo256Characters) {
  bytes rom = fixture_image(0x10000, false);
  // Cut to its first 256 characters, the long name no longer ends in ".IPS".
  std::string long_name = std::string(296, 'a') + ".IPS";
  file("long.zip", fixture_zip({{"LONG.SMC", rom}, {long_name, fixture_ips({{4, {0x11}}})}, {"LONG.IPS", fixture_ips({{4, {0x77}}})}}));
  ASSERT_EQ(load(at("long.zip")), -1);
  EXPECT_EQ(rom_image[4], 0x77);
}

TEST_F(PatchTest, ZipMemberThatCannotBeReadStillCountsAsFound) {
  bytes rom = fixture_image(0x10000, false);
  ASSERT_EQ(load(file("plain.smc", rom)), -1);
  struct {
    const char* what;
    bytes zip;
    uint8_t applied;
  } cases[] = {
      // Stored bytes under the deflate method: the first read fails.
      {"corrupt", fixture_zip({{"GAME.IPS", fixture_ips({{4, {0x77}}})}}, false, 8), 1},
      {"empty", fixture_zip({{"GAME.IPS", {}}}), 0},
  };
  for (const auto& c : cases) {
    ips_applied = 0;  // as at the start of every automatic patch
    ::testing::internal::CaptureStdout();
    ips_apply_from_zip(file("patch.zip", c.zip).c_str());
    EXPECT_CONTAINS(::testing::internal::GetCapturedStdout(), "Patching ROM with IPS that was in the ZIP file.");
    EXPECT_EQ(ips_applied, c.applied) << c.what;
    EXPECT_EQ(rom_image[4], rom[4]) << c.what;
  }
}

TEST_F(PatchTest, PatchBesideTheRomReplacesOnlyTheNamesExtension) {
  std::filesystem::create_directory(at("v1.2"));
  file("v1.2/game.smc", fixture_image(0x10000, false));
  file("v1.2/game.ips", fixture_ips({{7, {0x55}}}));
  ASSERT_EQ(load(at("v1.2/game.smc")), -1);
  EXPECT_EQ(rom_image[7], 0x55);
  std::filesystem::create_directory(at("dir.x"));
  file("dir.x/noext", fixture_image(0x10000, false));
  file("dir.x/noext.ips", fixture_ips({{8, {0x56}}}));
  ASSERT_EQ(load(at("dir.x/noext")), -1);
  EXPECT_EQ(rom_image[8], 0x56);
}

TEST(SramPath, BuiltFromTheSaveDirectoryOrTheRomsFolder) {
  struct {
    const char *savedir, *rom, *ext, *expected;
  } cases[] = {
      {"/saves", "/roms/game.smc", "SRM", "/saves/game.SRM"},
      {"/saves/", "/roms/game.smc", "SRM", "/saves/game.SRM"},
      {"", "/roms/game.smc", "SRM", "/roms/game.SRM"},
      {"", "/roms/game.smc", ".SAV", "/roms/game.SAV"},
      {"", "game.smc", "srm", "game.srm"},
      {"", "/roms/v1.2/game", "srm", "/roms/v1.2/game.srm"},
  };
  for (const auto& c : cases) {
    std::snprintf(savedirectory, sizeof savedirectory, "%s", c.savedir);
    std::string out;
    EXPECT_EQ(sram_build_path(out, c.rom, c.ext), 0);
    EXPECT_EQ(out, c.expected);
  }
  savedirectory[0] = 0;
  std::string out = "x";
  EXPECT_EQ(sram_build_path(out, "/roms/", "srm"), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(sram_build_path(out, "/" + std::string(5000, 'a') + ".smc", "srm"), 1);
}

struct BatteryTest : PatchTest {
  // A LoROM cartridge with 2 KB of battery RAM.
  std::string rom() { return file("save.smc", fixture_image(0x10000, false, {.rom_type = 2, .sram_size = 1})); }
};

TEST_F(BatteryTest, FileCasesAndWhatEndsUpOnDisk) {
  struct {
    const char* name;
    int old_length;  // -1: no file; -2: a folder in its place
    uint8_t expect_first;
    size_t expect_length_on_disk;
  } cases[] = {
      {"missing", -1, 0xAA, 2048},
      {"short", 100, 0x01, 2048},
      {"long", 3000, 0x01, 3000},
      {"unreadable", -2, 0xAA, 0},
  };
  for (const auto& c : cases) {
    cart_loaded = 0;  // the previous case's cartridge is not saved over this case's file
    std::filesystem::remove_all(at("save.SRM"));
    if (c.old_length >= 0) file("save.SRM", bytes(size_t(c.old_length), 0x01));
    if (c.old_length == -2) std::filesystem::create_directory(at("save.SRM"));
    ASSERT_EQ(load(rom()), -1) << c.name;
    EXPECT_EQ(sram_size, 2048u);
    EXPECT_EQ(sram_image[0], c.expect_first) << c.name;
    if (c.old_length == 100) {
      EXPECT_EQ(sram_image[99], 0x01);
      EXPECT_EQ(sram_image[100], 0xAA);
      EXPECT_EQ(sram_image[2048 + 99], 0x01);  // the 2 KB mirrors
      EXPECT_EQ(sram_image[6144 + 100], 0xAA);
    }
    sram_image[1] = 0x5C;
    ::testing::internal::CaptureStdout();
    int saved = sram_save(sram_path);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (c.old_length == -2) {
      EXPECT_EQ(saved, 0);
      EXPECT_TRUE(std::filesystem::is_directory(at("save.SRM")));
      EXPECT_CONTAINS(out, "Battery RAM not saved");
      continue;
    }
    EXPECT_EQ(saved, -1) << c.name << out;
    bytes disk = fixture_read(at("save.SRM"));
    ASSERT_EQ(disk.size(), c.expect_length_on_disk) << c.name;
    EXPECT_EQ(disk[1], 0x5C);
    if (c.old_length == 3000) {
      EXPECT_EQ(disk[2999], 0x01);  // the old tail is kept
    }
  }
  for (auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find("save.SRM."), std::string::npos) << "temporary left behind";
}

TEST_F(BatteryTest, SaveFileThatIsAFifoIsNeverOpened) {
  // Opening a FIFO without a writer would wait for ever: each step runs in a child that the
  // alarm ends should it ever block.
  std::string path = rom();
  ASSERT_EQ(mkfifo(at("save.SRM").c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        alarm(5);
        int r = load(path);
        std::exit(r == -1 && sram_image[0] == 0xAA && output.find("will not be overwritten") != std::string::npos ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(at("save.SRM"));
  ASSERT_EQ(load(path), -1);  // no save file yet
  ASSERT_EQ(mkfifo(at("save.SRM").c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        alarm(5);
        ::testing::internal::CaptureStdout();
        int r = sram_save(sram_path);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::exit(r == 0 && out.find("Battery RAM not saved") != std::string::npos ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  struct stat st;
  ASSERT_EQ(stat(at("save.SRM").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A save that cannot be made names its true cause.
TEST_F(BatteryTest, FailedSaveNamesItsCause) {
  const std::string kept = "the existing file could not be read and is kept";
  struct Case {
    const char* what;
    std::string extension, save_dir;
    bool old_file_unreadable, folder_read_only;
    std::string file_name;  // of the save, in the folder
    std::string cause;
  } cases[] = {
      {"name too long", std::string(254, 'e'), "", false, false, "save." + std::string(254, 'e'), "the name is too long"},
      {"folder missing", "SRM", "saves", false, false, "save.SRM", "the folder " + at("saves") + " does not exist"},
      {"folder read-only", "SRM", "locked", false, true, "save.SRM", "permission denied"},
      {"old file unreadable", "SRM", "", true, false, "save.SRM", kept},
  };
  // Permissions do not bind the superuser (CI runs as root): save as nobody instead.
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cart_loaded = 0;
    std::snprintf(saveextension, sizeof saveextension, "%s", c.extension.c_str());
    std::snprintf(savedirectory, sizeof savedirectory, "%s", c.save_dir.empty() ? "" : at(c.save_dir).c_str());
    ASSERT_EQ(load(rom()), -1);
    std::string folder = c.save_dir.empty() ? dir : at(c.save_dir);
    if (c.folder_read_only) {
      std::filesystem::create_directory(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    }
    if (c.old_file_unreadable) {
      file("save.SRM", bytes(2048, 1));
      std::filesystem::permissions(at("save.SRM"), std::filesystem::perms::none);
    }
    if (root) {
      ASSERT_EQ(seteuid(65534), 0);
    }
    ::testing::internal::CaptureStdout();
    int saved = sram_save(sram_path);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (root) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(out, "Battery RAM not saved to " + folder + "/" + c.file_name + ": " + c.cause + "\n");
    if (c.old_file_unreadable) {
      std::filesystem::permissions(at("save.SRM"), std::filesystem::perms::owner_all);
      EXPECT_EQ(fixture_read(at("save.SRM")), bytes(2048, 1));
      std::filesystem::remove(at("save.SRM"));
    }
  }
  savedirectory[0] = 0;
}

TEST_F(BatteryTest, UnwritableFolderKeepsNothingAndSaysSo) {
  file("saves", bytes{1});  // a file where the save folder should be
  std::snprintf(savedirectory, sizeof savedirectory, "%s", at("saves").c_str());
  ASSERT_EQ(load(rom()), -1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(sram_save(sram_path), 0);
  EXPECT_CONTAINS(::testing::internal::GetCapturedStdout(), "Battery RAM not saved to " + at("saves") + "/save.SRM");
  EXPECT_EQ(fixture_read(at("saves")), bytes{1});
}

TEST_F(BatteryTest, LoadingAnotherCartridgeSavesThePreviousOne) {
  ASSERT_EQ(load(rom()), -1);
  sram_image[0] = 0x31;
  ASSERT_EQ(load(file("other.smc", fixture_image(0x10000, false))), -1);
  bytes disk = fixture_read(at("save.SRM"));
  ASSERT_EQ(disk.size(), 2048u);
  EXPECT_EQ(disk[0], 0x31);
}

TEST_F(BatteryTest, SaveOverTheImageItselfIsRefused) {
  std::snprintf(saveextension, sizeof saveextension, "smc");
  bytes image = fixture_read(rom());
  ASSERT_EQ(load(at("save.smc")), -1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(sram_save(sram_path), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(fixture_read(at("save.smc")), image);
}

}  // namespace
