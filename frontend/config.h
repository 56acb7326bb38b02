// The settings, one global per key of zofnel.cfg, with their reader and writer.
#pragma once
#include <cstdint>

// [base]
extern float cfg_version;
// [paths]
extern char saveextension[256];
extern char savedirectory[260];
extern char romdirectory[260];
// [display]
extern uint8_t screenmode;
extern uint32_t process;
extern int8_t stretch_x, stretch_y;
extern int maxframeskip;
extern int minframeskip;
// [hardware]
extern int emulatespc;
extern int outputsound;
// [audio] (sound_hq lives in the library's own mixing-quality variable)
extern uint32_t sound_bits;
extern uint8_t enable_echo, enable_gauss;
// [extras]
extern uint8_t use_mmx, use_fpu_copies, preload_cache, preload_cache_2;
// [input]
extern uint8_t controller_1_type, controller_2_type;
extern int32_t snes_pad_1_keys[12];
extern int32_t snes_pad_2_keys[12];

// The screen mode and the sound output the user chose. A mode that falls back or a sound start
// that fails changes only what is in force (screenmode, outputsound); the file keeps the choice.
extern uint8_t cfg_screenmode_choice;
extern int cfg_outputsound_choice;
// Set the value in force and the choice together (file, command line, menus).
void cfg_set_screenmode(uint8_t mode);
void cfg_set_outputsound(int mode);
// The mode setter put `mode` in force. A choice that names no mode (an old file's 255, or -m9)
// never was one: the mode set in its place becomes the choice.
void cfg_screenmode_in_force(uint8_t mode);

// What a folder or extension setting may hold, from the file and from the command line alike: a
// folder at most 259 characters, an extension at most 254; no control character (it would add
// lines to this file); in an extension no folder separator and no ".." (save files would land
// outside their folder).
enum class cfg_value_kind { folder, extension };
enum class cfg_value_fault { none, too_long, control_character, separator };
cfg_value_fault cfg_check_value(const char* value, cfg_value_kind kind);

// All bits set once an upgrade of an old file ran or a switch changed a setting worth saving.
extern uint32_t cfg_changed;
// The executable's directory and the files beside it; the working directory at start-up.
extern char cfg_exe_dir[260];
extern char cfg_file_path[260];
extern char cfg_data_file_path[260];
extern char cfg_startup_cwd[260];

// Reads the version and every key from the selected configuration file; upgrades old files.
int cfg_load();
void cfg_read_keys();
// Writes the whole file to cfg_file_path through a temporary file and a rename, so a failed
// write never leaves a damaged file. Returns true when the new file is in place; otherwise
// cfg_save_error holds the errno of the step that failed.
bool cfg_save();
extern int cfg_save_error;
// The line that says the file was not written: its path and the reason.
void cfg_report_unwritten();
