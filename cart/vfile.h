// One handle type over plain files, gzip files and the first member of a ZIP archive, with the
// conventions of the standard buffered streams. The handle is the library object itself; a map
// remembers which kind each open handle is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

using vfile_handle = void*;

enum : int32_t { vfile_plain = 0, vfile_gzip = 1, vfile_zip = 2 };

struct vfile_kind {
  int32_t kind;
  int32_t sniffed;  // 1 when decided from the file's first bytes, 0 from the mode letters
};

struct vfile_map_slot {
  const void* key;  // null: free
  const vfile_kind* value;
};

struct vfile_handle_map {
  vfile_map_slot* pairs;  // follows this header in the same allocation
  int32_t capacity;
  int (*compare)(const void* a, const void* b);  // non-zero when the keys differ
};

extern vfile_handle_map* vfile_map;

// Why the last vfile_open or vfile_check_file failed.
enum : int32_t {
  vfile_ok = 0,
  vfile_no_file,          // nothing of that name (or a folder on the way is missing)
  vfile_folder,
  vfile_not_regular,      // a FIFO, device or socket
  vfile_system_error,     // the system refused: `error` holds its errno
  vfile_zip_corrupt,      // no readable directory, member or member header: corrupt or truncated
  vfile_zip_unsupported,  // the first member is encrypted or packed by another method
};
struct vfile_failure_rec {
  int32_t cause;
  int32_t error;
};
extern vfile_failure_rec vfile_failure;
// vfile_failure in the user's words, one sentence.
std::string vfile_failure_text();

// True when the name is a regular file that opens for reading; otherwise vfile_failure says why.
bool vfile_check_file(const char* name);
// Null on failure, with vfile_failure set. Reading modes open regular files only.
vfile_handle vfile_open(const char* name, const char* mode);
// Items read; -1 when the decompressor reports an error.
int64_t vfile_read(void* buffer, size_t size, size_t count, vfile_handle handle);
// whence 0 start, 1 current, 2 end; 0 success, -1 failure.
int vfile_seek(vfile_handle handle, int64_t offset, int whence);
int64_t vfile_tell(vfile_handle handle);
// The underlying close's result; a ZIP member whose CRC does not match gives a negative result.
int vfile_close(vfile_handle handle);
const vfile_kind* vfile_kind_of(vfile_handle handle);

vfile_handle_map* vfile_map_create(int32_t capacity);
vfile_handle_map* vfile_map_insert(vfile_handle_map* map, const void* key, const vfile_kind* value);
const vfile_kind* vfile_map_find(const vfile_handle_map* map, const void* key);
void vfile_map_remove(vfile_handle_map* map, const void* key);
void vfile_map_dump(const vfile_handle_map* map);
