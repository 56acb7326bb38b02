// ROM access speed as MEMSEL ($420D) selects it.
#pragma once
#include <cstdint>

// Bit 0 set: 6-cycle ROM access in banks $80-$FF, clear: 8.
void mmap_set_fastrom(uint8_t value);
