#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cart/cart.h"

namespace {
// The folder is removed when the target ends by returning from its run; a crash, a timeout or an
// interrupt ends the process at once and leaves it with the input that was being read.
struct fuzz_scratch {
  std::string path;
  fuzz_scratch() {
    auto d = std::filesystem::temp_directory_path() / ("zofnel-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    path = d.string();
  }
  ~fuzz_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

static const std::string& fuzz_dir() {
  static const fuzz_scratch dir;
  return dir.path;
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
