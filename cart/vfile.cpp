/*
 * Gives plain files, gzip files and the first member of a ZIP archive one set of open, read, seek,
 * tell and close calls over an untyped handle. vfile_open picks the kind from the mode letters or,
 * for reading modes, from the file's first bytes. It then enters the library handle into vfile_map
 * with a pointer into vfile_kinds. Every later call looks that kind up and dispatches to stdio,
 * zlib or minizip. Failures of vfile_open and vfile_check_file are kept in vfile_failure for
 * vfile_failure_text, and a handle must be closed through vfile_close, which drops it from the
 * map.
 */
#include "cart/vfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Created on first use by vfile_ensure_map, and replaced whenever an insert has to grow it.
vfile_handle_map* vfile_map;
vfile_failure_rec vfile_failure;

// gzseek and gztell carry positions as z_off_t, so 64 bits let gzip streams be read and sought
// past 2 GiB.
static_assert(sizeof(z_off_t) == 8, "gzip positions must be 64-bit");

// Indexed [kind][sniffed]; the map stores pointers to these static entries, so its values never
// need freeing.
static const vfile_kind vfile_kinds[3][2] = {
    {{vfile_plain, 0}, {vfile_plain, 1}}, {{vfile_gzip, 0}, {vfile_gzip, 1}}, {{vfile_zip, 0}, {vfile_zip, 1}}};

static int vfile_keys_differ(const void* a, const void* b) { return a != b; }

// An allocation failure ends the program with status 1 instead of returning.
[[noreturn]] static void vfile_out_of_memory(size_t bytes) {
  std::fprintf(stderr, "ERROR: Not enough memory for buffer (%d bytes)\n", int(bytes));
  std::exit(1);
}

// Header and slots share one zeroed allocation, so every slot starts with a null key, which means
// free; pairs points just past the header.
vfile_handle_map* vfile_map_create(int32_t capacity) {
  size_t bytes = sizeof(vfile_handle_map) + size_t(capacity) * sizeof(vfile_map_slot);
  auto map = static_cast<vfile_handle_map*>(std::calloc(1, bytes));
  if (!map) vfile_out_of_memory(bytes);
  map->pairs = reinterpret_cast<vfile_map_slot*>(map + 1);
  map->capacity = capacity;
  map->compare = vfile_keys_differ;
  return map;
}

// Takes the first slot that is free or already holds the key, so entering a handle again
// overwrites its kind. When no slot fits, the map is copied into one 20 slots larger, the new pair
// goes into the first added slot and the old block is freed; callers must keep the returned
// pointer.
vfile_handle_map* vfile_map_insert(vfile_handle_map* map, const void* key, const vfile_kind* value) {
  for (int32_t i = 0; i < map->capacity; i++) {
    vfile_map_slot& s = map->pairs[i];
    if (!s.key || !map->compare(s.key, key)) {
      s = {key, value};
      return map;
    }
  }
  vfile_handle_map* grown = vfile_map_create(map->capacity + 20);
  std::copy_n(map->pairs, map->capacity, grown->pairs);
  grown->compare = map->compare;
  grown->pairs[map->capacity] = {key, value};
  std::free(map);
  return grown;
}

// A linear scan that skips free slots; null when the key is absent.
const vfile_kind* vfile_map_find(const vfile_handle_map* map, const void* key) {
  for (int32_t i = 0; i < map->capacity; i++)
    if (map->pairs[i].key && !map->compare(map->pairs[i].key, key)) return map->pairs[i].value;
  return nullptr;
}

// Only the first slot holding the key is freed, by nulling its key.
void vfile_map_remove(vfile_handle_map* map, const void* key) {
  for (int32_t i = 0; i < map->capacity; i++)
    if (map->pairs[i].key && !map->compare(map->pairs[i].key, key)) {
      map->pairs[i].key = nullptr;
      return;
    }
}

void vfile_map_dump(const vfile_handle_map* map) {
  for (int32_t i = 0; i < map->capacity; i++)
    std::printf("%p -> %p\n", map->pairs[i].key, static_cast<const void*>(map->pairs[i].value));
}

