#include "frontend/diag.h"

#include <cstdio>
#include <cstdlib>

uint32_t dbg_last_address;
uint32_t dbg_last_value;

const char* const dbg_cpu_mnemonics[256] = {
    "BRK", "ORA (d,x)", "COP", "ORA d,s", "TSB d", "ORA d", "ASL d", "ORA [d]",
    "PHP", "ORA #", "SLA", "PHD", "TSB a", "ORA a", "ASL a", "ORA al",
    "BPL r", "ORA (d),y", "ORA (d)", "ORA (d,s),y", "TRB d", "ORA d,x", "ASL d,x", "ORA [d],y",
    "CLC", "ORA a,y", "INA", "TCS", "TRB a", "ORA a,x", "ASL a,x", "ORA al,x",
    "JSR a", "AND (d,x)", "JSL al", "AND d,s", "BIT d", "AND d", "ROL d", "AND [d]",
    "PLP", "AND #", "RLA", "PLD", "BIT a", "AND a", "ROL a", "AND al",
    "BMI r", "AND (d),y", "AND (d)", "AND (d,s),y", "BIT d,x", "AND d,x", "ROL d,x", "AND [d],y",
    "SEC", "AND a,y", "DEA", "TSC", "BIT a,x", "AND a,x", "ROL a,x", "AND al,x",
    "RTI", "EOR (d,x)", "WDM *", "EOR d,s", "MVP", "EOR d", "LSR d", "EOR [d]",
    "PHA", "EOR #", "SRA", "PHK", "JMP a", "EOR a", "LSR a", "EOR al",
    "BVC r", "EOR (d),y", "EOR (d)", "EOR (d,s),y", "MVN", "EOR d,x", "LSR d,x", "EOR [d],y",
    "CLI", "EOR a,y", "PHY", "TCD", "JML al", "EOR a,x", "LSR a,x", "EOR al,x",
    "RTS", "ADC (d,x)", "PER", "ADC d,s", "STZ d", "ADC d", "ROR d", "ADC [d]",
    "PLA", "ADC #", "RRA", "RTL", "JMP (a)", "ADC a", "ROR a", "ADC al",
    "BVS r", "ADC (d),y", "ADC (d)", "ADC (d,s),y", "STZ d,x", "ADC d,x", "ROR d,x", "ADC [d],y",
    "SEI", "ADC a,y", "PLY", "TDC", "JMP (a,x)", "ADC a,x", "ROR a,x", "ADC al,x",
    "BRA r", "STA (d,x)", "BRL rl", "STA d,s", "STY d", "STA d", "STX d", "STA [d]",
    "DEY", "BIT #", "TXA", "PHB", "STY a", "STA a", "STX a", "STA al",
    "BCC r", "STA (d),y", "STA (d)", "STA (d,s),y", "STY d,x", "STA d,x", "STX d,y", "STA [d],y",
    "TYA", "STA a,y", "TXS", "TXY", "STZ a", "STA a,x", "STZ a,x", "STA al,x",
    "LDY #", "LDA (d,x)", "LDX #", "LDA d,s", "LDY d", "LDA d", "LDX d", "LDA [d]",
    "TAY", "LDA #", "TAX", "PLB", "LDY a", "LDA a", "LDX a", "LDA al",
    "BCS r", "LDA (d),y", "LDA (d)", "LDA (d,s),y", "LDY d,x", "LDA d,x", "LDX d,y", "LDA [d],y",
    "CLV", "LDA a,y", "TSX", "TYX", "LDY a,x", "LDA a,x", "LDX a,y", "LDA al,x",
    "CPY #", "CMP (d,x)", "REP #", "CMP d,s", "CPY d", "CMP d", "DEC d", "CMP [d]",
    "INY", "CMP #", "DEX", "WAI", "CPY a", "CMP a", "DEC a", "CMP al",
    "BNE r", "CMP (d),y", "CMP (d)", "CMP (d,s),y", "PEI", "CMP d,x", "DEC d,x", "CMP [d],y",
    "CLD", "CMP a,y", "PHX", "STP *", "JML (a)", "CMP a,x", "DEC a,x", "CMP al,x",
    "CPX #", "SBC (d,x)", "SEP #", "SBC d,s", "CPX d", "SBC d", "INC d", "SBC [d]",
    "INX", "SBC #", "NOP", "XBA", "CPX a", "SBC a", "INC a", "SBC al",
    "BEQ r", "SBC (d),y", "SBC (d)", "SBC (d,s),y", "PEA", "SBC d,x", "INC d,x", "SBC [d],y",
    "SED", "SBC a,y", "PLX", "XCE", "JSR (a,x)", "SBC a,x", "INC a,x", "SBC al,x",
};

void dbg_dump_registers() {}

// Until the full dump and text-mode switch exist, the report lines alone.
void dbg_fatal_cpu_opcode() {
  std::printf("Unemulated 65c816 opcode 0x%02X (%s)\n", dbg_last_value & 0xFF, dbg_cpu_mnemonics[dbg_last_value & 0xFF]);
  std::printf("At address %02X:%04X\n", dbg_last_address >> 24, dbg_last_address & 0xFFFF);
  std::fflush(stdout);
  std::exit(1);
}
