// Images cut into numbered parts (name.1, name.2, ...), each part with its own copier header.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cart/cart.h"
#include "cart/mmap.h"
#include "cart/path.h"

constexpr int split_max_part = 1000;

static std::string split_part_name(const std::string& first, int n) {
  rom_path_parts parts = rom_path_split(first);
  parts.ext = '.';
  parts.ext += std::to_string(n);
  return rom_path_merge(parts);
}

// Opens part n and leaves it on its first data byte; its copier header is decided from its own
// size and content. Null when it does not open, or (broken set, with the error line printed) when
// it cannot be measured or positioned.
static vfile_handle split_open_part(const std::string& first, int n, int64_t& data_bytes, bool& broken) {
  broken = false;
  vfile_handle f = vfile_open(split_part_name(first, n).c_str(), "rb");
  if (!f) return nullptr;
  int64_t size = vfile_seek(f, 0, SEEK_END) == 0 ? vfile_tell(f) : -1;
  if (size >= 0) {
    rom_header_bytes = rom_detect_copier_header(f, size);
    data_bytes = size - rom_header_bytes;
    if (vfile_seek(f, rom_header_bytes, SEEK_SET) == 0) return f;
  }
  vfile_close(f);
  cart_report_read_error();
  broken = true;
  return nullptr;
}

// A part counted at the start that no longer opens (a broken one has given its reason already).
static void split_report_missing_part(int n) {
  cart_report_failure("Part " + std::to_string(n) + " of the split image can no longer be opened.");
}

// Reads up to n bytes from a part; -1 on a read error.
static int64_t split_read(vfile_handle f, uint8_t* dst, int64_t n) { return n > 0 ? vfile_read(dst, 1, size_t(n), f) : 0; }

// The parts form one stream holding the upper 32 KB halves of all banks, then the lower halves.
// A half may continue across a part boundary.
uint8_t rom_load_split(vfile_handle f, const std::string& path, int parts, int64_t total) {
  int part = 1;
  int64_t done = 0;
  for (uint32_t half : {0x8000u, 0u}) {
    for (int32_t b = 0; b < mmap_mirror64.unit_count; b++) {
      uint8_t* block = rom_image + b * 0x10000 + half;
      int64_t filled = 0;
      while (filled < 0x8000) {
        int64_t got = f ? split_read(f, block + filled, 0x8000 - filled) : 0;
        if (got < 0) {
          cart_report_read_error();
          vfile_close(f);
          return 0;
        }
        filled += got;
        done += got;
        if (filled == 0x8000) break;
        if (f) vfile_close(f);
        f = nullptr;
        if (part == parts) {
          if (done < total) {
            cart_report_failure("The parts of the split image end before all of its data was read.");
            return 0;
          }
          break;
        }
        int64_t unused;
        bool broken;
        f = split_open_part(path, ++part, unused, broken);
        if (!f) {
          split_report_missing_part(part);
          return 0;
        }
      }
      if (filled < 0x8000) break;
    }
  }
  if (f) vfile_close(f);
  return 1;
}

uint8_t cart_load_split(const char* path) {
  // Each part's copier header is decided while counting, so the total gives the right banks.
  int count = 1;
  int64_t others = 0;
  for (int n = 2; n <= split_max_part; n++) {
    int64_t data = 0;
    bool broken;
    vfile_handle f = split_open_part(path, n, data, broken);
    if (broken) return 0;
    if (!f) break;
    vfile_close(f);
    others += data;
    count = n;
  }
  if (count == 1) return cart_load_image(path);
  std::printf("Split ROM image detected - %d parts found.\n", count);

  int64_t first_data = 0;
  bool broken;
  vfile_handle f = split_open_part(path, 1, first_data, broken);
  if (!f) {
    cart_report_failure(vfile_failure_text());
    return 0;
  }
  int64_t total = others + first_data;
  cart_map_flags = -1;
  cart_header_lorom = {};
  cart_header_hirom = {};
  int64_t lorom_got = vfile_seek(f, rom_header_bytes + 0x7FC0, SEEK_SET) == 0 ? vfile_read(&cart_header_lorom, 1, 32, f) : 0;
  bool lorom_read = lorom_got == 32;
  bool hirom_read = lorom_read && vfile_seek(f, rom_header_bytes + 0xFFC0, SEEK_SET) == 0 &&
                    vfile_read(&cart_header_hirom, 1, 32, f) == 32;
  if (!lorom_read) {
    if (lorom_got < 0)
      cart_report_read_error();
    else
      cart_report_failure("Part 1 of the split image is too short to hold the ROM header copy at $7FC0.");
    vfile_close(f);
    return 0;
  }
  if (total <= 0) {  // forced copier headers on parts shorter than one
    cart_report_no_data();
    vfile_close(f);
    return 0;
  }
  cart_detect_map_from(hirom_read);
  if (!rom_size_buffer(total)) {
    vfile_close(f);
    return 0;
  }
  if (vfile_seek(f, rom_header_bytes, SEEK_SET) != 0) {
    cart_report_read_error();
    vfile_close(f);
    rom_free();
    return 0;
  }
  if (!cart_report_and_map("Split interleaved LoROM not supported - split basic LoROM loader used")) {
    vfile_close(f);
    return 0;
  }
  if (cart_map_flags == 3) return rom_load_split(f, path, count, total);

  // Linear: the parts one after another, up to the end of the data or of the ROM buffer.
  int64_t limit = std::min<int64_t>(total, rom_image_bytes), done = 0;
  for (int n = 1; n <= count && done < limit; n++) {
    if (n > 1) {
      int64_t unused;
      f = split_open_part(path, n, unused, broken);
      if (broken) return 0;
      if (!f) break;  // a part that vanished since counting leaves the buffer's fill
    }
    int64_t got = split_read(f, rom_image + done, limit - done);
    vfile_close(f);
    f = nullptr;
    if (got < 0) {
      cart_report_read_error();
      return 0;
    }
    done += got;
  }
  if (f) vfile_close(f);
  return 1;
}
