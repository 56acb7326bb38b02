// STAND-IN until the SPC700 and the APU ports land: every value reads 0.
#include "frontend/diag_view.h"

void dbg_collect_spc(dbg_spc_view& v) { v = {}; }
void dbg_collect_apu_skip(uint8_t port0[3]) { port0[0] = port0[1] = port0[2] = 0; }
