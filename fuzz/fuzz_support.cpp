#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cart/cart.h"

static const std::string& fuzz_dir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("zofnel-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::string fuzz_path(const std::string& name) { return fuzz_dir() + "/" + name; }

std::string fuzz_write(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = fuzz_path(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

void fuzz_quiet() {
  static bool done = false;
  if (!done) std::freopen("/dev/null", "w", stdout);
  done = true;
}

void fuzz_check_refusal(uint8_t loaded) {
  if (!loaded && cart_load_failure.empty()) std::abort();
}
