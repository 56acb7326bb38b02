#include "core/io_regs.h"

void io_regs_reset() {}
void io_regs_install() {}
