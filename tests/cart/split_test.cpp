/*
 * Checks loading of a ROM cut into files named game.1, game.2 and so on. The loader is handed the
 * first part and counts consecutively numbered parts. It strips each part's own copier header,
 * joins the parts into one buffer, and de-interleaves across part boundaries. write_parts lays the
 * image out in the order given, so joining the parts gives back the original.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "tests/cart/cart_test.h"

namespace {

struct SplitTest : CartTest {
  // Writes the image cut at the given sizes as game.1, game.2, ...; each part may get a header.
  void write_parts(const bytes& image, const std::vector<size_t>& sizes, bool headers = false) {
    size_t at_byte = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
      bytes part(image.begin() + at_byte, image.begin() + at_byte + sizes[i]);
      at_byte += sizes[i];
      file("game." + std::to_string(i + 1), headers ? fixture_with_copier_header(part) : part);
    }
  }
};

TEST_F(SplitTest, ThreePartsLoadAsOneImage) {
  bytes image = fixture_image(3 * 512 * 1024, false, {.title = "SPLIT"});
  write_parts(image, {512 * 1024, 512 * 1024, 512 * 1024});
  ASSERT_EQ(load(at("game.1")), -1) << output;
  EXPECT_CONTAINS(output, "Split ROM image detected - 3 parts found.\n");
  // Split loads print no copier-header line at all, not even "No header detected.".
  EXPECT_EQ(output.find("header detected"), std::string::npos);
  // 1.5 MB in 32 KB units is 48.
  EXPECT_EQ(mmap_mirror32.unit_count, 48);
  EXPECT_EQ(std::memcmp(rom_image, image.data(), image.size()), 0);
}

TEST_F(SplitTest, EachPartLosesItsOwnCopierHeader) {
  bytes image = fixture_image(3 * 512 * 1024, false);
  write_parts(image, {512 * 1024, 512 * 1024, 512 * 1024}, true);
  ASSERT_EQ(load(at("game.1")), -1) << output;
  EXPECT_EQ(mmap_mirror64.unit_count, 24);  // 1.5 MB: the headers are not counted as data
  // 48 units of 32 KB round up to 64 slots, so the mask is 63.
  EXPECT_EQ(mmap_mirror32.mask, 63);
  EXPECT_EQ(std::memcmp(rom_image, image.data(), image.size()), 0);
  EXPECT_EQ(cart_has_copier_header, 1);
}

TEST_F(SplitTest, LastPartDecidesTheCopierHeaderFlag) {
  bytes image = fixture_image(1024 * 1024, false);
  file("game.1", bytes(image.begin(), image.begin() + 512 * 1024));
  file("game.2", fixture_with_copier_header(bytes(image.begin() + 512 * 1024, image.end())));
  ASSERT_EQ(load(at("game.1")), -1) << output;
  // Only the last part's header sets the flag: game.1 has none, game.2 has one, and the flag reads
  // 1.
  EXPECT_EQ(cart_has_copier_header, 1);
  EXPECT_EQ(std::memcmp(rom_image, image.data(), image.size()), 0);
}

TEST_F(SplitTest, GapEndsTheCountAndOnePartIsASingleImage) {
  bytes image = fixture_image(3 * 0x10000, false);
  write_parts(image, {0x10000, 0x10000, 0x10000});
  // Counting stops at the first missing number, so with game.3 gone, game.4 is never reached.
  std::filesystem::rename(at("game.3"), at("game.4"));
  ASSERT_EQ(load(at("game.1")), -1);
  EXPECT_CONTAINS(output, "2 parts found");
  // With only game.1 left, the load takes it as a single image.
  std::filesystem::remove(at("game.2"));
  ASSERT_EQ(load(at("game.1")), -1);
  EXPECT_EQ(output.find("Split ROM"), std::string::npos);
  EXPECT_CONTAINS(output, "No header detected.");
}

TEST_F(SplitTest, InterleavedHalvesContinueAcrossParts) {
  bytes linear = fixture_image(4 * 0x10000, true);
  fixture_put_header(linear, 0xFFC0, {.title = "SPLIT INTERLEAVED", .map_mode = 0x21});
  bytes file_form = fixture_interleave(linear);
  // 0x14000 is 80 KB, so the cuts at 0x14000 and 0x28000 each fall 16 KB into a 32 KB half.
  write_parts(file_form, {0x14000, 0x14000, 0x18000}, true);  // boundaries inside 32 KB halves
  ASSERT_EQ(load(at("game.1")), -1) << output;
  EXPECT_EQ(cart_map_flags, 3);
  EXPECT_EQ(std::memcmp(rom_image, linear.data(), linear.size()), 0);
}

TEST_F(SplitTest, CorruptPartFailsWithOneLine) {
  bytes image = fixture_image(2 * 0x10000, false);
  write_parts(image, {0x10000, 0x10000});
  bytes gz = fixture_gzip(bytes(image.begin() + 0x10000, image.end()));
  gz[gz.size() - 8] ^= 1;  // CRC
  // A part may itself be gzip, and a bad CRC in part 2 fails the whole load.
  file("game.2", gz);
  EXPECT_EQ(load(at("game.1")), 0);
  EXPECT_CONTAINS(output, "The ROM image could not be read");
}

TEST_F(SplitTest, FirstPartWithoutAHeaderCopyFailsAndSaysSo) {
  // The header copy at $7FC0 is 32 bytes and ends at 0x7FE0; a 0x4000-byte first part ends well
  // before it.
  const std::string reason = "Part 1 of the split image is too short to hold the ROM header copy at $7FC0.";
  file("game.1", bytes(0x4000, 1));
  file("game.2", bytes(0x4000, 2));
  EXPECT_EQ(load(at("game.1")), 0);
  EXPECT_EQ(cart_load_failure, reason);
  EXPECT_CONTAINS(output, "\n" + reason + "\n");
  // One byte short of the copy's end, behind a copier header.
  bytes first(512 + 0x7FDF, 0);
  file("game.1", first);
  // With the 512-byte header stripped, 0x7FDF bytes remain, one short of 0x7FE0.
  EXPECT_EQ(load(at("game.1")), 0);
  EXPECT_EQ(cart_load_failure, reason);
}

}  // namespace
