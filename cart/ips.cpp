#include "cart/ips.h"

#include <strings.h>
#include <sys/stat.h>
#include <unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "cart/path.h"
#include "cart/sram.h"

std::string ips_patch_path;
uint8_t ips_applied;

// The patch source, read through a 2 KB buffer: a file or the current member of a ZIP archive.
static struct {
  FILE* file;
  unzFile archive;
  int64_t size;
  uint8_t buffer[2048];
  int32_t count, cursor;
  int64_t consumed;
} ips_src;

static int32_t ips_fill() {
  int32_t got = ips_src.file ? int32_t(std::fread(ips_src.buffer, 1, sizeof ips_src.buffer, ips_src.file))
                             : unzReadCurrentFile(ips_src.archive, ips_src.buffer, sizeof ips_src.buffer);
  ips_src.count = got >= 1 && got <= 2048 ? got : 0;
  ips_src.cursor = 0;
  return ips_src.count;
}

// The next byte, or -1 at the end of the source.
static int ips_byte() {
  if (ips_src.cursor == ips_src.count && (ips_src.consumed >= ips_src.size || !ips_fill())) return -1;
  ips_src.consumed++;
  return ips_src.buffer[ips_src.cursor++];
}

// A field of n big-endian bytes, or -1 when the source ends inside it.
static int32_t ips_field(int n) {
  int32_t v = 0;
  for (int i = 0; i < n; i++) {
    int b = ips_byte();
    if (b < 0) return -1;
    v = v << 8 | b;
  }
  return v;
}

static void ips_close_source() {
  if (ips_src.file) std::fclose(ips_src.file);
  if (ips_src.archive) {
    unzCloseCurrentFile(ips_src.archive);
    unzClose(ips_src.archive);
  }
  ips_src.file = nullptr;
  ips_src.archive = nullptr;
}

uint8_t rom_patch_byte(int32_t offset, uint8_t value) {
  if (offset < 0 || offset >= 0x800000) return 0;
  if (offset >= mmap_mirror32.unit_count * 0x8000) {
    mmap_mirror64.unit_count = offset / 0x10000 + 1;
    mmap_mirror32.unit_count = offset / 0x8000 + 1;
    if (rom_alloc(true)) return 0;
    mmap_build_mirror_table(mmap_mirror64);
    mmap_build_mirror_table(mmap_mirror32);
    cart_detect_map();
    if (!cart_map_for_layout()) return 0;
  }
  rom_image[offset] = value;
  return 1;
}

// Records until the end code, the end of the source, an offset past the ROM's reach or a byte
// that cannot be stored. A record cut short by the end of the source ends the patch there.
static void ips_apply_records(int32_t shift) {
  for (const char* m = "PATCH"; *m; m++)
    if (ips_byte() != uint8_t(*m)) return;
  while (ips_src.consumed != ips_src.size) {
    int32_t offset = ips_field(3);
    if (offset < 0 || offset == 0x454F46) return;
    offset -= shift;
    int32_t n = ips_field(2);
    if (n < 0) return;
    int32_t run = n, value = -1;
    if (n == 0) {
      run = ips_field(2);
      value = ips_field(1);
      if (run < 0 || value < 0) return;
    }
    for (int32_t i = 0; i < run; i++, offset++) {
      int b = n ? ips_byte() : value;
      if (b < 0 || offset > 0x8001FF) return;
      if (offset >= 0 && !rom_patch_byte(offset, uint8_t(b))) return;
    }
  }
}

static void ips_run() {
  ips_apply_records(cart_has_copier_header == 1 ? 512 : 0);
  ips_close_source();
  ips_applied = 1;
}

void ips_apply() {
  ips_applied = 0;
  ips_src.consumed = 0;
  ips_src.count = ips_src.cursor = 0;
  if (!ips_patch_path.empty()) {
    struct stat st;
    if (stat(ips_patch_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    ips_src.size = st.st_size;
    ips_src.file = std::fopen(ips_patch_path.c_str(), "rb");
    if (!ips_src.file || !ips_fill()) {
      ips_close_source();
      return;
    }
    std::printf("Patching ROM with IPS file.\n");
  } else if (!ips_src.archive) {
    return;
  }
  ips_run();
}

static bool ips_member_name_matches(unzFile zip, unz_file_info64& info) {
  // minizip leaves a name that fills the buffer unterminated: it is cut to 256 characters here.
  char name[257];
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  name[sizeof name - 1] = 0;
  size_t len = std::strlen(name);
  return len > 4 && strcasecmp(name + len - 4, ".IPS") == 0;
}

void ips_apply_from_zip(const char* archive_path) {
  if (!rom_is_regular_file(archive_path)) return;
  unzFile zip = unzOpen64(archive_path);
  if (!zip) return;
  unz_file_info64 info{};
  int step = unzGoToFirstFile(zip);
  while (step == UNZ_OK && !ips_member_name_matches(zip, info)) step = unzGoToNextFile(zip);
  bool readable = (info.compression_method == 0 || info.compression_method == Z_DEFLATED) && !(info.flag & 1);
  if (step != UNZ_OK || !readable || unzOpenCurrentFile(zip) != UNZ_OK) {
    unzClose(zip);
    return;
  }
  ips_src.archive = zip;
  ips_patch_path.clear();
  ips_src.size = int64_t(info.uncompressed_size);
  ips_src.consumed = 0;
  ips_src.count = ips_src.cursor = 0;
  if (ips_src.size) ips_fill();
  std::printf("Patching ROM with IPS that was in the ZIP file.\n");
  // Only an empty member is passed over; one that cannot be read ends as a patch without magic.
  if (!ips_src.size) {
    ips_close_source();
    return;
  }
  ips_run();
}

void ips_auto_patch(const char* path) {
  ips_applied = 0;
  rom_path_parts parts = rom_path_split(path);
  if (rom_ext_equals(parts.ext, ".zip")) ips_apply_from_zip(path);
  if (!ips_applied) {
    parts.ext = ".ips";
    ips_patch_path = rom_path_merge(parts);
    ips_apply();
  }
  std::string beside_saves;
  if (!ips_applied && sram_build_path(beside_saves, rom_path, ".ips") == 0) {
    ips_patch_path = beside_saves;
    ips_apply();
  }
}