// The standard streams are entered as plain files, so vfile calls also work on them.
static void vfile_ensure_map() {
  if (vfile_map) return;
  vfile_map = vfile_map_create(20);
  for (FILE* f : {stdin, stdout, stderr}) vfile_map = vfile_map_insert(vfile_map, f, &vfile_kinds[vfile_plain][0]);
}

// An unknown handle ends the program after the map is dumped, so the result is never null.
const vfile_kind* vfile_kind_of(vfile_handle handle) {
  vfile_ensure_map();
  const vfile_kind* k = vfile_map_find(vfile_map, handle);
  if (!k) {
    std::fprintf(stderr, "\nINTERNAL ERROR: File pointer was not present in map (%p)\n", handle);
    vfile_map_dump(vfile_map);
    std::exit(1);
  }
  return k;
}

static void vfile_fail(int32_t cause, int error = 0) { vfile_failure = {cause, error}; }

// Enters an open handle into the map; a null handle stays null.
static vfile_handle vfile_register(vfile_handle h, int kind, int sniffed) {
  // A null handle keeps the failure recorded by the open.
  if (!h) return nullptr;
  vfile_fail(vfile_ok);
  // The insert may reallocate, so the global takes its result.
  vfile_map = vfile_map_insert(vfile_map, h, &vfile_kinds[kind][sniffed]);
  return h;
}

// Each cause with fixed text returns it; vfile_system_error falls out of the switch and is worded
// from the stored errno.
std::string vfile_failure_text() {
  switch (vfile_failure.cause) {
    case vfile_ok: return "";
    case vfile_no_file: return "The file does not exist.";
    case vfile_folder: return "That is a folder, not a file.";
    case vfile_not_regular: return "That is not a regular file.";
    case vfile_zip_corrupt: return "The ZIP archive is corrupt or truncated.";
    case vfile_zip_unsupported: return "The ZIP archive's first file is encrypted or packed in a way that cannot be read.";
  }
  return "The file cannot be opened: " + plat_error_words(vfile_failure.error) + ".";
}

bool vfile_check_file(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0) {
    // ENOTDIR means a part of the path is not a folder, which is reported as a missing file.
    if (errno == ENOENT || errno == ENOTDIR)
      vfile_fail(vfile_no_file);
    else
      vfile_fail(vfile_system_error, errno);
    return false;
  }
  // A FIFO or a device could block the open or mislead the sniffing; only files are read.
  if (S_ISDIR(st.st_mode)) {
    vfile_fail(vfile_folder);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    vfile_fail(vfile_not_regular);
    return false;
  }
  // Opening and closing at once tests read access without keeping a descriptor.
  int fd = open(name, O_RDONLY);
  if (fd < 0) {
    vfile_fail(vfile_system_error, errno);
    return false;
  }
  close(fd);
  vfile_fail(vfile_ok);
  return true;
}

// Only stored or deflated, unencrypted members are read; anything else would decode to garbage.
static bool vfile_zip_member_readable(unzFile zip) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // Method 0 is stored, Z_DEFLATED is deflate; bit 0 of the flag field marks encryption.
  return (info.compression_method == 0 || info.compression_method == Z_DEFLATED) && !(info.flag & 1);
}

// Opens the first member for reading: vfile_ok, or why it cannot be.
static int32_t vfile_zip_open_first(unzFile zip) {
  if (unzGoToFirstFile(zip) != UNZ_OK) return vfile_zip_corrupt;
  if (!vfile_zip_member_readable(zip)) return vfile_zip_unsupported;
  return unzOpenCurrentFile(zip) == UNZ_OK ? vfile_ok : vfile_zip_corrupt;
}

static vfile_handle vfile_open_zip(const char* name) {
  unzFile zip = unzOpen64(name);
  if (!zip) {
    vfile_fail(vfile_zip_corrupt);
    return nullptr;
  }
  // The archive is closed on any non-zero cause, so a failed open holds nothing.
  if (int32_t cause = vfile_zip_open_first(zip)) {
    vfile_fail(cause);
    unzClose(zip);
    return nullptr;
  }
  return zip;
}

