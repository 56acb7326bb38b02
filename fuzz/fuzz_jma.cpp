// The JMA reader on arbitrary archives: open, list, extract every member and unpack all.
#include <new>
#include <vector>

#include "cart/jma/jma.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("input.jma", data, size);
  try {
    JMA::jma_archive archive(path);
    uint64_t total = 0;
    for (const auto& f : archive.list_files()) {
      total += f.size;
      if (f.size > (4u << 20)) continue;
      std::vector<uint8_t> buffer(f.size);
      try {
        archive.extract_file(f.name, buffer.data(), buffer.size());
      } catch (JMA::jma_errors) {
      }
    }
    if (total <= (4u << 20)) {
      std::vector<uint8_t> all(total);
      archive.unpack_all(all.data(), all.size());
    }
  } catch (JMA::jma_errors) {
  } catch (std::bad_alloc&) {
  }
  return 0;
}
