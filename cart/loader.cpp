/*
 * Loads a cartridge image into the ROM buffer and readies the machine for it. cart_load saves the
 * previous battery RAM, then passes ".1" sets to cart_load_split and everything else to
 * cart_load_image, which handles JMA archives and plain files. Each loader judges a 512-byte
 * copier header, reads the 32-byte header copies at $7FC0 and $FFC0, and picks the layout into
 * cart_map_flags. It then sizes the buffer, reports and maps, and only then places the bytes,
 * because mapping allocates battery RAM from the sram_size that reporting sets. Only the first
 * failure reason of a load is kept, in cart_load_failure.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "cart/cart.h"
#include "cart/ips.h"
#include "cart/jma/jma.h"
#include "cart/mmap.h"
#include "cart/path.h"
#include "cart/sram.h"
#include "core/cpu.h"
#include "core/emu.h"
#include "frontend/config.h"

cart_header cart_header_lorom;
cart_header cart_header_hirom;
uint8_t cart_loaded;
// Bit 0 means HiROM and bit 1 interleaved; -1 means not yet detected, and 2 lasts only until
// cart_report_and_map turns it into 0.
int32_t cart_map_flags = -1;
int32_t cart_has_copier_header;
int32_t rom_header_bytes;
char cart_title[22];
char cart_text_title[50];
char cart_text_rom_type[50];
char cart_text_rom_size[50];
char cart_text_sram_size[50];
char cart_text_country[50];
char cart_text_map[100];
std::string cart_display_path;
std::string rom_path;
std::string sram_path;
// Each force is -1 for automatic, otherwise 0 or 1: no header or header, LoROM or HiROM, linear or
// interleaved, NTSC or PAL.
int cart_force_header = -1;
int cart_force_map = -1;
int cart_force_interleave = -1;
int cart_force_video = -1;

// Indexed directly by type bytes 0-5, and for coprocessor types through the name column of
// cart_type_text's table.
const char* const cart_type_names[21] = {
    "ROM",         "ROM+RAM",     "ROM+SRAM",         "ROM+DSP1",   "ROM+RAM+DSP1", "ROM+SRAM+DSP1",    "Unknown",
    "Unknown FX chip", "FX-V1",   "FX(Argonaut)",     "FX-V2",      "FX(SA-1)",     "FX(?KSS?)",        "FX(Capcom)",
    "FX(S-DD1)",   "FX(PLGS)",    "FX(Gameboy)",      "FX(BS-X)",   "FX(Capcom C4)", "FX(SETA) (DSP2?)", "FX(OBC1)"};

const char* const cart_country_names[14] = {"Japan",  "USA",     "Europe, Oceania, Asia", "Sweden", "Finland",
                                            "Denmark", "France", "Holland", "Spain", "Germany, Austria, Switzerland",
                                            "Italy", "Hong Kong, China", "Indonesia", "South Korea"};

// 128 banks of 64 KB cap the buffer at 8 MB; data beyond that is never placed.
constexpr int64_t rom_max_banks = 128;
constexpr uint32_t jma_max_member = 8 * 1024 * 1024 + 512;

std::string cart_load_failure;

// Later reasons are dropped until cart_load or cart_load_by_name clears the stored one.
void cart_report_failure(const std::string& reason) {
  if (!cart_load_failure.empty()) return;
  cart_load_failure = reason;
  std::printf("%s\n", reason.c_str());
}

void cart_report_read_error() { cart_report_failure("The ROM image could not be read: it is corrupt or truncated."); }
void cart_report_no_data() { cart_report_failure("The ROM image holds no data."); }

static void cart_report_path_too_long() { cart_report_failure(rom_path_too_long_text()); }

// ---- Header analysis -------------------------------------------------------------------------

static void cart_set_text(char* dst, size_t size, const char* text) { std::snprintf(dst, size, "%s", text); }

// Without a read $FFC0 copy the first branch is taken even for an invalid $7FC0 copy. A low nibble
// of 1 in that copy's map mode marks HiROM stored interleaved, giving 3. Forcing runs after
// detection: forcing LoROM on 3 gives 0, and a forced interleave then makes that 2.
void cart_detect_map_from(bool hirom_copy_read) {
  const char* text;
  if (cart_header_lorom.valid() || !hirom_copy_read) {
    bool interleaved = (cart_header_lorom.map_mode & 0x0F) == 1;
    text = interleaved ? "Interleaved HiROM detected" : "LoROM detected";
    cart_map_flags = interleaved ? 3 : 0;
  } else if (cart_header_hirom.valid()) {
    text = "HiROM detected";
    cart_map_flags = 1;
  } else {
    text = "Detection failed, using LoROM";
    cart_map_flags = 0;
  }
  // This game's copy at 0xFFC0 looks valid although the game is LoROM.
  if (std::memcmp(cart_header_lorom.title, "BATMAN--REVENGE JOKER", 21) == 0) cart_map_flags = 0;
  if (cart_force_map == 0 && (cart_map_flags & 1)) {
    cart_map_flags = 0;
    text = "LoROM forced";
  } else if (cart_force_map == 1 && !(cart_map_flags & 1)) {
    cart_map_flags = 1;
    text = "HiROM forced";
  }
  if (cart_force_interleave == 0) cart_map_flags &= ~2;
  if (cart_force_interleave == 1) cart_map_flags |= 2;
  cart_set_text(cart_text_map, sizeof cart_text_map, text);
}

void cart_detect_map() { cart_detect_map_from(true); }

// Types 0-5 name themselves, while $06-$0F, a low nibble of 7 or more, and anything above $F6 are
// unknown. The rest go through the table: $35 gives name 11, and a type such as $24 that passes
// the filters but is not listed is an unknown coprocessor.
static const char* cart_type_text(uint8_t t) {
  if (t <= 5) return cart_type_names[t];
  if (t <= 0x0F || (t & 0x0F) >= 7 || t > 0xF6) return "Unknown";
  static const struct {
    uint8_t code;
    uint8_t name;
  } coprocessors[] = {{0x13, 8},  {0x14, 9},  {0x15, 10}, {0x25, 20}, {0x35, 11}, {0x36, 12}, {0x43, 13},
                      {0x45, 14}, {0x55, 15}, {0xE3, 16}, {0xE5, 17}, {0xF3, 18}, {0xF6, 19}};
  for (auto c : coprocessors)
    if (c.code == t) return cart_type_names[c.name];
  return "Unknown FX chip";
}

void cart_report_info(const cart_header& h) {
  uint8_t t = h.rom_type;
  cart_set_text(cart_text_rom_type, sizeof cart_text_rom_type, cart_type_text(t));

  int n = h.rom_size;
  // The size byte is a power of two: 12 gives 1 << 5 = 32 Mbits, 6 gives 1024 >> 1 = 512 Kbits,
  // and above 37 the size is shown as unknown.
  if (n >= 7 && n <= 37)
    std::snprintf(cart_text_rom_size, sizeof cart_text_rom_size, "%dMbits", 1 << (n - 7));
  else if (n < 7)
    std::snprintf(cart_text_rom_size, sizeof cart_text_rom_size, "%dKbits", 1024 >> (7 - n));
  else
    cart_set_text(cart_text_rom_size, sizeof cart_text_rom_size, "Unknown");

  // Type 2 has battery RAM even with a size byte of 0, which gives 1 KB; types from 5 up have it
  // only with a non-zero byte. A byte of 3 gives 1024 << 3 = 8 KB, printed as 64 Kbits.
  if (t == 2 || (t > 4 && h.sram_size)) {
    // No layout maps more than 512 KB; the clamp keeps the shift in range.
    sram_size = 1024u << std::min<uint8_t>(h.sram_size, 9);
    std::snprintf(cart_text_sram_size, sizeof cart_text_sram_size, "%uKbits", sram_size * 8 / 1024);
  } else {
    sram_size = 0;
    cart_set_text(cart_text_sram_size, sizeof cart_text_sram_size, "No SRAM");
  }

  uint8_t c = h.country;
  bool pal;
  const char* name = c <= 13 ? cart_country_names[c] : "Unknown";
  const char* how;
  if (cart_force_video == 0 || cart_force_video == 1) {
    pal = cart_force_video == 1;
    how = pal ? "PAL forced" : "NTSC forced";
  } else if (c <= 13) {
    // Codes 0, 1 and 13 are NTSC; every other listed code is PAL.
    pal = !(c <= 1 || c == 13);
    how = pal ? "PAL" : "NTSC";
  } else {
    pal = false;
    how = "Using NTSC";
  }
  std::snprintf(cart_text_country, sizeof cart_text_country, "%s (%s)", name, how);
  if (pal)
    emu_set_pal();
  else
    emu_set_ntsc();

  // The title is a C string: it ends at its first zero byte; what cannot be shown before it is
  // a dot.
  std::memset(cart_title, 0, sizeof cart_title);
  for (int i = 0; i < 21 && h.title[i]; i++) {
    auto ch = uint8_t(h.title[i]);
    cart_title[i] = ch >= 0x20 && ch < 0x7F ? char(ch) : '.';
  }
  cart_set_text(cart_text_title, sizeof cart_text_title, cart_title);

  std::printf("\nROM title: %s\n", cart_title);
  std::printf("ROM type: %s\n", cart_text_rom_type);
  if (t > 2) std::printf("Some extra hardware used by this ROM is not yet supported!\n");
  std::printf("%s\n", cart_text_map);
  std::printf("ROM size: %s\n", cart_text_rom_size);
  std::printf("SRAM size: %s\n", cart_text_sram_size);
  std::printf("Country: %s\n", cart_text_country);
}

// ---- Placing the image -----------------------------------------------------------------------

int32_t rom_detect_copier_header(vfile_handle stream, int64_t size) {
  // Forcing always decides. Otherwise an exact multiple of 1 KB has no header, a remainder of 512
  // has one, and any other remainder falls back on the zero test, as 1048700 bytes (remainder 124)
  // do. The stream is left moved, so callers seek before reading.
  bool header;
  if (size % 1024 == 0) {
    header = cart_force_header == 1;
  } else if (cart_force_header == 0) {
    header = false;
  } else if (size % 1024 == 512 || cart_force_header == 1) {
    header = true;
  } else {
    // Copier headers leave bytes 272-505 zero; a file too short for 512 bytes has none.
    uint8_t first[512];
    header = vfile_seek(stream, 0, SEEK_SET) == 0 && vfile_read(first, 1, 512, stream) == 512 &&
             std::all_of(first + 272, first + 506, [](uint8_t b) { return b == 0; });
  }
  cart_has_copier_header = header ? 1 : 0;
  return header ? 512 : 0;
}

bool rom_size_buffer(int64_t data_bytes) {
  // Sizes round up: 100000 bytes give (100000 + 0xFFFF) >> 16 = 2 banks and (100000 + 0x7FFF) >>
  // 15 = 4 units of 32 KB.
  int64_t banks = std::min((data_bytes + 0xFFFF) >> 16, rom_max_banks);
  int64_t units = std::min((data_bytes + 0x7FFF) >> 15, 2 * rom_max_banks);
  mmap_mirror64.unit_count = int32_t(banks);
  mmap_mirror32.unit_count = int32_t(units);
  // Without keep, rom_alloc drops the old image and fills the new buffer with 0xFF, so bytes the
  // image does not reach read 0xFF.
  if (rom_alloc(false)) {
    cart_report_failure("Not enough memory for the ROM image.");
    return false;
  }
  mmap_build_mirror_table(mmap_mirror64);
  mmap_build_mirror_table(mmap_mirror32);
  return true;
}

bool cart_map_for_layout() { return (cart_map_flags & 1) ? mmap_map_hirom() : mmap_map_lorom(); }

// Interleaved images report the 0x7FC0 copy, where their header lies before de-interleaving.
bool cart_report_and_map(const char* interleaved_lorom_notice) {
  if (cart_map_flags == 2) {
    std::printf("%s\n", interleaved_lorom_notice);
    cart_map_flags = 0;
  }
  cart_report_info(cart_map_flags == 1 ? cart_header_hirom : cart_header_lorom);
  // Reporting has set sram_size by now; a mapping failure is a battery RAM allocation failure, so
  // the ROM buffer is released as well.
  if (cart_map_for_layout()) return true;
  rom_free();
  cart_report_failure("Not enough memory for the battery RAM.");
  return false;
}

// Layout 3 holds the upper 32 KB halves of all banks first, then the lower halves; every other
// layout is linear. `read` returns the bytes it placed or -1.
template <typename Read>
static bool rom_place(bool interleaved, Read read) {
  int32_t banks = mmap_mirror64.unit_count;
  // A short read is not a failure: whatever it leaves unfilled keeps 0xFF.
  if (!interleaved) {
    for (int32_t b = 0; b < banks; b++)
      if (read(rom_image + b * 0x10000, 0x10000) < 0) return false;
    return true;
  }
  // With 2 banks, stream bytes 0-32K fill bank 0's upper half and 32K-64K bank 1's, then 64K-96K
  // and 96K-128K fill their lower halves.
  for (uint32_t half : {0x8000u, 0u})
    for (int32_t b = 0; b < banks; b++)
      if (read(rom_image + b * 0x10000 + half, 0x8000) < 0) return false;
  return true;
}

static auto rom_stream_reader(vfile_handle stream) {
  return [stream](uint8_t* dst, int64_t n) { return vfile_read(dst, 1, size_t(n), stream); };
}

bool rom_read_linear(vfile_handle stream) { return rom_place(false, rom_stream_reader(stream)); }
bool rom_read_interleaved(vfile_handle stream) { return rom_place(true, rom_stream_reader(stream)); }

static void cart_clear_header_copies() {
  cart_header_lorom = {};
  cart_header_hirom = {};
}

static void cart_print_header_message(int32_t header_bytes) {
  std::printf(header_bytes ? "Header detected and ignored.\n" : "No header detected.\n");
}

static uint8_t cart_load_stream(vfile_handle f) {
  // Seeking to the end measures the file and leaves the stream there; every later read seeks
  // first.
  if (vfile_seek(f, 0, SEEK_END) != 0) {
    cart_report_read_error();
    return 0;
  }
  int64_t size = vfile_tell(f);
  if (size < 0) {
    cart_report_read_error();
    return 0;
  }
  rom_header_bytes = rom_detect_copier_header(f, size);
  cart_print_header_message(rom_header_bytes);
  int64_t data = size - rom_header_bytes;
  if (data <= 0) {
    cart_report_no_data();
    return 0;
  }
  // Both copies are zeroed first. A copy lying past the end of a small image, where the seek fails
  // or the read comes up short, therefore stays zero when cart_detect_map judges it.
  cart_map_flags = -1;
  cart_clear_header_copies();
  for (auto [copy, offset] : {std::pair{&cart_header_lorom, 0x7FC0}, std::pair{&cart_header_hirom, 0xFFC0}})
    if (vfile_seek(f, rom_header_bytes + offset, SEEK_SET) == 0 && vfile_read(copy, 1, 32, f) < 0) {
      cart_report_read_error();
      return 0;
    }
  cart_detect_map();
  // The buffer must exist before mapping, which points bus blocks into it.
  if (!rom_size_buffer(data)) return 0;
  if (vfile_seek(f, rom_header_bytes, SEEK_SET) != 0) {
    cart_report_read_error();
    rom_free();
    return 0;
  }
  if (!cart_report_and_map("Interleaved LoROM not supported - basic LoROM loader used")) return 0;
  if (!rom_place(cart_map_flags == 3, rom_stream_reader(f))) {
    cart_report_read_error();
    return 0;
  }
  return 1;
}

static const char* cart_jma_error_text(JMA::jma_errors e) {
  switch (e) {
    case JMA::jma_bad_file: return "The JMA archive is corrupt or not a JMA archive.";
    case JMA::jma_unsupported_version: return "The JMA archive's version is not supported.";
    case JMA::jma_decompress_failed:
      return "The JMA archive could not be unpacked: it is corrupt or packed with settings the decoder refuses.";
    case JMA::jma_no_mem_alloc: return "Not enough memory to unpack the JMA archive.";
    default: return "The JMA archive could not be read.";
  }
}

static uint8_t cart_load_jma(const char* path) {
  // The file is checked before the archive is opened, so a missing or unreadable path gets vfile's
  // failure text.
  if (!vfile_check_file(path)) {
    cart_report_failure(vfile_failure_text());
    return 0;
  }
  std::vector<uint8_t> buffer;
  try {
    JMA::jma_archive archive(path);
    auto members = archive.list_files();
    // The largest member that can be a ROM; the first of equal sizes. Members are extracted by
    // name, which finds the first of a name, so a later member of the same name is passed over.
    const JMA::jma_file_summary* chosen = nullptr;
    std::unordered_set<std::string> seen;
    for (const auto& f : members)
      if (seen.insert(f.name).second && f.size <= jma_max_member && (!chosen || f.size > chosen->size)) chosen = &f;
    // A member must be over 0xFFFF bytes, at least one full bank.
    if (!chosen || chosen->size <= 0xFFFF) {
      cart_report_failure("The JMA archive holds no file large enough to be a ROM image.");
      return 0;
    }
    // resize can throw std::bad_alloc, which is caught below as a memory failure; chosen points
    // into members, which stays alive inside this block.
    buffer.resize(chosen->size);
    archive.extract_file(chosen->name, buffer.data(), buffer.size());
  } catch (JMA::jma_errors e) {
    cart_report_failure(cart_jma_error_text(e));
    return 0;
  } catch (std::bad_alloc&) {
    cart_report_failure(cart_jma_error_text(JMA::jma_no_mem_alloc));
    return 0;
  }
  // An archive member's copier header is judged by its size alone.
  int64_t size = int64_t(buffer.size());
  // These are rom_detect_copier_header's rules without the zero test: a 0x100200-byte member
  // leaves 512, so it gets a header unless forced off.
  bool header = size % 1024 == 0 ? cart_force_header == 1 : cart_force_header != 0 && (size % 1024 == 512 || cart_force_header == 1);
  cart_has_copier_header = header;
  rom_header_bytes = header ? 512 : 0;
  cart_print_header_message(rom_header_bytes);
  const uint8_t* data = buffer.data() + rom_header_bytes;
  int64_t length = size - rom_header_bytes;

  cart_map_flags = -1;
  cart_clear_header_copies();
  // A copy is taken only as far as the data reaches. A 0x10000-byte member with a header leaves
  // 0xFE00 bytes, so its $FFC0 copy stays zeroed.
  for (auto [copy, offset] : {std::pair{&cart_header_lorom, 0x7FC0}, std::pair{&cart_header_hirom, 0xFFC0}})
    if (offset < length) std::memcpy(copy, data + offset, size_t(std::min<int64_t>(32, length - offset)));
  cart_detect_map();
  if (!rom_size_buffer(length)) return 0;
  if (!cart_report_and_map("Interleaved LoROM not supported - basic LoROM loader used")) return 0;
  int64_t used = 0;
  // The reader stops at the end of the data: once used reaches length it places 0 bytes, leaving
  // 0xFF, and it never returns -1.
  rom_place(cart_map_flags == 3, [&](uint8_t* dst, int64_t n) {
    int64_t k = std::min(n, length - used);
    std::memcpy(dst, data + used, size_t(k));
    used += k;
    return k;
  });
  return 1;
}

uint8_t cart_load_image(const char* path) {
  // The extension is compared ignoring case, so ".JMA" also goes to the archive loader.
  if (rom_ext_equals(rom_path_split(path).ext, ".jma")) return cart_load_jma(path);
  vfile_handle f = vfile_open(path, "rb");
  if (!f) {
    cart_report_failure(vfile_failure_text());
    return 0;
  }
  uint8_t ok = cart_load_stream(f);
  // A ZIP member's CRC is checked when it is closed after being read to its end.
  if (vfile_close(f) < 0 && ok) {
    cart_report_read_error();
    rom_free();
    ok = 0;
  }
  return ok;
}

// ---- Loading by name -------------------------------------------------------------------------

// The absolute, normal form of a name; false after reporting why there is none.
static bool cart_canonical(const std::string& name, std::string& out) {
  std::error_code ec;
  // lexically_normal folds "." and ".." by text alone, so links are not followed and the file need
  // not exist. The limit is checked on the result because absolute can lengthen a relative name.
  auto p = std::filesystem::absolute(name, ec);
  if (ec) {
    cart_report_failure("The path cannot be resolved: " + ec.message() + ".");
    return false;
  }
  out = p.lexically_normal().string();
  if (out.size() <= rom_path_limit) return true;
  cart_report_path_too_long();
  return false;
}

int cart_load_by_name(const char* name) {
  cart_load_failure.clear();
  rom_path_parts parts = rom_path_split(name);
  // Names such as "roms/" or ".sfc" split with an empty name and are refused.
  if (parts.name.empty()) {
    cart_report_failure("That name holds no file name.");
    return 0;
  }
  std::string path;
  if (!cart_canonical(name, path)) return 0;
  // A name that exists as given, relative to the working folder, wins; the rom folder is only a
  // fallback.
  if (rom_path_exists(path.c_str())) return cart_load(path.c_str());
  std::string dir = romdirectory;
  // The fallback applies only to a bare file name with a rom folder set. Otherwise
  // vfile_check_file runs just to produce the failure text.
  if (dir.empty() || !parts.drive.empty() || !parts.dir.empty()) {
    vfile_check_file(path.c_str());
    cart_report_failure(vfile_failure_text());
    return 0;
  }
  std::string joined = dir + (rom_path_ends_in_separator(dir) ? "" : "/") + name;
  if (joined.size() > rom_path_limit) {
    cart_report_path_too_long();
    return 0;
  }
  if (!cart_canonical(joined, path)) return 0;
  return cart_load(path.c_str());
}

int cart_load(const char* path) {
  // The previous cartridge's battery RAM is saved while sram_size and sram_path still describe it,
  // before anything is cleared.
  if (cart_loaded && sram_size) sram_save(sram_path);
  cart_loaded = 0;
  sram_size = 0;
  sram_file_protected = false;
  cart_load_failure.clear();
  if (std::strlen(path) > rom_path_limit) {
    cart_report_path_too_long();
    return 0;
  }
  // Unlike the ".jma" test, this comparison is case-sensitive.
  bool split = rom_path_split(path).ext == ".1";
  // Both paths take the new name before loading, so they hold it even when the load fails.
  rom_path = cart_display_path = path;
  cart_loaded = split ? cart_load_split(path) : cart_load_image(path);
  if (!cart_loaded) return 0;
  ips_auto_patch(path);
  emu_clear_memory();
  emu_fill_sram();
  emu_reset();
  if (sram_size) sram_load(sram_path);
  const uint32_t* v = cpu_vector_cache;
  // Prints the reset PC and the cached native and emulation vectors; BRK's emulation column shows
  // v[4], the same entry as IRQ's.
  std::printf("RES: %04X\nNMI N,E: %04X,%04X\nIRQ N,E: %04X,%04X\nBRK N,E: %04X,%04X\nCOP N,E: %04X,%04X\n",
              cpu_regs.pc & 0xFFFF, v[1], v[5], v[0], v[4], v[2], v[4], v[3], v[6]);
  // -1 is success for callers; every failure path returns 0.
  return -1;
}
