// Start-up, command line and the texts of the main loop and shutdown.
#pragma once
#include <cstdint>

extern uint8_t gui_enabled;          // non-zero: the menu GUI is used
extern uint8_t cfg_sound_installed;  // a digital sound driver was installed
extern const char* const gui_exit_reasons[4];

// Brings up the platform and the library and finds the program's files. 0 to go on; 1 to
// stop, the reason already printed.
int cfg_startup(int argc, char** argv);
// Exit handler: back to the working directory of the start.
void cfg_restore_cwd();
// Reads the switches and up to `most` ROM names (null-terminated when room is left). 0 to go
// on, 1 to stop (the messages are printed).
int cmdline_parse(int argc, char** argv, const char** names, int most);
void cmdline_print_usage();
