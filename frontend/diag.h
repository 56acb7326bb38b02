// Console diagnostics: what the register dump and the fatal reports show.
#pragma once
#include <cstdint>

extern uint32_t dbg_last_address;  // bank in bits 24-31, address in the low 16 bits
extern uint32_t dbg_last_value;    // the opcode

// Mnemonic texts of the 65c816 opcodes, as the dumps and reports print them.
extern const char* const dbg_cpu_mnemonics[256];

// The console register dump printed at exit and by the fatal reports.
void dbg_dump_registers();
// The 65c816 met WDM or STP: report and end the process with status 1.
[[noreturn]] void dbg_fatal_cpu_opcode();
