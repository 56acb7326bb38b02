#include "core/dma.h"

#include "core/cpu.h"

uint8_t dma_active_channel;

void dma_reset() { dma_active_channel = 0; }
void dma_install_io() {}
void dma_general_run() { cpu_regs.cpu_halt_state = cpu_running; }
