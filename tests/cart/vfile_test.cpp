/*
 * Checks the file layer that opens a path as plain, gzip or ZIP by sniffing its first bytes, then
 * reads, seeks and tells in unpacked bytes. vfile_open records a vfile_kind for each handle in a
 * map. vfile_kind_of looks the kind up, and vfile_close removes it. Closing a handle twice
 * therefore finds nothing in the map and ends the process.
 */
#include <gtest/gtest.h>

#include "cart/vfile.h"
#include "tests/cart/cart_test.h"

namespace {

using VfileTest = CartTest;

// Reads n bytes in one call and expects all of them; the buffer is returned even after a short
// read.
bytes read_all(vfile_handle f, int64_t n) {
  bytes b(static_cast<size_t>(n));
  EXPECT_EQ(vfile_read(b.data(), 1, b.size(), f), n);
  return b;
}

// Each extension disagrees with its content, and the kind follows the content. Offsets are in
// unpacked bytes, so SEEK_END gives 70000 for every form.
TEST_F(VfileTest, KindComesFromTheContentNotTheName) {
  bytes data = fixture_image(70000, false);
  struct {
    const char* name;
    bytes file;
    int32_t kind;
  } cases[] = {
      {"game.smc", fixture_zip({{"first.bin", data}, {"second.bin", {1, 2}}}), vfile_zip},
      {"game.zip", fixture_gzip(data), vfile_gzip},
      {"plain.gz", data, vfile_plain},
  };
  for (const auto& c : cases) {
    vfile_handle f = vfile_open(file(c.name, c.file).c_str(), "rb");
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(vfile_kind_of(f)->kind, c.kind) << c.name;
    EXPECT_EQ(vfile_kind_of(f)->sniffed, 1);
    // Size by seeking to the end, then reading from an offset, then back to the start.
    ASSERT_EQ(vfile_seek(f, 0, SEEK_END), 0) << c.name;
    EXPECT_EQ(vfile_tell(f), int64_t(data.size())) << c.name;
    ASSERT_EQ(vfile_seek(f, 1000, SEEK_SET), 0);
    EXPECT_TRUE(read_all(f, 10) == bytes(data.begin() + 1000, data.begin() + 1010)) << c.name;
    ASSERT_EQ(vfile_seek(f, 0, SEEK_SET), 0);
    EXPECT_TRUE(read_all(f, 70000) == data) << c.name;
    // At the end, a read returns 0 items.
    EXPECT_EQ(vfile_read(data.data(), 1, 10, f), 0);
    EXPECT_EQ(vfile_close(f), 0);
  }
}

TEST_F(VfileTest, ShortFilesArePlainAndWriteModesDoNotSniff) {
  vfile_handle f = vfile_open(file("tiny", {0x1F, 0x8B, 0x08}).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vfile_kind_of(f)->kind, vfile_plain);  // under four bytes, even the gzip magic is plain
  vfile_close(f);
  f = vfile_open(file("pk", {'P', 'K', 3}).c_str(), "rb");
  EXPECT_EQ(vfile_kind_of(f)->kind, vfile_plain);
  vfile_close(f);
  // A write mode creates the file and records it as plain without sniffing, so sniffed is 0.
  f = vfile_open(at("new.bin").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vfile_kind_of(f)->kind, vfile_plain);
  EXPECT_EQ(vfile_kind_of(f)->sniffed, 0);
  vfile_close(f);
  EXPECT_TRUE(std::filesystem::exists(at("new.bin")));
  // An empty mode string opens nothing, and neither does a missing path or a folder.
  EXPECT_EQ(vfile_open(at("new.bin").c_str(), ""), nullptr);
  EXPECT_EQ(vfile_open(at("absent").c_str(), "rb"), nullptr);
  EXPECT_EQ(vfile_open(dir.c_str(), "rb"), nullptr);
}

TEST_F(VfileTest, ZipSkipPastTheEndFails) {
  vfile_handle f = vfile_open(file("z.zip", fixture_zip({{"a", bytes(1000, 7)}})).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A seek past the unpacked end, before the start, or with an unknown whence returns -1.
  EXPECT_EQ(vfile_seek(f, 5000, SEEK_SET), -1);
  EXPECT_EQ(vfile_seek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(vfile_seek(f, 0, 3), -1);
  vfile_close(f);
}

// The map starts with room for 2 handles, and the third insert grows it to 22. vfile_map_insert
// may return a different map, so its result replaces map.
TEST_F(VfileTest, HandleMapGrowsByTwenty) {
  vfile_handle_map* map = vfile_map_create(2);
  static const vfile_kind kind{vfile_plain, 0};
  int keys[3];
  for (int& k : keys) map = vfile_map_insert(map, &k, &kind);
  EXPECT_EQ(map->capacity, 22);
  EXPECT_EQ(vfile_map_find(map, &keys[2]), &kind);
  vfile_map_remove(map, &keys[0]);
  EXPECT_EQ(vfile_map_find(map, &keys[0]), nullptr);
  std::free(map);
}

TEST_F(VfileTest, ClosingTwiceIsAnInternalError) {
  std::string path = file("x", {1, 2, 3, 4, 5});
  // EXPECT_EXIT runs the block in a child process, which must exit with code 1 and print the
  // message.
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "w", stdout);  // the map dump
        vfile_handle f = vfile_open(path.c_str(), "rb");
        vfile_close(f);
        vfile_close(f);
      },
      ::testing::ExitedWithCode(1), "INTERNAL ERROR: File pointer was not present in map");
}

}  // namespace
