#include "frontend/diag.h"

#include <cstdio>
#include <cstdlib>

#include "cart/cart.h"
#include "cart/sram.h"
#include "core/cpu.h"
#include "core/emu.h"
#include "core/sched.h"
#include "frontend/config.h"
#include "frontend/diag_view.h"
#include "platform/platform.h"
#include "sound/apu.h"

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

const char* const dbg_spc_mnemonics[256] = {
    "NOP", "TCALL 0", "SET1 dp.0", "BBS dp.0,rel", "OR A,dp", "OR A,labs", "OR A,(X)", "OR A,(dp+X)",
    "OR A,#imm", "OR dp(d),dp(s)", "OR1 C,mem.bit", "ASL dp", "ASL labs", "PUSH PSW", "TSET1 labs", "BRK",
    "BPL rel", "TCALL 1", "CLR1 dp.0", "BBC dp.0,rel", "OR A,dp+X", "OR A,labs+X", "OR A,labs+Y", "OR A,(dp)+Y",
    "OR dp,#imm", "OR (X),(Y)", "DECW dp", "ASL dp+X", "ASL A", "DEC X", "CMP X,labs", "JMP (abs,x)",
    "CLRP", "TCALL 2", "SET1 dp.1", "BBS dp.1,rel", "AND A,dp", "AND A,labs", "AND A,(X)", "AND A,(dp+X)",
    "AND A,#imm", "AND dp(d),dp(s)", "OR1 C,/mem.bit", "ROL dp", "ROL labs", "PUSH A", "CBNE dp", "BRA rel",
    "BMI rel", "TCALL 3", "CLR1 dp.1", "BBC dp.1,rel", "AND A,dp+X", "AND A,labs+X", "AND A,labs+Y", "AND A,(dp)+Y",
    "AND dp,#imm", "AND (X),(Y)", "INCW dp", "ROL dp+X", "ROL A", "INC X", "CMP X,dp", "CALL labs",
    "SETP", "TCALL 4", "SET1 dp.2", "BBS dp.2,rel", "EOR A,dp", "EOR A,labs", "EOR A,(X)", "EOR A,(dp+X)",
    "EOR A,#imm", "EOR dp(d),dp(s)", "AND1 C,mem.bit", "LSR dp", "LSR labs", "PUSH X", "TCLR1 labs", "PCALL upage",
    "BVC rel", "TCALL 5", "CLR1 dp.2", "BBC dp.2,rel", "EOR A,dp+X", "EOR A,labs+X", "EOR A,labs+Y", "EOR A,(dp)+Y",
    "EOR dp,#imm", "EOR (X),(Y)", "CMPW YA,dp", "LSR dp+X", "LSR A", "MOV X,A", "CMP Y,labs", "JMP labs",
    "CLRC", "TCALL 6", "SET1 dp.3", "BBS dp.3,rel", "CMP A,dp", "CMP A,labs", "CMP A,(X)", "CMP A,(dp+X)",
    "CMP A,#imm", "CMP dp(d),dp(s)", "AND1 C,/mem.bit", "ROR dp", "ROR labs", "PUSH Y", "DBNZ dp,rel", "RET",
    "BVS rel", "TCALL 7", "CLR1 dp.3", "BBC dp.3,rel", "CMP A,dp+X", "CMP A,labs+X", "CMP A,labs+Y", "CMP A,(dp)+Y",
    "CMP dp,#imm", "CMP (X),(Y)", "ADDW YA,dp", "ROR dp+X", "ROR A", "MOV A,X", "CMP Y,dp", "RETI",
    "SETC", "TCALL 8", "SET1 dp.4", "BBS dp.4,rel", "ADC A,dp", "ADC A,labs", "ADC A,(X)", "ADC A,(dp+X)",
    "ADC A,#imm", "ADC dp(d),dp(s)", "EOR1 C,mem.bit", "DEC dp", "DEC labs", "MOV Y,#imm", "POP PSW", "MOV dp,#imm",
    "BCC rel", "TCALL 9", "CLR1 dp.4", "BBC dp.4,rel", "ADC A,dp+X", "ADC A,labs+X", "ADC A,labs+Y", "ADC A,(dp)+Y",
    "ADC dp,#imm", "ADC (X),(Y)", "SUBW YA,dp", "DEC dp+X", "DEC A", "MOV X,SP", "DIV YA,X", "XCN A",
    "EI", "TCALL 10", "SET1 dp.5", "BBS dp.5,rel", "SBC A,dp", "SBC A,labs", "SBC A,(X)", "SBC A,(dp+X)",
    "SBC A,#imm", "SBC dp(d),dp(s)", "MOV1 C,mem.bit", "INC dp", "INC labs", "CMP Y,#imm", "POP A", "MOV (X)+,A",
    "BCS rel", "TCALL 11", "CLR1 dp.5", "BBC dp.5,rel", "SBC A,dp+X", "SBC A,labs+X", "SBC A,labs+Y", "SBC A,(dp)+Y",
    "SBC dp,#imm", "SBC (X),(Y)", "MOVW YA,dp", "INC dp+X", "INC A", "MOV SP,X", "DAS A", "MOV A,(X)+",
    "DI", "TCALL 12", "SET1 dp.6", "BBS dp.6,rel", "MOV dp,A", "MOV labs,A", "MOV (X),A", "MOV (dp+X),A",
    "CMP X,#imm", "MOV labs,X", "MOV1 mem.bit,C", "MOV dp,Y", "MOV labs,Y", "MOV X,#imm", "POP X", "MUL YA",
    "BNE rel", "TCALL 13", "CLR1 dp.6", "BBC dp.6,rel", "MOV dp+X,A", "MOV labs+X,A", "MOV labs+Y,A", "MOV (dp)+Y,A",
    "MOV dp,X", "MOV dp+Y,X", "MOVW dp,YA", "MOV dp+X,Y", "DEC Y", "MOV A,Y", "CBNE dp+X,rel", "DAA A",
    "CLRV", "TCALL 14", "SET1 dp.7", "BBS dp.7,rel", "MOV A,dp", "MOV A,labs", "MOV A,(X)", "MOV A,(dp+X)",
    "MOV A,#imm", "MOV X,labs", "NOT1 mem.bit", "MOV Y,dp", "MOV Y,labs", "NOTC", "POP Y", "SLEEP",
    "BEQ rel", "TCALL 15", "CLR1 dp.7", "BBC dp.7,rel", "MOV A,dp+X", "MOV A,labs+X", "MOV A,labs+Y", "MOV A,(dp)+Y",
    "MOV X,dp", "MOV X,dp+Y", "MOV dp(d),dp(s)", "MOV Y,dp+X", "INC Y", "MOV Y,A", "DBNZ Y,rel", "STOP",
};