vfile_handle vfile_open(const char* name, const char* mode) {
  vfile_ensure_map();
  // EINVAL remains the failure when the mode is empty or names no kind.
  vfile_fail(vfile_system_error, EINVAL);
  if (!*mode) return nullptr;
  int kind = -1;
  bool sniff = false;
  // The last deciding letter wins: 'a' or 'w' give plain, a digit 1-9, 'f' or 'h' give gzip, and
  // '+' gives plain only if nothing chose yet; 'r' asks for sniffing. Example: "wb9" ends as gzip,
  // because '9' comes after 'w'.
  for (const char* m = mode; *m; m++) {
    char c = *m;
    if (c == 'a' || c == 'w')
      kind = vfile_plain;
    else if ((c >= '1' && c <= '9') || c == 'f' || c == 'h')
      kind = vfile_gzip;
    else if (c == '+' && kind < 0)
      kind = vfile_plain;
    else if (c == 'r')
      sniff = true;
  }
  int sniffed = 0;
  // Sniffing overrides the kind from the letters. If this first fopen fails, errno is recorded and
  // the kind from the letters stays; "rb" then has none and returns null.
  if (sniff) {
    if (!vfile_check_file(name)) return nullptr;
    if (FILE* f = std::fopen(name, mode)) {
      uint8_t magic[4] = {};
      size_t got = std::fread(magic, 1, 4, f);
      std::fclose(f);
      sniffed = 1;
      // The first three bytes choose gzip, the four-byte signature ZIP, and anything else,
      // including a file shorter than four bytes, plain.
      if (got == 4 && magic[0] == 0x1F && magic[1] == 0x8B && magic[2] == 0x08)
        kind = vfile_gzip;
      else if (got == 4 && std::memcmp(magic, "PK\3\4", 4) == 0)
        kind = vfile_zip;
      else
        kind = vfile_plain;
    } else {
      vfile_fail(vfile_system_error, errno);
    }
  }
  vfile_handle h = nullptr;
  // Cleared so that a library failing without setting errno is reported as ENOMEM.
  errno = 0;
  switch (kind) {
    case vfile_plain: h = std::fopen(name, mode); break;
    case vfile_gzip: h = gzopen(name, mode); break;
    case vfile_zip: return vfile_register(vfile_open_zip(name), kind, sniffed);
    default: return nullptr;
  }
  if (!h) vfile_fail(vfile_system_error, errno ? errno : ENOMEM);
  return vfile_register(h, kind, sniffed);
}

// Decompressors take their lengths as unsigned int; larger requests go in chunks.
template <typename Read>
static int64_t vfile_read_chunked(uint8_t* dst, uint64_t bytes, Read read) {
  uint64_t done = 0;
  while (done < bytes) {
    unsigned step = unsigned(std::min<uint64_t>(bytes - done, 1u << 20));
    int got = read(dst + done, step);
    if (got < 0) return -1;
    if (got == 0) break;
    done += unsigned(got);
  }
  return int64_t(done);
}

int64_t vfile_read(void* buffer, size_t size, size_t count, vfile_handle handle) {
  // Looked up before the zero-size check, so an unknown handle is fatal even for an empty read.
  const vfile_kind* k = vfile_kind_of(handle);
  if (!size || !count) return 0;
  auto dst = static_cast<uint8_t*>(buffer);
  uint64_t bytes = uint64_t(size) * count;
  int64_t got;
  switch (k->kind) {
    case vfile_plain: {
      auto f = static_cast<FILE*>(handle);
      size_t items = std::fread(buffer, size, count, f);
      // As with fread, a short count alone is not an error; -1 comes only when nothing was read
      // and the stream's error flag is set.
      return !items && std::ferror(f) ? -1 : int64_t(items);
    }
    case vfile_gzip:
      got = vfile_read_chunked(dst, bytes, [&](uint8_t* p, unsigned n) { return gzread(gzFile(handle), p, n); });
      break;
    default:
      got = vfile_read_chunked(dst, bytes, [&](uint8_t* p, unsigned n) { return unzReadCurrentFile(handle, p, n); });
      break;
  }
  // Whole items only: size 3 and count 5 with 14 bytes delivered gives 4.
  return got < 0 ? -1 : got / int64_t(size);
}

