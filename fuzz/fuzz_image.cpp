// The image loader on arbitrary files: plain, gzip, ZIP (by content) and JMA (by the name).
#include "cart/cart.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_quiet();
  bool jma = size >= 3 && data[0] == 'J' && data[1] == 'M' && data[2] == 'A';
  std::string path = fuzz_write(jma ? "image.jma" : "image.smc", data, size);
  cart_force_header = cart_force_map = cart_force_interleave = cart_force_video = -1;
  cart_load_failure.clear();
  fuzz_check_refusal(cart_load_image(path.c_str()));
  return 0;
}
