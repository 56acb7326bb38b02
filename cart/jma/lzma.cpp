// The LZMA side of the archive reader: stream adapters, the decoder driven through liblzma's raw
// LZMA1 decoder, CRC-32 and DOS time stamps.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "cart/jma/jma.h"

namespace JMA {

int array_in_stream::read(void* data, uint32_t size, uint32_t* processed) {
  uint32_t n = std::min(size, remaining_);
  std::memcpy(data, data_, n);
  data_ += n;
  remaining_ -= n;
  *processed = n;
  return 0;
}

int array_out_stream::write(const void* data, uint32_t size, uint32_t* processed) {
  uint32_t n = size;
  if (size > remaining_) {
    overflow_ = true;
    n = remaining_;
  }
  std::memcpy(data_, data, n);
  data_ += n;
  remaining_ -= n;
  written_ += n;
  *processed = n;
  return 0;
}

int istream_in_stream::read(void* data, uint32_t size, uint32_t* processed) {
  in_.read(static_cast<char*>(data), size);
  *processed = uint32_t(in_.gcount());
  return 0;
}

int ostream_out_stream::write(const void* data, uint32_t size, uint32_t* processed) {
  out_.write(static_cast<const char*>(data), size);
  written_ += size;
  *processed = size;
  return 0;
}

int window_out_stream::write(const void* data, uint32_t size, uint32_t* processed) {
  uint64_t start = std::max(written_, skip_), end = std::min(written_ + size, skip_ + size_);
  if (start < end) std::memcpy(data_ + (start - skip_), static_cast<const uint8_t*>(data) + (start - written_), end - start);
  written_ += size;
  *processed = size;
  return 0;
}

int lzma_set_properties(lzma_properties& props, in_stream& in) {
  uint8_t p, d[4];
  uint32_t got;
  if (in.read(&p, 1, &got) || got != 1) return -1;
  if (in.read(d, 4, &got) || got != 4) return -1;
  if (p >= 9 * 5 * 5) return -1;
  props.lc = p % 9;
  props.lp = p / 9 % 5;
  props.pb = p / 45;
  // Unlike the usual LZMA header, the dictionary size is stored big-endian here.
  props.dict_size = uint32_t(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3];
  return props.dict_size > (1u << 28) ? -1 : 0;
}

bool lzma_decode(in_stream& in, uint64_t compressed_size, out_stream& out, uint64_t expected) {
  try {
    lzma_properties props;
    if (compressed_size < 5 || lzma_set_properties(props, in)) return false;
    lzma_options_lzma options{};
    // The window is the dictionary but at least 2 MB. A window at least as long as the output
    // decodes the same bytes and fails the same way, so it is not made longer than that.
    options.dict_size = std::min<uint64_t>(std::max(props.dict_size, 2u << 20), std::max<uint64_t>(expected, LZMA_DICT_SIZE_MIN));
    options.lc = props.lc;
    options.lp = props.lp;
    options.pb = props.pb;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&s, filters) != LZMA_OK) return false;  // also lc + lp above 4

    static uint8_t in_buf[65536], out_buf[65536];
    uint64_t input_left = compressed_size - 5, produced = 0;
    bool ok = true;
    while (ok && produced < expected) {
      if (!s.avail_in && input_left) {
        uint32_t got = 0;
        in.read(in_buf, uint32_t(std::min<uint64_t>(input_left, sizeof in_buf)), &got);
        input_left = got ? input_left - got : 0;
        s.next_in = in_buf;
        s.avail_in = got;
      }
      s.next_out = out_buf;
      s.avail_out = size_t(std::min<uint64_t>(expected - produced, sizeof out_buf));
      size_t had_in = s.avail_in;
      lzma_ret r = lzma_code(&s, LZMA_RUN);
      uint32_t made = uint32_t(s.next_out - out_buf), taken = 0;
      if (made) out.write(out_buf, made, &taken);
      produced += made;
      // An error, an end marker before the expected length, or no progress left to make.
      if ((r != LZMA_OK && r != LZMA_STREAM_END) || taken != made || (r == LZMA_STREAM_END && produced < expected) ||
          (!made && had_in == s.avail_in && !input_left))
        ok = false;
    }
    lzma_end(&s);
    return ok && produced == expected && !out.overflowed();
  } catch (...) {
    return false;
  }
}

bool lzma_decode_buffer(const uint8_t* data, uint32_t size, uint8_t* output, uint32_t expected) {
  array_in_stream in(data, size);
  array_out_stream out(output, expected);
  return lzma_decode(in, size, out, expected);
}

uint32_t crc32_block(const uint8_t* data, size_t length, uint32_t reg) {
  // zlib's crc32 takes and returns the complemented register.
  return uint32_t(crc32_z(~reg & 0xFFFFFFFFu, data, length));
}

std::time_t dos_datetime_to_time(uint16_t date, uint16_t time) {
  std::tm t{};
  t.tm_mday = date & 31;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_year = (date >> 9) + 80;
  t.tm_sec = (time & 31) * 2;
  t.tm_min = (time >> 5) & 63;
  t.tm_hour = time >> 11;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace JMA
