// The CPU-side I/O registers ($4016/$4017, $4200-$421F, the H/V counter latch).
#pragma once
#include <cstdint>

void io_regs_reset();
void io_regs_install();
