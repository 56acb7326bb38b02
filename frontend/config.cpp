// Stand-in values until the settings file lands.
#include "frontend/config.h"

int minframeskip = 0;
int maxframeskip = 10;
int emulatespc = 1;
int outputsound = 0;
