// Stand-in until the memory-map builder lands: the access times of the fast ROM area.
#include "cart/fastrom.h"

#include "core/bus.h"

void mmap_set_fastrom(uint8_t value) {
  uint8_t t = (value & 1) ? 6 : 8;
  for (uint32_t bank = 0x80; bank <= 0xFF; bank++)
    for (uint32_t block = bank < 0xC0 ? 4 : 0; block < 8; block++) bus_access_time[bank << 3 | block] = t;
}
