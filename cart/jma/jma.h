// Reader of JMA archives: members concatenated and LZMA-compressed, whole or in CRC-guarded
// chunks, followed by a member table. Every failure is thrown as a jma_errors code.
#pragma once
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

namespace JMA {

enum jma_errors {
  jma_no_create,
  jma_no_mem_alloc,
  jma_no_open,
  jma_bad_file,
  jma_unsupported_version,
  jma_compress_failed,
  jma_decompress_failed,
  jma_file_not_found,
};

struct jma_file_entry {
  std::string name;
  std::string comment;
  uint32_t size;
  uint32_t crc32;
  uint16_t date;
  uint16_t time;
  uint8_t* position;  // start in the buffer of the last full unpack
};

struct jma_file_summary {
  std::string name;
  std::string comment;
  uint32_t size;
  uint32_t crc32;
  std::time_t time;
};

// Byte sources and sinks between the decoder and memory or the standard streams.
class in_stream {
 public:
  virtual int read(void* data, uint32_t size, uint32_t* processed) = 0;

 protected:
  ~in_stream() = default;
};

class out_stream {
 public:
  virtual bool overflowed() = 0;
  virtual uint32_t written() = 0;
  virtual int write(const void* data, uint32_t size, uint32_t* processed) = 0;

 protected:
  ~out_stream() = default;
};

class array_in_stream final : public in_stream {
 public:
  array_in_stream(const uint8_t* data, uint32_t size) : data_(data), remaining_(size) {}
  int read(void* data, uint32_t size, uint32_t* processed) override;

 private:
  const uint8_t* data_;
  uint32_t remaining_;
};

class array_out_stream final : public out_stream {
 public:
  array_out_stream(uint8_t* data, uint32_t size) : data_(data), remaining_(size) {}
  bool overflowed() override { return overflow_; }
  uint32_t written() override { return written_; }
  int write(const void* data, uint32_t size, uint32_t* processed) override;

 private:
  uint8_t* data_;
  uint32_t remaining_;
  bool overflow_ = false;
  uint32_t written_ = 0;
};

class istream_in_stream final : public in_stream {
 public:
  explicit istream_in_stream(std::istream& in) : in_(in) {}
  int read(void* data, uint32_t size, uint32_t* processed) override;

 private:
  std::istream& in_;
};

class ostream_out_stream final : public out_stream {
 public:
  explicit ostream_out_stream(std::ostream& out) : out_(out) {}
  bool overflowed() override { return false; }
  uint32_t written() override { return written_; }
  int write(const void* data, uint32_t size, uint32_t* processed) override;

 private:
  std::ostream& out_;
  uint32_t written_ = 0;
};

// Keeps only the bytes [skip, skip + size) of what it is given, counting all of them; used to
// take one member out of a chunk or a single stream without holding the rest.
class window_out_stream final : public out_stream {
 public:
  window_out_stream(uint8_t* data, uint64_t skip, uint64_t size) : data_(data), skip_(skip), size_(size) {}
  bool overflowed() override { return false; }
  uint32_t written() override { return uint32_t(written_); }
  uint64_t written_total() const { return written_; }
  int write(const void* data, uint32_t size, uint32_t* processed) override;

 private:
  uint8_t* data_;
  uint64_t skip_, size_, written_ = 0;
};

struct lzma_properties {
  uint32_t lc, lp, pb, dict_size;
};

// Decodes an LZMA stream of compressed_size bytes (5 property bytes first) into exactly
// expected bytes; true only when exactly that many arrived.
bool lzma_decode(in_stream& in, uint64_t compressed_size, out_stream& out, uint64_t expected);
bool lzma_decode_buffer(const uint8_t* data, uint32_t size, uint8_t* output, uint32_t expected);
int lzma_set_properties(lzma_properties& props, in_stream& in);
uint32_t crc32_block(const uint8_t* data, size_t length, uint32_t reg);
std::time_t dos_datetime_to_time(uint16_t date, uint16_t time);

class jma_archive {
 public:
  explicit jma_archive(const std::string& path);
  std::vector<jma_file_summary> list_files() const;
  // Decodes one member into buffer, which holds buffer_size bytes.
  void extract_file(const std::string& name, uint8_t* buffer, uint64_t buffer_size);
  // Decodes the whole content into buffer and returns where each member starts.
  std::vector<uint8_t*> unpack_all(uint8_t* buffer, uint64_t buffer_size);

 private:
  void read_file_table();
  void seek_chunk(uint64_t n);
  uint32_t read_u32();
  // Length of the next chunk or block, checked against the bytes left before the table.
  uint32_t read_block_length();
  std::vector<uint8_t> read_chunk();
  uint64_t content_total() const;
  void check_open();

  std::ifstream file_;
  std::vector<jma_file_entry> entries_;
  uint32_t chunk_size_ = 0;
  uint64_t table_start_ = 0;
};

}  // namespace JMA
