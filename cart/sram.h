// Battery-backed RAM as the bus sees it.
#pragma once
#include <cstdint>

extern uint8_t* sram_image;
extern uint32_t sram_size;
extern uint32_t sram_mask;
