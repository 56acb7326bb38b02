// The menu GUI as main sees it.
#pragma once

// Makes the GUI's buffers and loads its pictures; a message text on failure, null otherwise.
const char* gui_init();
// Shows the main menu: 0 resume, 1 exit, 2 screen set-up failure, 3 window allocation failure.
int gui_main_menu();
