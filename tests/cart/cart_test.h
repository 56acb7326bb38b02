// Shared set-up of the cartridge tests: a scratch folder and the load switches and settings back
// at their defaults.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "cart/sram.h"
#include "frontend/config.h"
#include "tests/cart/fixtures.h"

class CartTest : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    dir = fixture_temp_dir("cart");
    cart_force_header = cart_force_map = cart_force_interleave = cart_force_video = -1;
    cart_loaded = 0;
    sram_size = 0;
    savedirectory[0] = 0;
    romdirectory[0] = 0;
    std::snprintf(saveextension, sizeof saveextension, "SRM");
  }
  void TearDown() override {
    cart_loaded = 0;  // nothing of one test is saved by the next
    std::filesystem::remove_all(dir);
  }
  std::string file(const std::string& name, const bytes& data) {
    std::string path = dir + "/" + name;
    fixture_write(path, data);
    return path;
  }
  std::string at(const std::string& name) const { return dir + "/" + name; }

  // cart_load with its console output kept in `output`.
  std::string output;
  int load(const std::string& path) {
    ::testing::internal::CaptureStdout();
    int r = cart_load(path.c_str());
    output = ::testing::internal::GetCapturedStdout();
    return r;
  }
};

#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << "in: " << (text)

// The byte the bus shows at a 24-bit address without charging anything to the caller's test.
uint8_t cart_peek(uint32_t address);
