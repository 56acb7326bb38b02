// The menu GUI: its layer and window set, the directory listing, the menus and dialogs, and the
// status screens.
#pragma once
#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/gui/toolkit.h"

// ---- the layer and its composition ----

extern RGB gui_palette[16];  // the GUI's colours, palette entries 240-255
extern BITMAP* gui_background;  // the menu background (made by the screen-mode setter), or null
extern PALETTE gui_background_palette;
extern BITMAP* gui_joypad_picture;  // the controller picture of the key definition, or null

// Makes the layer and the listing's array; a message text on failure, null otherwise.
const char* gui_create_buffer();
// The buffer, then the controller picture from the data file; a message text on failure.
const char* gui_init();
// Copies the composition buffer to the screen.
void gui_present();
// Lays the layer over the background in the composition buffer and shows it.
void gui_compose();
// The background's palette (when there is one) and the GUI's sixteen colours.
void gui_set_palettes();

// ---- the window set, alive while the main menu is shown ----

extern GuiWindow* gui_root;
extern GuiFramedWindow *gui_win_menu, *gui_win_files, *gui_win_modes, *gui_win_configure, *gui_win_controllers,
    *gui_win_sound, *gui_win_keys, *gui_win_rom_info, *gui_win_hw_status, *gui_win_dma_status, *gui_win_voices,
    *gui_win_bg_windows, *gui_win_message;
// The message window's size in text cells.
constexpr int gui_message_cells = 48, gui_message_rows = 5;
// 1 when a window cannot be made, else 0.
int gui_build_windows();
void gui_destroy_windows();

// ---- the directory listing ----

struct GuiDirEntry {
  int32_t size;
  char name[260];
  uint8_t directory;  // 0x10 for a directory, 0 for a file
};
extern GuiDirEntry* gui_dir_entries;
extern int32_t gui_dir_capacity;
// The errno of the last listing's folder read, 0 when it could be read.
extern int gui_dir_read_error;
// Lists the working directory: "..", the files, then the directories, each group sorted by name
// regardless of case. Returns the number of entries; `first_directory` becomes the index of the
// first directory (the count of files plus one).
int gui_read_directory(const char* pattern, GuiDirEntry*& entries, int32_t& first_directory);

// ---- menus and dialogs ----

// 0 resume, 1 exit, 2 screen set-up failure, 3 window allocation failure.
int gui_main_menu();
extern int32_t gui_main_menu_item;
// The chosen file's full path, or null (ESC).
const char* gui_file_selector();
int gui_configure_menu();
int gui_screen_mode_menu();
int gui_sound_menu();
int gui_controllers_menu();
void gui_define_keys(int32_t codes[12]);
// -1 after storing a new control code in codes[index], 0 when ESC was pressed.
int gui_capture_control(const char* prompt, int32_t codes[12], int index);
void gui_key_capture_callback(int scancode);

// The scancode of the next key read (waits, resting between looks).
int gui_read_key();

// ---- messages ----

// Paragraphs wrapped at word boundaries to the message window's width (a longer word is cut into
// pieces); no more lines than the window holds.
std::vector<std::string> gui_message_lines(const std::vector<std::string>& paragraphs);
// What is shown when Load ROM failed on `path`: the failure with the file's name, then its reason.
std::vector<std::string> gui_load_failure_lines(const std::string& path);
// Why the file selector cannot open a folder (`listing`: entered, but its entries cannot be read).
std::string gui_folder_failure_text(const std::string& folder, int error, bool listing);

// ---- dialog rules as state functions ----

// The file selector's page: first shown entry and selected row (15 rows to a page).
struct GuiFileView {
  int top, row;
};
constexpr int gui_file_rows = 15;
// Applies a movement key (Up, Down, PgUp, PgDn, Home, End) to the view of n entries whose first
// directory is at index d and whose last `drives` entries are drives.
void gui_file_move(GuiFileView& v, int scancode, int n, int d, int drives);
// Keeps the view on the listing after it changed.
void gui_file_clamp(GuiFileView& v, int n);

// The frame-skip ladder 0, 1, ... 10, 15, 20, 30, 60.
int gui_frameskip_up(int v);
int gui_frameskip_down(int v);
// Right (+1) or Left (-1) on the configure items 4-7 (stretches, frame skips).
void gui_configure_adjust(int item, int direction);
// The Configure menu's item texts.
std::string gui_configure_text(int item);
// The sound dialog: an item's text and its Enter.
std::string gui_sound_text(int item);
void gui_sound_enter(int item);
// The controllers dialog: the port types kept on entry, and Enter on a port item.
void gui_controllers_check_types();
void gui_controllers_toggle(int port);
// Asks for the twelve controls through `capture`; stops at the first ESC. Returns how many were set.
int gui_define_keys_with(int32_t codes[12], int (*capture)(const char* prompt, int32_t codes[12], int index));

// ---- status screens ----

void gui_rom_info();
void gui_hw_status();
void gui_dma_status();
void gui_voice_status();
void gui_bg_window_status();
// Their rows as text, from the machine's records.
std::vector<std::string> gui_rom_info_lines();
std::vector<std::string> gui_hw_status_lines();
std::vector<std::string> gui_dma_status_lines();
std::vector<std::string> gui_voice_status_lines();
std::vector<std::string> gui_bg_window_status_lines();