// `bits` binary digits of v, most significant first.
static const char* dbg_bits(uint32_t v, int bits, char (&text)[17]) {
  for (int i = 0; i < bits; i++) text[i] = (v >> (bits - 1 - i) & 1) ? '1' : '0';
  text[bits] = 0;
  return text;
}

void dbg_dump_spc_registers() {
  dbg_spc_view s;
  dbg_collect_spc(s);
  char psw[17];
  std::printf("SPC registers\n");
  std::printf("PC:%04X  SP:%04X  NVPBHIZC\n", s.pc, s.sp);
  std::printf("A:%02X  X:%02X  Y:%02X  %s\n", s.a, s.x, s.y, dbg_bits(s.psw, 8, psw));
  std::printf("SPC R  0:%02X  1:%02X  2:%02X  3:%02X\n", s.port_read[0], s.port_read[1], s.port_read[2], s.port_read[3]);
  std::printf("SPC W  0:%02X  1:%02X  2:%02X  3:%02X\n", s.port_write[0], s.port_write[1], s.port_write[2],
              s.port_write[3]);
  std::printf("SPC counters:%1X %1X %1X targets:%02X %02X %02X CTRL:%02X\n", s.counter[0] & 15, s.counter[1] & 15,
              s.counter[2] & 15, s.target[0], s.target[1], s.target[2], spc_ram[0xF1]);
}

