// Stand-in values of the path settings until the settings file reads them.
#include "frontend/config.h"

char saveextension[256] = "SRM";
char savedirectory[260];
char romdirectory[260];
