#include "cart/sram.h"

uint8_t* sram_image;
uint32_t sram_size;
uint32_t sram_mask;
