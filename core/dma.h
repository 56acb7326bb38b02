// General DMA and HDMA channels.
#pragma once
#include <cstdint>

struct dma_channel {
  uint8_t dmap;   // bit 7 B->A, bit 6 HDMA indirect, bit 4 decrement, bit 3 fixed, bits 0-2 mode
  uint8_t bbad;   // B-bus address $21xx
  uint8_t nltr;   // HDMA line counter, bit 7 repeat
  int8_t step;    // A-address step: 0, -1 or +1
  uint16_t a1t;   // A-bus address
  uint8_t a1b;
  uint16_t das;   // byte count (0 = 65536); HDMA indirect address
  uint8_t dasb;
  uint16_t a2a;   // HDMA table address
  uint8_t table_bank;
  uint8_t unit_size;     // bytes per HDMA unit
  uint8_t pattern[4];    // B-bus address low bytes of pattern steps 0-3
  uint8_t transfer_flag; // HDMA: the channel transfers on this line
};

extern dma_channel dma_channels[8];
extern uint8_t MDMAEN;
extern uint8_t HDMAEN;
extern uint8_t dma_active_channel;  // 8 + channel while a channel transfers, else 0
extern int8_t dma_resume_step;      // -1, or the pattern step a suspended transfer resumes at
extern uint8_t dma_hdma_active;     // channels whose HDMA table has not ended this frame

void dma_reset();
void dma_install_io();
void dma_set_pattern(dma_channel& ch);
// Halt state 2: move bytes until the transfer ends or an event falls due.
void dma_general_run();
// Returns true when the channel stopped because an event is due.
bool dma_transfer(dma_channel& ch);

// HDMA, called by the scheduler with the running counter in force; both add their cycles to it.
void dma_hdma_frame_init();
void dma_hdma_line();
