// Console diagnostics: the register dump at exit and the two fatal reports.
#pragma once
#include <cstdint>

extern uint32_t dbg_last_address;  // bank in bits 24-31, address in the low 16 bits
extern uint32_t dbg_last_value;    // the opcode

// Mnemonic texts of the opcodes, as the dumps and reports print them.
extern const char* const dbg_cpu_mnemonics[256];
extern const char* const dbg_spc_mnemonics[256];

// The console register dump printed at exit and by the 65c816 fatal report.
void dbg_dump_registers();
// The SPC700 part of the dump, also printed by the SPC700 fatal report.
void dbg_dump_spc_registers();

// The 65c816 met WDM or STP: report and end the process with status 1.
[[noreturn]] void dbg_fatal_cpu_opcode();
// The SPC700 met SLEEP or STOP: report and end the process with status 1.
[[noreturn]] void dbg_fatal_spc_opcode();