void dbg_dump_registers() {
  const auto& r = cpu_regs;
  bool emulation = r.flag_e != 0;
  char flags[17];
  std::printf("\n65c816 registers\n");
  std::printf("PB:PC %02X:%04X", OLD_PB, OLD_PC & 0xFFFF);
  std::printf("  DB:D  %02X:%04X", r.db_shifted >> 16 & 0xFF, r.d & 0xFFFF);
  std::printf("  S:%04X", r.s & 0xFFFF);
  std::printf(emulation ? "    ENV1BDIZC\n" : "    ENVMXDIZC\n");
  std::printf("A:%04X  X:%04X  Y:%04X", r.a & 0xFFFF, r.x & 0xFFFF, r.y & 0xFFFF);
  uint32_t ep = (emulation ? 0x100u : 0u) | cpu_pack_p(emulation);
  std::printf("  Opcode:%08X %s\n", dbg_last_value, dbg_bits(ep, 9, flags));
  std::printf("%s\n", dbg_cpu_mnemonics[dbg_last_value & 0xFF]);

  dbg_ppu_view p;
  dbg_collect_ppu(p);
  std::printf("BGSC:%02X %02X %02X %02X  BGNBA: %02X %02X\n", p.bgsc[0], p.bgsc[1], p.bgsc[2], p.bgsc[3], p.bg12nba,
              p.bg34nba);
  std::printf("HOFS:%04X %04X %04X %04X\n", p.hofs[0], p.hofs[1], p.hofs[2], p.hofs[3]);
  std::printf("VOFS:%04X %04X %04X %04X\n", p.vofs[0], p.vofs[1], p.vofs[2], p.vofs[3]);
  std::printf("M7:%04X %04X %04X %04X - %04X,%04X\n", p.m7a, p.m7b, p.m7c, p.m7d, p.m7x, p.m7y);
  std::printf("BGMODE:%02X      TM:%02X   TMW:%02X\n", p.bgmode, p.tm, p.tmw);
  std::printf("VMAIN:%02X       TS:%02X   TSW:%02X\n", p.vmain, p.ts, p.tsw);
  std::printf("WH0:%02X   WH1:%02X   WH2:%02X   WH3:%02X\n", p.wh[0], p.wh[1], p.wh[2], p.wh[3]);
  std::printf("WSEL 12:%02X   34:%02X   OBJ:%02X\n", p.w12sel, p.w34sel, p.wobjsel);
  std::printf("WLOG BG:%02X\tOBJ:%02X\n", p.wbglog, p.wobjlog);
  std::printf("CGWSEL:%02X\tCGADSUB:%02X\tMOSAIC:%02X\n", p.cgwsel, p.cgadsub, p.mosaic);
  std::printf("M7SEL:%02X\tSETINI:%02X\tINIDISP:%02X\n", p.m7sel, p.setini, p.inidisp);

  if (!emulatespc) {
    uint8_t port0[3];
    dbg_collect_apu_skip(port0);
    std::printf("APUI00a:%02X  APUI00b:%02X  APUI00c:%02X\n", port0[0], port0[1], port0[2]);
  } else {
    dbg_dump_spc_registers();
  }
  dbg_io_view io;
  dbg_collect_io(io);
  std::printf("VTIME: %04X HTIME: %04X NMITIMEN: %02X\n", io.vtime, io.htime, io.nmitimen);
  std::printf("Current line:%04X Next event:%04X\n", sched_current_line, unsigned(r.event_cycle));
}

// A fatal report ends the run here; the game's battery RAM is still worth keeping, the
// settings are not written.
[[noreturn]] static void dbg_fatal_exit() {
  if (cart_loaded) sram_save(sram_path);
  emu_exit_hook();
  std::fflush(stdout);
  std::exit(1);
}

void dbg_fatal_cpu_opcode() {
  plat_set_text_mode();
  dbg_dump_registers();
  std::printf("Unemulated 65c816 opcode 0x%02X (%s)\n", dbg_last_value & 0xFF, dbg_cpu_mnemonics[dbg_last_value & 0xFF]);
  std::printf("At address %02X:%04X\n", dbg_last_address >> 24, dbg_last_address & 0xFFFF);
  dbg_fatal_exit();
}

void dbg_fatal_spc_opcode() {
  plat_set_text_mode();
  dbg_dump_spc_registers();
  std::printf("Unemulated SPC opcode 0x%02X (%s)\n", dbg_last_value & 0xFF, dbg_spc_mnemonics[dbg_last_value & 0xFF]);
  std::printf("At address 0x%04X\n", dbg_last_address & 0xFFFF);
  // Nothing records an older address of the sound processor.
  std::printf("Old Address 0x%04X\n", 0);
  dbg_fatal_exit();
}
