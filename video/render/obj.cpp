#include "video/render/obj.h"

static constexpr obj_size_desc obj_size(int small_pixels, int large_pixels) {
  return {uint8_t(small_pixels / 8), int8_t(1 - small_pixels), uint8_t(large_pixels / 8),
          int8_t(1 - large_pixels)};
}

const obj_size_entry obj_size_table[8] = {
    {obj_size(8, 16), obj_size(8, 16)},   {obj_size(8, 32), obj_size(8, 32)},
    {obj_size(8, 64), obj_size(8, 64)},   {obj_size(16, 32), obj_size(16, 32)},
    {obj_size(16, 64), obj_size(16, 64)}, {obj_size(32, 64), obj_size(32, 64)},
    {obj_size(16, 32), obj_size(32, 64)}, {obj_size(16, 32), obj_size(32, 32)},
};

uint8_t obj_first_sprite;
uint8_t obj_first_run_shift;
obj_size_entry obj_size_pair;
uint32_t obj_name_base1, obj_name_base2;
uint8_t obj_lists_dirty;
