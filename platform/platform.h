// The Linux layer in place of the DOS services the program was written against: library
// start-up, CPU identification, memory locking, path splitting, windowed screen modes and the
// console's "press any key".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Brings the game library up with its system autodetection. Returns 0 on success; otherwise a
// one-line reason (the library's own text when it gives one) is in plat_start_error().
int plat_start_library();
// The library without any display, keyboard or sound drivers: enough for its configuration
// reader. For tools and tests that have no screen.
int plat_start_library_headless();
const char* plat_start_error();

// What the library's CPU identification found. Family 0 means the host could not say; that is
// accepted as a capable processor.
struct plat_cpu_info {
  int family;
  int model;
  char vendor[32];
  bool has_fpu;
  bool has_mmx;
};
extern plat_cpu_info plat_cpu;
// Fills plat_cpu from the library (after start-up).
void plat_identify_cpu();
// The program's minimum: a 586-class processor or one the host could not identify.
bool plat_cpu_acceptable(const plat_cpu_info& cpu);

// Code and data touched by timer and keyboard callbacks would be locked against paging under a
// DOS extender; here memory is never paged out under a callback, so these do nothing.
inline int plat_lock_code(const void*, size_t) { return 0; }
inline int plat_lock_data(const void*, size_t) { return 0; }

// Splits a path into drive (always empty here), directory (with its trailing '/'), name and
// extension (with its '.'), each cut to the size given below and always terminated. A null
// destination is skipped. Returns which parts were present (FNS_* bits).
constexpr size_t fn_max_drive = 3;
constexpr size_t fn_max_dir = 260;
constexpr size_t fn_max_file = 260;
constexpr size_t fn_max_ext = 260;
constexpr size_t fn_max_path = 260;
enum : int { FNS_EXTENSION = 1, FNS_FILENAME = 2, FNS_DIRECTORY = 4, FNS_DRIVE = 8, FNS_WILDCARDS = 16 };
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);
// Joins the parts into path (fn_max_path characters, cut and terminated); null parts are empty.
void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext);

// A 16-bit window of the given size in place of a full-screen VESA mode. Returns 0 on success.
int plat_set_window_mode(int width, int height);
// Back to the console (closes the window).
void plat_set_text_mode();

// The system's reason for a failed file operation, as words that follow a colon: "permission
// denied", "the name is too long", or the system's own text.
std::string plat_error_words(int error);

// Waits for one key on the terminal, without echo or line editing. Returns at once when
// standard input is not a terminal (a script or a test is driving the program).
void plat_wait_console_key();
