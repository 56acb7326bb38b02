/*
 * Exercises the cartridge loader from raw file to mapped image: copier-header detection, the
 * LoROM/HiROM/interleave decision, the header report, loading of plain, copier-headed,
 * interleaved, gzip, ZIP and JMA forms, and the one-line reason each refused load leaves in
 * cart_load_failure. Each test writes its input through the CartTest fixture's file helper and
 * sets the cart_force_* globals that steer detection. It then calls a loader or detector and reads
 * back the globals it fills, such as cart_map_flags, the cart_text_* strings, rom_image and
 * rom_path. Loads share this global state, so every case sets each force value it relies on before
 * the call. ResetTest also runs the CPU from a loaded image's reset vector.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/io.h"
#include "tests/cart/cart_test.h"
#include "tests/support/test_support.h"

namespace {


using LoaderTest = CartTest;

// The cases expect these rules. A size that leaves 512 over a multiple of 1024 means a header:
// 1049088 = 1048576 + 512 gives 512. An exact multiple means none, even when the bytes are zero.
// Any other remainder falls to the content check, so 1048676 (remainder 100) has a header only
// when bytes 272-505 are zero. A force of 0 or 1 overrides both rules, and the 300-byte file has
// none.
TEST_F(LoaderTest, CopierHeaderBySizeAndContent) {
  struct {
    int64_t size;
    bool zeros;  // bytes 272-505 zero
    // -1 leaves detection to size and content; 0 and 1 override it, as the cases show.
    int force;
    int32_t expected;
  } cases[] = {
      {1049088, false, -1, 512}, {1048576, true, -1, 0},  {1048576, false, 1, 512}, {1048676, true, -1, 512},
      {1048676, false, -1, 0},   {1048676, true, 0, 0},   {1048676, false, 1, 512}, {300, true, -1, 0},
  };
  for (const auto& c : cases) {
    bytes data(size_t(c.size), 0);
    // When zeros is false, the first 512 bytes (all of them, for a shorter file) become 0x11, so
    // bytes 272-505 are non-zero; otherwise the whole file stays zero.
    if (!c.zeros)
      for (size_t i = 0; i < std::min<size_t>(data.size(), 512); i++) data[i] = 0x11;
    std::string path = file("h.bin", data);
    // rom_detect_copier_header reads the global cart_force_header, so it is set before each call.
    cart_force_header = c.force;
    vfile_handle f = vfile_open(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rom_detect_copier_header(f, c.size), c.expected) << c.size << " zeros " << c.zeros << " force " << c.force;
    // Detection also records its verdict in cart_has_copier_header: 1 for a 512-byte header, 0 for
    // none.
    EXPECT_EQ(cart_has_copier_header, c.expected ? 1 : 0);
    vfile_close(f);
  }
}

// cart_detect_map decides from the two 32-byte header copies already in cart_header_lorom and
// cart_header_hirom, plus the force globals. It writes cart_map_flags, where the cases give bit 0
// for HiROM and bit 1 for interleave, and cart_text_map. A valid LoROM copy naming map mode 0x21
// with no valid HiROM copy is taken as interleaved HiROM (flags 3). A forced map wins over the
// headers, and a forced interleave changes only the flags, not the text. The BATMAN title leaves
// the flags at 0 unless the map is forced.
TEST_F(LoaderTest, LayoutDecision) {
  struct {
    bool lorom_valid, hirom_valid;
    uint8_t map_mode;
    const char* title;
    int force_map, force_interleave;
    int32_t flags;
    const char* text;
  } cases[] = {
      {true, true, 0x20, "", -1, -1, 0, "LoROM detected"},
      {true, false, 0x21, "", -1, -1, 3, "Interleaved HiROM detected"},
      {false, true, 0x21, "", -1, -1, 1, "HiROM detected"},
      {false, false, 0x20, "", -1, -1, 0, "Detection failed, using LoROM"},
      {false, true, 0x20, "BATMAN--REVENGE JOKER", -1, -1, 0, "HiROM detected"},
      {false, true, 0x20, "BATMAN--REVENGE JOKER", 1, -1, 1, "HiROM forced"},
      {true, false, 0x21, "", 0, -1, 0, "LoROM forced"},
      {true, false, 0x20, "", 0, -1, 0, "LoROM detected"},
      {true, false, 0x20, "", -1, 1, 2, "LoROM detected"},
      {true, false, 0x21, "", -1, 0, 1, "Interleaved HiROM detected"},
  };
  for (const auto& c : cases) {
    bytes block(32);
    // One block serves both copies: first filled with the case's title, map mode and LoROM
    // validity for the LoROM copy, then with only the HiROM validity for the HiROM copy.
    fixture_put_header(block, 0, {.title = c.title, .map_mode = c.map_mode, .valid = c.lorom_valid});
    std::memcpy(&cart_header_lorom, block.data(), 32);
    fixture_put_header(block, 0, {.valid = c.hirom_valid});
    std::memcpy(&cart_header_hirom, block.data(), 32);
    cart_force_map = c.force_map;
    cart_force_interleave = c.force_interleave;
    cart_detect_map();
    EXPECT_EQ(cart_map_flags, c.flags) << c.text;
    EXPECT_STREQ(cart_text_map, c.text);
  }
}

// cart_report_info turns one header into the cart_text_* strings, cart_title and sram_size, and
// prints them. An unlisted type byte reads Unknown. SRAM counts only for types whose text names
// SRAM, at 1 KB shifted left by the size byte: 3 gives 8192 bytes, shown as 64Kbits. It is capped
// at 512 KB, so 255 shows 4096Kbits. The country byte picks a region and video standard unless
// cart_force_video overrides it.
TEST_F(LoaderTest, HeaderReport) {
  using namespace std::string_literals;
  const std::string title = "A\x01Z";  // the title of the rows that are not about it
  // A title with no zero byte keeps all 21 bytes, so this is "A.Z" followed by 18 spaces of
  // padding.
  const char* const shown = "A.Z                  ";
  struct {
    uint8_t type, sram, country;
    int force_video;
    const char *type_text, *sram_text, *country_text;
    uint32_t sram_bytes;
    std::string title;
    const char* title_text;
  } cases[] = {
      {0, 0, 2, 0, "ROM", "No SRAM", "Europe, Oceania, Asia (NTSC forced)", 0, title, shown},
      {0, 0, 20, -1, "ROM", "No SRAM", "Unknown (Using NTSC)", 0, title, shown},
      {0, 0, 20, 1, "ROM", "No SRAM", "Unknown (PAL forced)", 0, title, shown},
      {0, 0, 9, -1, "ROM", "No SRAM", "Germany, Austria, Switzerland (PAL)", 0, title, shown},
      {0, 0, 13, -1, "ROM", "No SRAM", "South Korea (NTSC)", 0, title, shown},
      {0x26, 0, 0, -1, "Unknown FX chip", "No SRAM", "Japan (NTSC)", 0, title, shown},
      {0x27, 0, 0, -1, "Unknown", "No SRAM", "Japan (NTSC)", 0, title, shown},
      {0xF7, 0, 0, -1, "Unknown", "No SRAM", "Japan (NTSC)", 0, title, shown},
      {0x13, 0, 0, -1, "FX-V1", "No SRAM", "Japan (NTSC)", 0, title, shown},
      {0x25, 0, 0, -1, "FX(OBC1)", "No SRAM", "Japan (NTSC)", 0, title, shown},
      {2, 3, 1, -1, "ROM+SRAM", "64Kbits", "USA (NTSC)", 8192, title, shown},
      {1, 3, 1, -1, "ROM+RAM", "No SRAM", "USA (NTSC)", 0, title, shown},
      {2, 0, 1, -1, "ROM+SRAM", "8Kbits", "USA (NTSC)", 1024, title, shown},
      {5, 255, 1, -1, "ROM+SRAM+DSP1", "4096Kbits", "USA (NTSC)", 512 * 1024, title, shown},
      // The title ends at its first zero byte; what cannot be shown before it is a dot.
      {0, 0, 1, -1, "ROM", "No SRAM", "USA (NTSC)", 0, "AB\0CD"s, "AB"},
      {0, 0, 1, -1, "ROM", "No SRAM", "USA (NTSC)", 0, "\x01\x7F\x80Q\0R"s, "...Q"},
      {0, 0, 1, -1, "ROM", "No SRAM", "USA (NTSC)", 0, "\0TITLE"s, ""},
      {0, 0, 1, -1, "ROM", "No SRAM", "USA (NTSC)", 0, "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
  };
  for (const auto& c : cases) {
    bytes block(32);
    // rom_size 10 gives 1 KB shifted left by 10, which is 1 MB, shown as 8Mbits in every case.
    fixture_put_header(block, 0, {.title = c.title, .rom_type = c.type, .rom_size = 10, .sram_size = c.sram, .country = c.country});
    cart_header h;
    std::memcpy(&h, block.data(), 32);
    // -1 leaves the country byte to choose; going by the expected texts, 0 forces NTSC and 1
    // forces PAL.
    cart_force_video = c.force_video;
    ::testing::internal::CaptureStdout();
    cart_report_info(h);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(cart_text_rom_type, c.type_text);
    EXPECT_STREQ(cart_text_sram_size, c.sram_text);
    EXPECT_STREQ(cart_text_country, c.country_text);
    EXPECT_EQ(sram_size, c.sram_bytes);
    EXPECT_STREQ(cart_text_rom_size, "8Mbits");
    EXPECT_STREQ(cart_title, c.title_text);
    EXPECT_STREQ(cart_text_title, c.title_text);
    EXPECT_CONTAINS(out, "\nROM title: " + std::string(c.title_text) + "\n");
    // The unsupported-hardware warning is expected for exactly the type bytes above 2.
    EXPECT_EQ(out.find("Some extra hardware used by this ROM is not yet supported!") != std::string::npos, c.type > 2);
  }
}

// One whole-load case: the file as written, and the unpacked, de-interleaved, header-stripped
// bytes the ROM buffer must start with. It also holds the expected cart_map_flags and the
// copier-header line the output must contain.
struct LoadCase {
  const char* name;
  bytes file;
  bytes linear;  // what the ROM buffer must hold
  int32_t flags;
  const char* header_message;
};

TEST_F(LoaderTest, LoadsEveryFileForm) {
  bytes lorom = fixture_image(0x30000, false, {.title = "LOROM GAME"});
  bytes hirom = fixture_image(0x40000, true, {.title = "HIROM GAME", .map_mode = 0x21});
  bytes interleaved_linear = fixture_image(0x40000, true);
  fixture_put_header(interleaved_linear, 0xFFC0, {.title = "INTERLEAVED", .map_mode = 0x21});
  // The file holds the interleaved form, while the buffer must end up with the linear image and
  // its header at 0xFFC0.
  bytes interleaved = fixture_interleave(interleaved_linear);
  std::vector<LoadCase> cases = {
      {"lorom.smc", lorom, lorom, 0, "No header detected."},
      {"hirom.sfc", hirom, hirom, 1, "No header detected."},
      {"inter.smc", interleaved, interleaved_linear, 3, "No header detected."},
      {"copier.smc", fixture_with_copier_header(lorom), lorom, 0, "Header detected and ignored."},
      {"packed.gz", fixture_gzip(hirom), hirom, 1, "No header detected."},
      {"zipped.smc", fixture_zip({{"GAME.SMC", fixture_with_copier_header(hirom)}}), hirom, 1, "Header detected and ignored."},
  };
  for (const auto& c : cases) {
    // load returns -1 when the image is accepted and 0 when it is refused; output holds what it
    // printed.
    ASSERT_EQ(load(file(c.name, c.file)), -1) << c.name << output;
    EXPECT_EQ(cart_map_flags, c.flags) << c.name;
    EXPECT_CONTAINS(output, c.header_message) << c.name;
    // The buffer may be longer than the image, so only the image's length is compared.
    ASSERT_GE(rom_image_bytes, int32_t(c.linear.size()));
    EXPECT_EQ(std::memcmp(rom_image, c.linear.data(), c.linear.size()), 0) << c.name;
    // rom_path is the path of the file opened, even when the image came out of an archive.
    EXPECT_EQ(rom_path, at(c.name));
  }
  // The interleaved header is reported from the 0x7FC0 copy of the file.
  load(file("inter.smc", interleaved));
  EXPECT_CONTAINS(output, "ROM title: INTERLEAVED");
  EXPECT_CONTAINS(output, "Interleaved HiROM detected");
}

// Every refused file says why, in one line that the menu also shows: through the command line's
// loader (by name) and through the menu's (by path).
TEST_F(LoaderTest, EveryFailedLoadSaysWhy) {
  bytes image = fixture_image(0x20000, false);
  bytes gz = fixture_gzip(image);
  bytes gz_truncated(gz.begin(), gz.end() - 40);
  bytes gz_bad_crc = gz;
  // gzip ends with a 4-byte CRC-32 and a 4-byte size, so size() - 8 is the first CRC byte.
  gz_bad_crc[gz.size() - 8] ^= 1;
  bytes gz_corrupt = gz;
  // Bytes 20-59 are scrambled, while the first 20 bytes and the trailer stay intact.
  for (size_t i = 20; i < 60; i++) gz_corrupt[i] ^= 0x5A;
  bytes zip = fixture_zip({{"G.SMC", image}});
  bytes zip_truncated(zip.begin(), zip.begin() + zip.size() / 2);  // the directory at its end is gone
  bytes jma_pb5 = fixture_jma({{"G.SMC", bytes(0x20000, 1)}}, 0, false);
  jma_pb5[14] = 225;  // LZMA properties the decoder refuses
  const std::string read_error = "The ROM image could not be read: it is corrupt or truncated.";
  const std::string no_data = "The ROM image holds no data.";
  struct {
    const char* name;
    bytes data;
    std::string reason;
  } files[] = {
      {"empty.smc", {}, no_data},
      {"header-only.smc", bytes(512, 0), no_data},
      {"truncated.gz", gz_truncated, read_error},
      {"crc.gz", gz_bad_crc, read_error},
      {"corrupt.gz", gz_corrupt, read_error},
      {"truncated.zip", zip_truncated, "The ZIP archive is corrupt or truncated."},
      {"crc.zip", fixture_zip({{"G.SMC", image}}, true), read_error},
      {"bzip2.zip", fixture_zip({{"G.SMC", image}}, false, 12),
       "The ZIP archive's first file is encrypted or packed in a way that cannot be read."},
      {"empty.jma", fixture_jma({}, 0, false), "The JMA archive is corrupt or not a JMA archive."},
      {"small.jma", fixture_jma({{"S.SMC", bytes(40 * 1024, 1)}}, 0, false),
       "The JMA archive holds no file large enough to be a ROM image."},
      {"garbage.jma", bytes(100, 0x4A), "The JMA archive is corrupt or not a JMA archive."},
      {"v2.jma", fixture_jma({{"G.SMC", image}}, 0, false, 2), "The JMA archive's version is not supported."},
      {"pb5.jma", jma_pb5, "The JMA archive could not be unpacked: it is corrupt or packed with settings the decoder refuses."},
  };
  struct Case {
    std::string name, path, reason;
  };
  std::vector<Case> cases;
  // file writes each input into the test folder and returns its path.
  for (const auto& f : files) cases.push_back({f.name, file(f.name, f.data), f.reason});
  std::filesystem::create_directory(at("folder.smc"));
  // Opening a FIFO for reading blocks until a writer appears, and none does here, so the loader
  // has to turn it away before opening it.
  ASSERT_EQ(mkfifo(at("fifo.smc").c_str(), 0600), 0);
  file("locked.smc", image);
  // With every permission removed, the file exists but cannot be opened, except by root, which is
  // handled below.
  std::filesystem::permissions(at("locked.smc"), std::filesystem::perms::none);
  cases.push_back({"folder", at("folder.smc"), "That is a folder, not a file."});
  cases.push_back({"fifo", at("fifo.smc"), "That is not a regular file."});
  cases.push_back({"missing", at("missing.smc"), "The file does not exist."});
  cases.push_back({"vanished folder", at("gone/game.smc"), "The file does not exist."});
  cases.push_back({"unreadable", at("locked.smc"), "The file cannot be opened: permission denied."});
  // A 5001-character path is over the 4095-character limit the message names.
  cases.push_back({"too long", "/" + std::string(5000, 'a'), "The path is longer than 4095 characters."});
  // Permissions do not bind the superuser (CI runs as root): load as nobody instead.
  const bool root = geteuid() == 0;
  // Every case runs through both entry points, and each must leave the same reason.
  for (const Case& c : cases)
    for (bool by_name : {true, false}) {
      SCOPED_TRACE(c.name + (by_name ? " by name" : " by path"));
      if (root) {
        // The effective user changes only around the load call and is restored right after, so the
        // fixture's own file work still runs as root.
        ASSERT_EQ(seteuid(65534), 0);
      }
      ::testing::internal::CaptureStdout();
      int r = by_name ? cart_load_by_name(c.path.c_str()) : cart_load(c.path.c_str());
      output = ::testing::internal::GetCapturedStdout();
      if (root) {
        ASSERT_EQ(seteuid(0), 0);
      }
      // Both loaders return 0 on refusal and leave cart_loaded at 0.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(cart_loaded, 0);
      EXPECT_EQ(cart_load_failure, c.reason);
      // The reason is one line of its own, printed once.
      size_t at_line = output.find(c.reason + "\n");
      // The reason must start a line, either at the start of output or right after a newline, and
      // a newline must follow it.
      EXPECT_TRUE(at_line == 0 || (at_line != std::string::npos && output[at_line - 1] == '\n')) << output;
      // Searching again from one past the first hit must find no second copy.
      EXPECT_EQ(output.find(c.reason, at_line + 1), std::string::npos) << output;
    }
  // Only the command line's loader takes names without a file name.
  ::testing::internal::CaptureStdout();
  // A path ending in a slash has a folder part only, and cart_load_by_name refuses it with its own
  // reason.
  EXPECT_EQ(cart_load_by_name((dir + "/").c_str()), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(cart_load_failure, "That name holds no file name.");
  // A load that succeeds leaves no reason behind.
  ASSERT_EQ(load(file("good.smc", image)), -1);
  // cart_load_failure is cleared on success, so a reason left from the call above would fail here.
  EXPECT_EQ(cart_load_failure, "");
}

// A 16 KB image ends before the header copy at 0x7FC0. Nothing of the previous load's title or map
// text may remain, and the buffer past the new image must be refilled.
TEST_F(LoaderTest, ShortImageNeverShowsThePreviousHeader) {
  ASSERT_EQ(load(file("big.smc", fixture_image(0x20000, false, {.title = "PREVIOUS GAME"}))), -1);
  bytes small(0x4000, 0x41);
  ASSERT_EQ(load(file("small.smc", small)), -1);
  EXPECT_STREQ(cart_title, "");
  EXPECT_STREQ(cart_text_map, "Detection failed, using LoROM");
  EXPECT_EQ(rom_image[0x4000], 0xFF);  // past the image: the fill, not the previous game
}

// io_init_tables builds the I/O tables once for the whole suite; run_and_check assumes a load has
// just succeeded and output holds its print.
struct ResetTest : LoaderTest {
  static void SetUpTestSuite() { io_init_tables(); }
  // After 4000 cycles from the reset vector, the image's code is expected to have stored 0x1234
  // little-endian at WRAM 0x10-0x11, 0x56 at 0x12, and a non-zero counter at 0x13.
  void run_and_check() {
    EXPECT_CONTAINS(output, "RES: 8000\n");
    EXPECT_EQ(cpu_regs.pc, 0x8000u);
    test_run_cycles(4000);
    EXPECT_EQ(wram[0x10] | wram[0x11] << 8, 0x1234);
    EXPECT_EQ(wram[0x12], 0x56);
    EXPECT_GT(wram[0x13], 0);  // the loop runs
  }
};

TEST_F(ResetTest, LoRomRunsFromItsResetVector) {
  bytes rom = fixture_read(test_rom_path("reset_smoke"));
  ASSERT_EQ(rom.size(), 0x10000u);
  ASSERT_EQ(load(file("smoke.sfc", rom)), -1) << output;
  EXPECT_EQ(cart_map_flags, 0);
  run_and_check();
}

TEST_F(ResetTest, HiRomRunsFromItsResetVector) {
  bytes lorom = fixture_read(test_rom_path("reset_smoke"));
  ASSERT_EQ(lorom.size(), 0x10000u);
  bytes hirom(0x10000, 0);  // bank $C0: $00:8000-$FFFF is the image's upper half
  // The LoROM image's first 32 KB, with its header copy at 0x7FC0 and its vectors, moves to
  // 0x8000-0xFFFF, where a HiROM image keeps them. The lower half stays zero, so the expected flag
  // is HiROM.
  std::copy(lorom.begin(), lorom.begin() + 0x8000, hirom.begin() + 0x8000);
  ASSERT_EQ(load(file("smoke-hi.sfc", hirom)), -1) << output;
  EXPECT_EQ(cart_map_flags, 1);
  run_and_check();
}

TEST_F(LoaderTest, VectorLinesShowTheIrqVectorForEmulationBrk) {
  bytes rom = fixture_image(0x10000, false);
  // Entry i is stored little-endian at 0x7FE0 + 2i, so 0x8000 (entry 14) lands at 0x7FFC-0x7FFD as
  // the reset vector. The expected line shows entry 3 as native BRK and entry 15, the emulation
  // IRQ vector, as emulation BRK.
  const uint16_t vectors[] = {0, 0, 0x1111, 0x2222, 0, 0x3333, 0, 0x4444, 0, 0, 0x5555, 0, 0, 0x6666, 0x8000, 0x7777};
  for (int i = 0; i < 16; i++) {
    rom[0x7FE0 + 2 * i] = uint8_t(vectors[i]);
    rom[0x7FE1 + 2 * i] = uint8_t(vectors[i] >> 8);
  }
  ASSERT_EQ(load(file("vectors.smc", rom)), -1);
  EXPECT_CONTAINS(output, "RES: 8000\nNMI N,E: 3333,6666\nIRQ N,E: 4444,7777\nBRK N,E: 2222,7777\nCOP N,E: 1111,5555\n");
}

// A bare file name not found as given is retried in romdirectory; a name with a folder part gets
// no retry.
TEST_F(LoaderTest, BareNamesFallBackToTheRomDirectory) {
  file("fallback.smc", fixture_image(0x10000, false));
  // romdirectory is a fixed char array, and snprintf bounds the copy to its size.
  std::snprintf(romdirectory, sizeof romdirectory, "%s", dir.c_str());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(cart_load_by_name("fallback.smc"), -1);
  EXPECT_EQ(cart_load_by_name("nowhere/fallback.smc"), 0);
  // A name that is only an extension has no file-name part.
  file(".smc", fixture_image(0x10000, false));
  EXPECT_EQ(cart_load_by_name(at(".smc").c_str()), 0);
  EXPECT_EQ(cart_load_by_name((dir + "/").c_str()), 0);
  ::testing::internal::GetCapturedStdout();
  // rom_path keeps the path where the file was found, not the bare name.
  EXPECT_EQ(rom_path, at("fallback.smc"));
}

TEST_F(LoaderTest, JmaLoadsTheLargestMemberThatCanBeARom) {
  bytes rom = fixture_image(2 << 20, true, {.title = "JMA HIROM"});
  // The 9 MB member is larger but is passed over, and the 2 MB HiROM image is the one loaded.
  bytes huge(9 << 20, 0);
  ASSERT_EQ(load(file("set.jma", fixture_jma({{"HUGE.SMC", huge}, {"GAME.SMC", rom}}, 1 << 20, true))), -1) << output;
  EXPECT_EQ(cart_map_flags, 1);
  EXPECT_EQ(std::memcmp(rom_image, rom.data(), rom.size()), 0);
  EXPECT_CONTAINS(output, "ROM title: JMA HIROM");
}

// Extraction goes by name and finds the first member of a name: a later member of that name is
// never the one chosen, so the image is the first one whole, at its own size.
TEST_F(LoaderTest, JmaRepeatedNameLoadsTheFirstMember) {
  bytes first = fixture_image(1 << 20, true, {.title = "FIRST", .map_mode = 0x21});
  bytes second = fixture_image(2 << 20, true, {.title = "SECOND", .map_mode = 0x21});
  ASSERT_EQ(load(file("same.jma", fixture_jma({{"GAME.SMC", first}, {"GAME.SMC", second}}, 1 << 20, false))), -1)
      << output;
  EXPECT_CONTAINS(output, "ROM title: FIRST");
  EXPECT_EQ(std::memcmp(rom_image, first.data(), first.size()), 0);
  // The image is the first member's 1 MB, not the second's 2 MB.
  EXPECT_EQ(rom_image_bytes, 1 << 20);
  // A first member too small to be a ROM leaves nothing to load.
  bytes tiny(40 * 1024, 0);
  EXPECT_EQ(load(file("tiny.jma", fixture_jma({{"GAME.SMC", tiny}, {"GAME.SMC", second}}, 0, false))), 0);
}

TEST_F(LoaderTest, ConformanceImagesLoadAsLoRom) {
  std::string conformance = test_conformance_dir();
  // The test runs only where test_conformance_dir finds the folder; otherwise it is skipped, not
  // failed.
  if (conformance.empty()) GTEST_SKIP() << "conformance folder not present";
  for (const char* name : {"cputest-basic.sfc", "cputest-full.sfc"}) {
    ASSERT_EQ(load(conformance + "/65816/" + name), -1) << name;
    EXPECT_EQ(cart_map_flags, 0) << name;
    EXPECT_CONTAINS(output, "LoROM detected") << name;
  }
}

}  // namespace
