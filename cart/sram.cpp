#include "cart/sram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cart/cart.h"
#include "cart/path.h"
#include "frontend/config.h"
#include "platform/platform.h"

uint8_t* sram_image;
uint32_t sram_size;
uint32_t sram_mask;
bool sram_file_protected;

int sram_build_path(std::string& out, const std::string& rom, const std::string& extension) {
  out.clear();
  rom_path_parts p = rom_path_split(rom);
  if (p.name.empty()) return 1;
  std::string dir = savedirectory;
  if (dir.empty()) dir = p.drive + p.dir;
  if (!dir.empty() && !rom_path_ends_in_separator(dir)) dir += '/';
  std::string path = dir + p.name;
  if (!extension.empty()) path += (extension[0] == '.' ? "" : ".") + extension;
  if (path.size() > rom_path_limit) return 1;
  out = path;
  return 0;
}

static void sram_report_not_saved(const std::string& path, const std::string& why) {
  std::printf("Battery RAM not saved to %s: %s\n", path.c_str(), why.c_str());
}

static const char* const sram_kept_text = "the existing file could not be read and is kept";

// Why a file operation on the save file failed, in words that follow its name.
static std::string sram_failure_words(int error, const std::string& path) {
  if (error != ENOENT) return plat_error_words(error);
  std::string folder = rom_path_split(path).dir;
  if (folder.size() > 1) folder.pop_back();
  return "the folder " + (folder.empty() ? std::string(".") : folder) + " does not exist";
}

// Reads the bytes of an existing save file past sram_size, which a save keeps. Returns why the
// save must not go ahead, or "" (no file is no reason).
static std::string sram_old_tail(const std::string& path, std::vector<uint8_t>& tail) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : sram_failure_words(errno, path);
  // A FIFO would block the open; no other kind of file is ours to replace.
  if (!S_ISREG(st.st_mode)) return sram_kept_text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return sram_kept_text;
  bool ok = false;
  if (fseeko(f, 0, SEEK_END) == 0) {
    off_t length = ftello(f);
    if (length <= off_t(sram_size)) {
      ok = length >= 0;
    } else if (fseeko(f, off_t(sram_size), SEEK_SET) == 0) {
      tail.resize(size_t(length - off_t(sram_size)));
      ok = std::fread(tail.data(), 1, tail.size(), f) == tail.size();
    }
  }
  std::fclose(f);
  return ok ? "" : sram_kept_text;
}

// Writes through a temporary file in the same folder and renames it over the old file, so a
// failure at any step leaves the old file as it was. 0, or the errno of the step that failed.
static int sram_write_file(const std::string& path, const std::vector<uint8_t>& tail) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  struct stat old;
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    int error = errno;
    close(fd);
    unlink(temp.c_str());
    return error;
  }
  errno = 0;
  bool ok = std::fwrite(sram_image, 1, sram_size, f) == sram_size;
  if (ok && !tail.empty()) ok = std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (ok) return 0;
  int error = errno ? errno : EIO;
  unlink(temp.c_str());
  return error;
}

int sram_save(std::string& out) {
  if (!cart_loaded || !sram_size) return 0;
  if (sram_build_path(out, rom_path, saveextension)) {
    std::printf("Battery RAM not saved: the save file's path would be longer than %zu characters.\n", rom_path_limit);
    return 0;
  }
  if (out == rom_path || rom_same_file(out.c_str(), rom_path.c_str())) {
    sram_report_not_saved(out, "that is the ROM image itself");
    return 0;
  }
  if (sram_file_protected) {
    sram_report_not_saved(out, sram_kept_text);
    return 0;
  }
  std::vector<uint8_t> tail;
  std::string refused = sram_old_tail(out, tail);
  if (!refused.empty()) {
    sram_report_not_saved(out, refused);
    return 0;
  }
  if (int error = sram_write_file(out, tail)) {
    sram_report_not_saved(out, sram_failure_words(error, out));
    return 0;
  }
  return -1;
}

int sram_load(std::string& out) {
  if (!cart_loaded || !sram_size) return 0;
  if (sram_build_path(out, rom_path, saveextension)) return 0;
  if (!rom_path_exists(out.c_str())) return 0;
  // Only a regular file is opened: a FIFO would block the open.
  FILE* f = rom_is_regular_file(out.c_str()) ? std::fopen(out.c_str(), "rb") : nullptr;
  bool ok = f != nullptr;
  if (ok) {
    std::fread(sram_image, 1, sram_size, f);
    ok = !std::ferror(f);
  }
  if (f) std::fclose(f);
  if (!ok) {
    sram_file_protected = true;
    std::printf("Battery RAM file %s could not be read; it will not be overwritten.\n", out.c_str());
    return 0;
  }
  // The 2 KB and 4 KB write handlers keep mirrors up to 8 KB.
  if (sram_size == 2048) std::memcpy(sram_image + 2048, sram_image, 2048);
  if (sram_size == 2048 || sram_size == 4096) std::memcpy(sram_image + 4096, sram_image, 4096);
  return -1;
}
