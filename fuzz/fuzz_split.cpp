// The split loader: the input is a list of parts, each a 4-byte big-endian length and its bytes,
// written as game.1, game.2, ...
#include <unistd.h>

#include <string>

#include "cart/cart.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_quiet();
  int part = 0;
  while (size >= 4 && part < 6) {
    size_t length = size_t(data[0]) << 24 | size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
    data += 4;
    size -= 4;
    if (length > size) length = size;
    fuzz_write("game." + std::to_string(++part), data, length);
    data += length;
    size -= length;
  }
  for (int stale = part + 1; stale <= 7; stale++) unlink(fuzz_path("game." + std::to_string(stale)).c_str());
  cart_load_failure.clear();
  if (part) fuzz_check_refusal(cart_load_split(fuzz_path("game.1").c_str()));
  return 0;
}
