// General DMA and HDMA channels.
#pragma once
#include <cstdint>

extern uint8_t dma_active_channel;  // non-zero while a channel transfers

void dma_reset();
void dma_install_io();
// Halt state 2: move bytes until the transfer ends or an event falls due.
void dma_general_run();
