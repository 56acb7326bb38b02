// The IPS patcher on arbitrary patches, as a file beside the ROM and as a ZIP archive, over a
// small LoROM image (with and without a copier header).
#include "cart/cart.h"
#include "cart/ips.h"
#include "cart/mmap.h"
#include "fuzz/fuzz_support.h"

static void fuzz_small_rom(bool copier_header) {
  mmap_mirror64.unit_count = 1;
  mmap_mirror32.unit_count = 2;
  rom_alloc(false);
  mmap_build_mirror_table(mmap_mirror64);
  mmap_build_mirror_table(mmap_mirror32);
  cart_header_lorom = {};
  cart_header_hirom = {};
  cart_map_flags = 0;
  cart_has_copier_header = copier_header;
  mmap_map_lorom();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_quiet();
  fuzz_small_rom(size && (data[size - 1] & 1));
  ips_patch_path = fuzz_write("patch.ips", data, size);
  ips_apply();
  fuzz_small_rom(false);
  ips_apply_from_zip(fuzz_write("patch.zip", data, size).c_str());
  return 0;
}
