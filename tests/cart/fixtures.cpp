#include "tests/cart/fixtures.h"

#include <lzma.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

void fixture_put_header(bytes& image, size_t offset, const fixture_header& h) {
  uint8_t* p = image.data() + offset;
  std::memset(p, ' ', 21);
  std::memcpy(p, h.title.data(), std::min<size_t>(h.title.size(), 21));
  p[0x15] = h.map_mode;
  p[0x16] = h.rom_type;
  p[0x17] = h.rom_size;
  p[0x18] = h.sram_size;
  p[0x19] = h.country;
  uint16_t checksum = 0x1234, complement = h.valid ? uint16_t(~checksum) : 0x1111;
  p[0x1C] = uint8_t(complement);
  p[0x1D] = uint8_t(complement >> 8);
  p[0x1E] = uint8_t(checksum);
  p[0x1F] = uint8_t(checksum >> 8);
}

bytes fixture_image(size_t size, bool hirom, const fixture_header& h) {
  bytes image(size);
  for (size_t i = 0; i < size; i++) image[i] = uint8_t(i * 7 + (i >> 16));
  for (size_t u = 0; u * 0x8000 < size; u++) image[u * 0x8000] = uint8_t(u);
  size_t at = hirom ? 0xFFC0 : 0x7FC0;
  if (size >= at + 32) fixture_put_header(image, at, h);
  return image;
}

bytes fixture_interleave(const bytes& linear) {
  bytes out;
  size_t banks = (linear.size() + 0xFFFF) / 0x10000;
  for (size_t half : {0x8000u, 0u})
    for (size_t b = 0; b < banks; b++)
      out.insert(out.end(), linear.begin() + b * 0x10000 + half, linear.begin() + b * 0x10000 + half + 0x8000);
  return out;
}

bytes fixture_with_copier_header(const bytes& image) {
  bytes out(512, 0);
  out[0] = 0x40;
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

void fixture_write(const std::string& path, const bytes& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

bytes fixture_read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}

bytes fixture_gzip(const bytes& data) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  bytes out(deflateBound(&s, uLong(data.size())) + 32);
  s.next_in = const_cast<uint8_t*>(data.data());
  s.avail_in = uInt(data.size());
  s.next_out = out.data();
  s.avail_out = uInt(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

bytes fixture_zip(const std::vector<std::pair<std::string, bytes>>& members, bool wrong_crc, int raw_method) {
  std::string path = fixture_temp_dir("zip") + "/a.zip";
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, data] : members) {
    zip_fileinfo info{};
    if (wrong_crc || raw_method) {
      zipOpenNewFileInZip2(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
      zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
      zipCloseFileInZipRaw(z, uLong(data.size()), crc32(0, data.data(), uInt(data.size())) ^ (wrong_crc ? 1 : 0));
    } else {
      zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
      zipWriteInFileInZip(z, data.data(), unsigned(data.size()));
      zipCloseFileInZip(z);
    }
  }
  zipClose(z, nullptr);
  bytes out = fixture_read(path);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  // Other methods are named in the local and central headers of stored members.
  for (size_t i = 0; raw_method && i + 12 <= out.size(); i++) {
    if (!std::memcmp(&out[i], "PK\3\4", 4)) out[i + 8] = uint8_t(raw_method);
    if (!std::memcmp(&out[i], "PK\1\2", 4)) out[i + 10] = uint8_t(raw_method);
  }
  return out;
}

bytes fixture_lzma(const bytes& data, uint8_t lc, uint8_t lp, uint8_t pb, uint32_t dict) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 1);
  opt.lc = lc;
  opt.lp = lp;
  opt.pb = pb;
  opt.dict_size = std::max<uint32_t>(dict, LZMA_DICT_SIZE_MIN);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  bytes out = {uint8_t((pb * 5 + lp) * 9 + lc), uint8_t(dict >> 24), uint8_t(dict >> 16), uint8_t(dict >> 8), uint8_t(dict)};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) {
    // Properties liblzma cannot encode (lc + lp above 4): a stream that only carries them.
    out.insert(out.end(), 16, 0);
    return out;
  }
  size_t at = out.size();
  out.resize(at + data.size() + data.size() / 2 + 4096);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data() + at;
  s.avail_out = out.size() - at;
  while (lzma_code(&s, LZMA_FINISH) == LZMA_OK) {
  }
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

static void fixture_be32(bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

bytes fixture_jma(const std::vector<fixture_jma_member>& members, uint32_t chunk_size, bool compress_table, uint8_t version) {
  bytes content;
  for (const auto& m : members) content.insert(content.end(), m.data.begin(), m.data.end());
  bytes out = {'J', 'M', 'A', 0, 'N', version};
  fixture_be32(out, chunk_size);
  if (chunk_size) {
    for (size_t at = 0; at < content.size(); at += chunk_size) {
      bytes slice(content.begin() + at, content.begin() + std::min(content.size(), at + chunk_size));
      bytes stream = fixture_lzma(slice);
      fixture_be32(out, uint32_t(stream.size()));
      out.insert(out.end(), stream.begin(), stream.end());
      fixture_be32(out, crc32(0, stream.data(), uInt(stream.size())));
    }
  } else {
    bytes stream = fixture_lzma(content);
    fixture_be32(out, uint32_t(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
  }
  bytes table;
  for (const auto& m : members) {
    table.insert(table.end(), m.name.begin(), m.name.end());
    table.push_back(0);
    table.insert(table.end(), m.comment.begin(), m.comment.end());
    table.push_back(0);
    fixture_be32(table, uint32_t(m.data.size()));
    fixture_be32(table, crc32(0, m.data.data(), uInt(m.data.size())));
    table.insert(table.end(), {0x2A, 0x21, 0x60, 0x00});  // 2001-01-01 12:00
  }
  if (compress_table) {
    bytes packed = {0};
    fixture_be32(packed, uint32_t(table.size()));
    bytes stream = fixture_lzma(table);
    packed.insert(packed.end(), stream.begin(), stream.end());
    table = packed;
  }
  out.insert(out.end(), table.begin(), table.end());
  fixture_be32(out, uint32_t(table.size()));
  return out;
}

bytes fixture_ips(const std::vector<fixture_ips_record>& records, bool end_code) {
  bytes out = {'P', 'A', 'T', 'C', 'H'};
  for (const auto& r : records) {
    out.insert(out.end(), {uint8_t(r.offset >> 16), uint8_t(r.offset >> 8), uint8_t(r.offset)});
    uint16_t n = uint16_t(r.data.size());
    out.insert(out.end(), {uint8_t(n >> 8), uint8_t(n)});
    if (n)
      out.insert(out.end(), r.data.begin(), r.data.end());
    else
      out.insert(out.end(), {uint8_t(r.run >> 8), uint8_t(r.run), r.value});
  }
  if (end_code) out.insert(out.end(), {'E', 'O', 'F'});
  return out;
}

std::string fixture_temp_dir(const std::string& tag) {
  static std::atomic<int> serial;
  auto dir = std::filesystem::temp_directory_path() /
             ("zofnel-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}
