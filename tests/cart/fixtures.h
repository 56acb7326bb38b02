// Cartridge files built in memory for the tests and the fuzz seeds: images with headers, copier
// headers, interleaving, gzip, ZIP, JMA archives and IPS patches.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

struct fixture_header {
  std::string title = "ZOFNEL TEST";
  uint8_t map_mode = 0x20;
  uint8_t rom_type = 0;
  uint8_t rom_size = 8;
  uint8_t sram_size = 0;
  uint8_t country = 1;
  bool valid = true;  // checksum and complement agree
};

// Writes a 32-byte header block at offset.
void fixture_put_header(bytes& image, size_t offset, const fixture_header& h);
// An image of size bytes whose every 32 KB unit starts with its unit index, filled with a
// pattern elsewhere; the header goes to 0x7FC0 (LoROM) or 0xFFC0 (HiROM).
bytes fixture_image(size_t size, bool hirom, const fixture_header& h = {});
// The interleaved file form of a linear HiROM image: upper 32 KB halves first, then lower ones.
bytes fixture_interleave(const bytes& linear);
bytes fixture_with_copier_header(const bytes& image);

void fixture_write(const std::string& path, const bytes& data);
bytes fixture_read(const std::string& path);
bytes fixture_gzip(const bytes& data);
// A ZIP archive of the given members (name, data), deflated; when a wrong CRC or another method
// is asked for, the bytes are written as they are under that method with that CRC.
bytes fixture_zip(const std::vector<std::pair<std::string, bytes>>& members, bool wrong_crc = false, int raw_method = 0);

// LZMA stream as the archive holds it: property byte, big-endian dictionary size, raw data.
bytes fixture_lzma(const bytes& data, uint8_t lc = 3, uint8_t lp = 0, uint8_t pb = 2, uint32_t dict = 1 << 20);
struct fixture_jma_member {
  std::string name;
  bytes data;
  std::string comment;
  fixture_jma_member(std::string n, bytes d, std::string c = "") : name(std::move(n)), data(std::move(d)), comment(std::move(c)) {}
};
// A JMA archive; chunk_size 0 gives one stream. The member table is compressed when asked.
bytes fixture_jma(const std::vector<fixture_jma_member>& members, uint32_t chunk_size, bool compress_table,
                  uint8_t version = 1);

// IPS patches.
struct fixture_ips_record {
  uint32_t offset;
  bytes data;          // n > 0
  uint16_t run = 0;    // used when data is empty
  uint8_t value = 0;
};
bytes fixture_ips(const std::vector<fixture_ips_record>& records, bool end_code = true);

// A fresh empty folder under the system's temporary folder.
std::string fixture_temp_dir(const std::string& tag);
