#include "video/ppu.h"

void ppu_reset() {}
void ppu_install_io() {}
