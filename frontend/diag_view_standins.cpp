// STAND-IN until the PPU registers, the SPC700, the APU ports and the CPU I/O registers land
// (connect each collector to its owner's record at that merge): every value reads 0.
#include "frontend/diag_view.h"

void dbg_collect_ppu(dbg_ppu_view& v) { v = {}; }
void dbg_collect_spc(dbg_spc_view& v) { v = {}; }
void dbg_collect_apu_skip(uint8_t port0[3]) { port0[0] = port0[1] = port0[2] = 0; }
void dbg_collect_io(dbg_io_view& v) { v = {}; }