// The end of a gzip stream is found by reading it; a truncated or corrupt stream fails.
static int64_t vfile_gzip_length(gzFile gz) {
  static uint8_t scratch[65536];
  int got;
  while ((got = gzread(gz, scratch, sizeof scratch)) > 0) {
  }
  int err = Z_OK;
  gzerror(gz, &err);
  if (got < 0 || err != Z_OK) return -1;
  return gztell(gz);
}

static int vfile_seek_gzip(gzFile gz, const vfile_kind* k, int64_t offset, int whence) {
  // SEEK_END becomes an absolute seek: length 100 with offset -16 seeks to 84.
  if (whence == SEEK_END) {
    int64_t length = vfile_gzip_length(gz);
    if (length < 0) return -1;
    offset += length;
    whence = SEEK_SET;
  }
  if (!k->sniffed) gzrewind(gz);
  return gzseek(gz, offset, whence) == -1 ? -1 : 0;
}

static int vfile_seek_zip(unzFile zip, int64_t offset, int whence) {
  int64_t target = offset;
  if (whence == SEEK_CUR) {
    target += unztell64(zip);
  } else if (whence == SEEK_END) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return -1;
    target += int64_t(info.uncompressed_size);
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (target < 0) return -1;
  int64_t current = int64_t(unztell64(zip));
  if (target == current) return 0;
  // Minizip reads forward only, so going back closes the member, reopens the first one and reads
  // from 0: moving from 100 back to 40 reads 40 bytes again.
  if (target < current) {
    // A CRC error noticed on closing a fully read member fails the seek.
    if (unzCloseCurrentFile(zip) != UNZ_OK || vfile_zip_open_first(zip) != vfile_ok) return -1;
    current = 0;
  }
  static uint8_t scratch[32768];
  while (target > current) {
    // Reaching the end before the target fails, so a seek past the end fails.
    if (unzeof(zip)) return -1;
    int got = unzReadCurrentFile(zip, scratch, unsigned(std::min<int64_t>(target - current, sizeof scratch)));
    if (got <= 0) return -1;  // no progress before the declared size: the member ends here
    current += got;
  }
  return 0;
}

int vfile_seek(vfile_handle handle, int64_t offset, int whence) {
  const vfile_kind* k = vfile_kind_of(handle);
  switch (k->kind) {
    case vfile_plain: return fseeko(static_cast<FILE*>(handle), offset, whence);
    case vfile_gzip: return vfile_seek_gzip(gzFile(handle), k, offset, whence);
    default: return vfile_seek_zip(handle, offset, whence);
  }
}

int64_t vfile_tell(vfile_handle handle) {
  switch (vfile_kind_of(handle)->kind) {
    case vfile_plain: return ftello(static_cast<FILE*>(handle));
    case vfile_gzip: return gztell(gzFile(handle));
    case vfile_zip: return int64_t(unztell64(handle));
  }
  return -1;
}

int vfile_close(vfile_handle handle) {
  int kind = vfile_kind_of(handle)->kind;
  // The handle leaves the map before the close, so it is gone even when the close fails.
  vfile_map_remove(vfile_map, handle);
  switch (kind) {
    case vfile_plain: return std::fclose(static_cast<FILE*>(handle));
    case vfile_gzip: return gzclose(gzFile(handle));
    case vfile_zip: {
      // Both are closed; the member's error is reported ahead of the archive's.
      int member = unzCloseCurrentFile(handle);
      int archive = unzClose(handle);
      return member != UNZ_OK ? member : archive;
    }
  }
  return -1;
}
