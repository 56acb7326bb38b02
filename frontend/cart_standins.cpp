// STAND-IN until the cartridge loader lands (delete this file at that merge): loads a plain
// LoROM image of at most 4 MB without copier header, maps it with work RAM, the I/O page and
// LoROM battery RAM, and saves that RAM beside the image. Nothing else of the loader is here.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cart/cart.h"
#include "cart/sram.h"
#include "core/bus.h"
#include "core/emu.h"
#include "core/io.h"
#include "frontend/config.h"
#include "platform/platform.h"

uint8_t cart_loaded;
char rom_path[260];
char sram_path[260];
int cart_force_video = -1, cart_force_map = -1, cart_force_interleave = -1, cart_force_header = -1;

static uint8_t* cart_rom;
static uint32_t cart_rom_size;

static uint8_t cart_sram_read(uint32_t a) {
  uint8_t v = sram_image[((a & 0x7FFF) + ((a >> 1) & ~0x7FFFu)) & sram_mask];
  bus_open_bus = v;
  return v;
}

static void cart_map_lorom() {
  bus_clear_map(8);
  for (uint32_t bank = 0; bank < 256; bank++) {
    uint32_t b = bank & 0x7F;
    for (uint32_t block = 4; block < 8; block++) {
      uint32_t address = bank << 16 | block << 13;
      uint32_t offset = (b * 0x8000 + (block - 4) * 0x2000) % cart_rom_size;
      bus_read_base[address >> 13] = bus_make_base(cart_rom + offset, address);
    }
  }
  for (uint32_t bank = 0; bank < 256; bank++) {
    uint32_t b = bank & 0x7F;
    if (b >= 0x40) continue;
    uint32_t base = bank << 16;
    bus_read_base[base >> 13] = bus_make_base(wram, base);
    bus_write_base[base >> 13] = bus_make_base(wram, base);
    for (uint32_t block = 1; block < 3; block++) {
      bus_read_handler[(base >> 13) + block] = io_dispatch_read;
      bus_write_handler[(base >> 13) + block] = io_dispatch_write;
    }
  }
  for (uint32_t k = 0; k < 16; k++) {
    uint32_t address = 0x7E0000 + k * 0x2000;
    bus_read_base[address >> 13] = bus_write_base[address >> 13] = bus_make_base(wram + k * 0x2000, address);
  }
  if (sram_size)
    for (uint32_t bank = 0x70; bank < 0x7E; bank++)
      for (uint32_t block = 0; block < 4; block++) {
        uint32_t i = (bank << 16 | block << 13) >> 13;
        bus_read_handler[i] = cart_sram_read;
        bus_write_handler[i] = bus_sram_write_lorom;
      }
}

int cart_load_by_name(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return 0;
  static uint8_t image[0x400000];
  size_t n = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  if (n < 0x8000) return 0;
  std::free(cart_rom);
  cart_rom = static_cast<uint8_t*>(std::malloc(n));
  if (!cart_rom) return 0;
  std::memcpy(cart_rom, image, n);
  cart_rom_size = uint32_t(n);
  const uint8_t* header = cart_rom + 0x7FC0;
  sram_size = header[0x18] ? 1024u << (header[0x18] & 7) : 0;
  sram_mask = sram_size ? sram_size - 1 : 0;
  std::free(sram_image);
  sram_image = static_cast<uint8_t*>(std::calloc(sram_size > 8192 ? sram_size : 8192, 1));
  if (header[0x19] >= 2 && header[0x19] <= 12 ? cart_force_video != 0 : cart_force_video == 1)
    emu_set_pal();
  else
    emu_set_ntsc();
  std::snprintf(rom_path, sizeof rom_path, "%s", name);
  char dir[fn_max_dir], file[fn_max_file];
  fnsplit(name, nullptr, dir, file, nullptr);
  const char* save_dir = savedirectory[0] ? savedirectory : dir;
  size_t dir_len = std::strlen(save_dir);
  const char* sep = dir_len && save_dir[dir_len - 1] != '/' ? "/" : "";
  if (std::snprintf(sram_path, sizeof sram_path, "%s%s%s.%s", save_dir, sep, file, saveextension) >= int(sizeof sram_path))
    return 0;
  cart_map_lorom();
  emu_clear_memory();
  emu_fill_sram();
  if (sram_size)
    if (FILE* s = std::fopen(sram_path, "rb")) {
      size_t got = std::fread(sram_image, 1, sram_size, s);
      (void)got;
      std::fclose(s);
    }
  emu_reset();
  cart_loaded = 1;
  return -1;
}

void sram_save(const char* path) {
  if (!sram_size) return;
  if (FILE* f = std::fopen(path, "wb")) {
    std::fwrite(sram_image, 1, sram_size, f);
    std::fclose(f);
  }
}

void mmap_build_speed_map() {}
