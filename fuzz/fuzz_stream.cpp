// The stream layer on arbitrary files: sniff, measure, seek about and read as the loaders do.
#include <vector>

#include "cart/vfile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("input.bin", data, size);
  vfile_handle f = vfile_open(path.c_str(), "rb");
  if (!f) return 0;
  if (vfile_seek(f, 0, SEEK_END) == 0) {
    int64_t length = vfile_tell(f);
    std::vector<uint8_t> buffer(65536);
    int64_t offsets[] = {length / 2, 0, size ? data[0] * 97 : 5, length};
    for (int64_t at : offsets)
      if (vfile_seek(f, at, SEEK_SET) == 0) vfile_read(buffer.data(), 1, 512, f);
    vfile_seek(f, 0, SEEK_SET);
    for (int64_t got; (got = vfile_read(buffer.data(), 1, buffer.size(), f)) > 0;) {
    }
    vfile_seek(f, -1, SEEK_CUR);
  }
  vfile_close(f);
  return 0;
}
