// The SPC700's state, boot ROM, clock conversion and run loop.
#include "sound/spc.h"

#include "core/cpu.h"
#include "frontend/diag.h"
#include "sound/dsp.h"
#include "sound/spc_ops.h"

spc_state_t spc_state;
spc_state_t* const spc_state_ptr = &spc_state;
uint8_t spc_ram[0x20000];
uint8_t spc_io_page_ram[16];
uint32_t spc_clock_num = 5632, spc_clock_den = 118125;

// The sound unit's boot ROM: clears the zero page, answers $AA/$BB on ports 0 and 1, then takes
// blocks of bytes through the ports and jumps to the address given last.
const uint8_t spc_ipl_rom[64] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

uint8_t spc_get_psw() {
  const spc_state_t& s = spc_state;
  spc_state.psw = uint8_t((s.flag_n & 0x80) | (s.flag_v ? 0x40 : 0) | (s.flag_p ? 0x20 : 0) | (s.flag_b ? 0x10 : 0) |
                          (s.flag_h ? 0x08 : 0) | (s.flag_i ? 0x04 : 0) | (s.flag_z ? 0 : 0x02) | (s.flag_c ? 0x01 : 0));
  return spc_state.psw;
}

namespace {

spc_state_t& S = spc_state;

// The bus. RAM is decided first; $F0-$FF and $FFC0-$FFFF are the two exceptions.
inline void spc_sync_cycle() { S.cycle_now = S.cycle_target + uint32_t(S.cycles_left); }

inline uint8_t spc_read(uint16_t a) {
  if (uint16_t(a - 0xF0) >= 0x10 && a < 0xFFC0) return spc_ram[a];
  if (a >= 0xFFC0) return S.high_page[a - 0xFFC0];
  spc_sync_cycle();
  return spc_io_read_handlers[a & 15](a);
}

// A store's read of its target: only the I/O page notices it.
inline void spc_read_dropped(uint16_t a) {
  if (uint16_t(a - 0xF0) < 0x10) {
    spc_sync_cycle();
    spc_io_read_handlers[a & 15](a);
  }
}

// The DSP mixes with the memory in force at each of its samples, so it catches up first.
inline void spc_write(uint16_t a, uint8_t v) {
  spc_sync_cycle();
  if (uint16_t(a - 0xF0) < 0x10) {
    spc_io_page_ram[a & 15] = v;  // the echo may see it up to a sample early: no catch-up here
    spc_io_write_handlers[a & 15](a, v);
    return;
  }
  dsp_update();
  spc_ram[a] = v;
}

inline uint8_t spc_fetch() { return spc_read(S.pc++); }
inline uint16_t spc_ya() { return uint16_t(S.a | S.y << 8); }
inline void spc_set_ya(uint16_t w) {
  S.a = uint8_t(w);
  S.y = uint8_t(w >> 8);
}
inline void spc_set_nz(uint8_t r) { S.flag_n = S.flag_z = r; }
inline void spc_set_nz16(uint16_t w) {
  S.flag_n = uint8_t(w >> 8);
  S.flag_z = w != 0;
}

uint8_t& spc_register(spc_reg r) {
  switch (r) {
    case r_x: return S.x;
    case r_y: return S.y;
    case r_sp: return S.sp;
    default: return S.a;
  }
}

}  // namespace

void spc_set_psw(uint8_t v) {
  S.psw = v;
  S.flag_n = v & 0x80;
  S.flag_v = v & 0x40;
  S.flag_p = v & 0x20;
  S.direct_page = S.flag_p ? 0x100 : 0;
  S.flag_b = v & 0x10;
  S.flag_h = v & 0x08;
  S.flag_i = v & 0x04;
  S.flag_z = v & 0x02 ? 0 : 1;
  S.flag_c = v & 0x01;
}

namespace {

void spc_set_p(uint8_t p) {
  S.flag_p = p;
  S.direct_page = p ? 0x100 : 0;
}

// The two-operand operations: d op m; CMP leaves d as it was.
uint8_t spc_alu(spc_op op, uint8_t d, uint8_t m) {
  unsigned r;
  switch (op) {
    case o_or: r = d | m; break;
    case o_and: r = d & m; break;
    case o_eor: r = d ^ m; break;
    case o_adc:
      r = unsigned(d) + m + (S.flag_c ? 1 : 0);
      S.flag_h = (d & 15) + (m & 15) + (S.flag_c ? 1 : 0) > 15;
      S.flag_v = ~(d ^ m) & (d ^ r) & 0x80;
      S.flag_c = r > 255;
      break;
    case o_sbc: {
      int borrow = S.flag_c ? 0 : 1;
      int w = int(d) - m - borrow;
      r = unsigned(w) & 0xFF;
      S.flag_h = (d & 15) - (m & 15) - borrow >= 0;
      S.flag_v = (d ^ m) & (d ^ r) & 0x80;
      S.flag_c = w >= 0;
      break;
    }
    case o_cmp:
      spc_set_nz(uint8_t(d - m));
      S.flag_c = d >= m;
      return d;
    default: r = m; break;  // o_mov
  }
  spc_set_nz(uint8_t(r));
  return uint8_t(r);
}

// The one-operand operations on a register or a read byte; bit operations use the bit number
// in data_latch3 (mem.bit) or the opcode's top three bits (dp.bit).
uint8_t spc_unary(spc_op op, uint8_t d) {
  uint8_t r;
  switch (op) {
    case o_asl:
      S.flag_c = d & 0x80;
      r = uint8_t(d << 1);
      break;
    case o_rol:
      r = uint8_t(d << 1 | (S.flag_c ? 1 : 0));
      S.flag_c = d & 0x80;
      break;
    case o_lsr:
      S.flag_c = d & 1;
      r = d >> 1;
      break;
    case o_ror:
      r = uint8_t(d >> 1 | (S.flag_c ? 0x80 : 0));
      S.flag_c = d & 1;
      break;
    case o_inc: r = uint8_t(d + 1); break;
    case o_dec: r = uint8_t(d - 1); break;
    case o_xcn: r = uint8_t(d >> 4 | d << 4); break;
    case o_dbnz: return uint8_t(d - 1);
    case o_set1: return uint8_t(d | 1 << (S.opcode >> 5));
    case o_clr1: return uint8_t(d & ~(1 << (S.opcode >> 5)));
    case o_tset1:
      spc_set_nz(uint8_t(S.a & d));
      return uint8_t(d | S.a);
    case o_tclr1:
      spc_set_nz(uint8_t(S.a & d));
      return uint8_t(d & ~S.a);
    case o_not1: return uint8_t(d ^ 1 << S.data_latch3);
    case o_mov1st: return uint8_t((d & ~(1 << S.data_latch3)) | (S.flag_c ? 1 : 0) << S.data_latch3);
    default: return d;
  }
  spc_set_nz(r);
  return r;
}

void spc_bit_op(spc_op op, uint8_t d) {
  const bool b = d >> S.data_latch3 & 1;
  const bool c = S.flag_c;
  switch (op) {
    case o_and1: S.flag_c = c && b; break;
    case o_and1n: S.flag_c = c && !b; break;
    case o_or1: S.flag_c = c || b; break;
    case o_or1n: S.flag_c = c || !b; break;
    case o_eor1: S.flag_c = c != b; break;
    default: S.flag_c = b; break;  // o_mov1c
  }
}

// word_latch holds the operand; INCW/DECW leave their result there for the writes.
void spc_word_op(spc_op op) {
  const uint16_t w = S.word_latch, ya = spc_ya();
  switch (op) {
    case o_movw:
      spc_set_ya(w);
      spc_set_nz16(w);
      break;
    case o_addw: {
      unsigned l = unsigned(S.a) + (w & 0xFF);
      unsigned c1 = l > 255;
      unsigned h = unsigned(S.y) + (w >> 8) + c1;
      uint16_t r = uint16_t((l & 0xFF) | (h & 0xFF) << 8);
      S.flag_c = h > 255;
      S.flag_h = (S.y & 15) + ((w >> 8) & 15) + c1 > 15;
      S.flag_v = (~(w ^ ya) & (ya ^ r)) >> 8 & 0x80;
      spc_set_ya(r);
      spc_set_nz16(r);
      break;
    }
    case o_subw: {
      int l = int(S.a) - (w & 0xFF);
      int b1 = l < 0;
      int h = int(S.y) - (w >> 8) - b1;
      uint16_t r = uint16_t((unsigned(l) & 0xFF) | (unsigned(h) & 0xFF) << 8);
      S.flag_c = h >= 0;
      S.flag_h = (S.y & 15) - ((w >> 8) & 15) - b1 >= 0;
      S.flag_v = ((w ^ ya) & (ya ^ r)) >> 8 & 0x80;
      spc_set_ya(r);
      spc_set_nz16(r);
      break;
    }
    case o_cmpw:
      S.flag_c = ya >= w;
      S.flag_n = uint8_t((ya - w) >> 8);
      S.flag_z = ya != w;
      break;
    case o_incw:
      S.word_latch = uint16_t(w + 1);
      spc_set_nz16(S.word_latch);
      break;
    default:  // o_decw
      S.word_latch = uint16_t(w - 1);
      spc_set_nz16(S.word_latch);
      break;
  }
}

bool spc_condition(spc_op op) {
  switch (op) {
    case o_bpl: return !(S.flag_n & 0x80);
    case o_bmi: return S.flag_n & 0x80;
    case o_bvc: return !S.flag_v;
    case o_bvs: return S.flag_v;
    case o_bcc: return !S.flag_c;
    case o_bcs: return S.flag_c;
    case o_bne: return S.flag_z;
    case o_beq: return !S.flag_z;
    case o_bbs: return S.data_latch >> (S.opcode >> 5) & 1;
    case o_bbc: return !(S.data_latch >> (S.opcode >> 5) & 1);
    case o_cbne: return S.data_latch != S.a;
    case o_dbnzy: return S.y != 0;
    case o_dbnz: return S.data_latch != 0;
    default: return true;  // o_bra
  }
}

void spc_implied(const spc_row& row) {
  switch (row.op) {
    case o_nop: break;
    case o_clrp: spc_set_p(0); break;
    case o_setp: spc_set_p(1); break;
    case o_clrc: S.flag_c = 0; break;
    case o_setc: S.flag_c = 1; break;
    case o_notc: S.flag_c = !S.flag_c; break;
    case o_clrv: S.flag_v = S.flag_h = 0; break;
    case o_ei: S.flag_i = 1; break;
    case o_di: S.flag_i = 0; break;
    case o_movsp: S.sp = S.x; break;
    case o_mov: spc_register(row.reg) = spc_alu(o_mov, 0, spc_register(row.src)); break;
    default: spc_register(row.reg) = spc_unary(row.op, spc_register(row.reg)); break;
  }
}

// DAA/DAS in two halves: the low nibble, then the high one judged on A as it was (data_latch).
void spc_adjust(spc_op op, bool first) {
  if (first) {
    S.data_latch = S.a;
    if (op == o_daa) {
      if ((S.a & 15) > 9 || S.flag_h) {
        S.a = uint8_t(S.a + 6);
        if (S.a < 6) S.flag_c = 1;
      }
    } else if ((S.a & 15) > 9 || !S.flag_h) {
      S.a = uint8_t(S.a - 6);
    }
  } else if (op == o_daa) {
    if (S.data_latch > 0x99 || S.flag_c) {
      S.a = uint8_t(S.a + 0x60);
      S.flag_c = 1;
    }
  } else if (S.data_latch > 0x99 || !S.flag_c) {
    S.a = uint8_t(S.a - 0x60);
    S.flag_c = 0;
  }
  if (!first) spc_set_nz(S.a);
}

void spc_mul() {
  spc_set_ya(uint16_t(unsigned(S.y) * S.a));
  spc_set_nz(S.y);
}

// Bit-serial division: results exist also when the quotient overflows 8 bits or X is 0.
void spc_div() {
  S.flag_h = (S.x & 15) <= (S.y & 15);
  uint32_t t = spc_ya();
  const uint32_t s = uint32_t(S.x) << 9;
  for (int i = 0; i < 9; i++) {
    t <<= 1;
    if (t & 0x20000) t = (t & 0x1FFFF) | 1;
    if (t >= s) t ^= 1;
    if (t & 1) t = (t - s) & 0x1FFFF;
  }
  S.flag_v = t >> 8 & 1;
  S.a = uint8_t(t);
  S.y = uint8_t(t >> 9);
  spc_set_nz(S.a);
}

void spc_push(uint8_t v) {
  spc_write(uint16_t(0x100 | S.sp), v);
  S.sp--;
}

// Runs the current instruction's cycles until it completes or the budget is spent. Between
// cycles only spc_state holds the instruction's progress.
void spc_execute() {
  while (S.cycles_left < 0) {
    if (S.step == 0) {
      S.opcode = spc_fetch();
      S.step = 1;
      if (++S.cycles_left >= 0) return;
    }
    const spc_row& row = spc_rows[S.opcode];
    const uint8_t* seq = spc_sequences[row.mode];
    switch (seq[S.step - 1]) {
      case u_i: break;
      case u_i_op: spc_implied(row); break;
      case u_p_imm_op: {
        uint8_t& r = spc_register(row.reg);
        r = spc_alu(row.op, r, spc_fetch());
        break;
      }
      case u_p_dp: S.addr_latch = uint16_t(S.direct_page + spc_fetch()); break;
      case u_p_src: S.addr_latch2 = uint16_t(S.direct_page + spc_fetch()); break;
      case u_p_imm: S.data_latch2 = spc_fetch(); break;
      case u_p_lo: S.addr_latch = spc_fetch(); break;
      case u_p_hi: S.addr_latch = uint16_t(S.addr_latch | spc_fetch() << 8); break;
      case u_p_hi_jmp:
        S.addr_latch = uint16_t(S.addr_latch | spc_fetch() << 8);
        S.pc = S.addr_latch;
        break;
      case u_p_bit: {
        uint16_t w = uint16_t(S.addr_latch | spc_fetch() << 8);
        S.data_latch3 = uint8_t(w >> 13);
        S.addr_latch = w & 0x1FFF;
        break;
      }
      case u_p_rel: S.data_latch3 = spc_fetch(); break;
      case u_p_rel_test:
        S.data_latch3 = spc_fetch();
        if (!spc_condition(row.op)) goto done;
        break;
      case u_p_pcall: S.addr_latch = uint16_t(0xFF00 | spc_fetch()); break;
      case u_i_dpx: S.addr_latch = uint16_t((S.addr_latch & 0xFF00) | uint8_t(S.addr_latch + S.x)); break;
      case u_i_dpy: S.addr_latch = uint16_t((S.addr_latch & 0xFF00) | uint8_t(S.addr_latch + S.y)); break;
      case u_i_absx: S.addr_latch = uint16_t(S.addr_latch + S.x); break;
      case u_i_absy: S.addr_latch = uint16_t(S.addr_latch + S.y); break;
      case u_i_ix: S.addr_latch = uint16_t(S.direct_page + S.x); break;
      case u_i_ptrx: S.addr_latch2 = uint16_t((S.addr_latch2 & 0xFF00) | uint8_t(S.addr_latch2 + S.x)); break;
      case u_i_xy:
        S.addr_latch = uint16_t(S.direct_page + S.x);
        S.addr_latch2 = uint16_t(S.direct_page + S.y);
        break;
      case u_i_xinc: S.x++; break;
      case u_r_ptr_lo: S.data_latch3 = spc_read(S.addr_latch2); break;
      case u_r_ptr_hi: S.addr_latch = uint16_t(S.data_latch3 | spc_read(uint16_t(S.addr_latch2 + 1)) << 8); break;
      case u_r_op: {
        uint8_t& r = spc_register(row.reg);
        r = spc_alu(row.op, r, spc_read(S.addr_latch));
        break;
      }
      case u_r: S.data_latch = spc_read(S.addr_latch); break;
      case u_r_rmw: S.data_latch = spc_unary(row.op, spc_read(S.addr_latch)); break;
      case u_r_src: S.data_latch2 = spc_read(S.addr_latch2); break;
      case u_r_op_mem: S.data_latch = spc_alu(row.op, spc_read(S.addr_latch), S.data_latch2); break;
      case u_r_cmp_i:
        spc_alu(o_cmp, spc_read(S.addr_latch), S.data_latch2);
        S.cycles_left++;
        break;
      case u_r_discard: spc_read(S.addr_latch); break;
      case u_r_bitop: spc_bit_op(row.op, spc_read(S.addr_latch)); break;
      case u_r_wlo: S.word_latch = spc_read(S.addr_latch); break;
      case u_r_whi: S.word_latch = uint16_t(S.word_latch | spc_read(uint16_t(S.addr_latch + 1)) << 8); break;
      case u_r_whi_op:
        S.word_latch = uint16_t(S.word_latch | spc_read(uint16_t(S.addr_latch + 1)) << 8);
        spc_word_op(row.op);
        break;
      case u_r_jlo: S.data_latch3 = spc_read(S.addr_latch); break;
      case u_r_jhi: S.pc = uint16_t(S.data_latch3 | spc_read(uint16_t(S.addr_latch + 1)) << 8); break;
      case u_d: spc_read_dropped(S.addr_latch); break;
      case u_w: spc_write(S.addr_latch, S.data_latch); break;
      case u_w_reg: spc_write(S.addr_latch, spc_register(row.src)); break;
      case u_w_src: spc_write(S.addr_latch, S.data_latch2); break;
      case u_w_test:
        spc_write(S.addr_latch, S.data_latch);
        if (!spc_condition(row.op)) goto done;
        break;
      case u_w_wlo: spc_write(S.addr_latch, uint8_t(S.word_latch)); break;
      case u_w_whi: spc_write(uint16_t(S.addr_latch + 1), uint8_t(S.word_latch >> 8)); break;
      case u_w_a: spc_write(S.addr_latch, S.a); break;
      case u_w_y_hi: spc_write(uint16_t(S.addr_latch + 1), S.y); break;
      case u_i_wop: spc_word_op(row.op); break;
      case u_i_rmw: S.data_latch = spc_unary(row.op, S.data_latch); break;
      case u_i_test:
        if (!spc_condition(row.op)) goto done;
        break;
      case u_i_decy: S.y--; break;
      case u_i_branch: S.pc = uint16_t(S.pc + int8_t(S.data_latch3)); break;
      case u_i_jump: S.pc = S.addr_latch; break;
      case u_i_brk:
        S.flag_b = 1;
        S.flag_i = 0;
        S.pc = S.addr_latch;
        break;
      case u_i_spinc: S.sp++; break;
      case u_i_spdec: S.sp--; break;
      case u_i_adj1: spc_adjust(row.op, true); break;
      case u_i_adj2: spc_adjust(row.op, false); break;
      case u_v_lo: S.data_latch3 = spc_read(uint16_t(0xFFDE - 2 * (S.opcode >> 4))); break;
      case u_v_hi:
        S.addr_latch = uint16_t(S.data_latch3 | spc_read(uint16_t(0xFFDF - 2 * (S.opcode >> 4))) << 8);
        break;
      case u_push_pch: spc_push(uint8_t(S.pc >> 8)); break;
      case u_push_pcl: spc_push(uint8_t(S.pc)); break;
      case u_push_psw: spc_push(spc_get_psw()); break;
      case u_push_reg:
        spc_write(uint16_t(0x100 | S.sp), row.src == r_psw ? spc_get_psw() : spc_register(row.src));
        break;
      case u_pop_reg: {
        uint8_t v = spc_read(uint16_t(0x100 | S.sp));
        if (row.reg == r_psw)
          spc_set_psw(v);
        else
          spc_register(row.reg) = v;
        break;
      }
      case u_pop_pcl: S.data_latch3 = spc_read(uint16_t(0x100 | S.sp)); break;
      case u_pop_pcl_inc: S.data_latch3 = spc_read(uint16_t(0x100 | ++S.sp)); break;
      case u_pop_pch: S.pc = uint16_t(S.data_latch3 | spc_read(uint16_t(0x100 | ++S.sp)) << 8); break;
      case u_mul:
        spc_mul();
        S.cycles_left += 7;
        break;
      case u_div:
        spc_div();
        S.cycles_left += 10;
        break;
      default:  // u_fatal
        spc_sync_cycle();
        dbg_last_value = S.opcode;
        dbg_last_address = uint16_t(S.pc - 1);
        dbg_fatal_spc_opcode();
    }
    S.cycles_left++;
    if (seq[S.step] != u_end) {
      S.step++;
      continue;
    }
    S.step = 0;
    continue;
  done:
    S.cycles_left++;
    S.step = 0;
  }
}

}  // namespace

void spc_run(uint32_t master_cycles) {
  uint64_t p = (uint64_t(master_cycles) + cpu_regs.apu_cycles_owed) * spc_clock_num + cpu_regs.spc_cycle_remainder;
  cpu_regs.spc_cycle_remainder = uint32_t(p % spc_clock_den);
  cpu_regs.apu_cycles_owed = 0;
  uint32_t target = S.cycle_target + uint32_t(p / spc_clock_den);
  if (target <= S.cycle_now) {
    if (target >= 0x80000000u || S.cycle_now < 0x80000000u) {
      // Already past the new target: the credit stays in the target for a later call.
      S.cycle_target = target;
      return;
    }
    // The target has wrapped past 2^32 and the position has not: move every stamp up together.
    constexpr uint32_t shift = 0x10000000u;
    target += shift;
    S.cycle_now += shift;
    for (spc_timer& t : S.timer) t.stamp += shift;
    dsp_rebase_sync_stamp();
  }
  S.cycle_target = target;
  S.cycles_left = int32_t(S.cycle_now - S.cycle_target);
  spc_execute();
  S.cycle_now = S.cycle_target + uint32_t(S.cycles_left);
}

void spc_reset() {
  spc_state_t& s = spc_state;
  s.pc = uint16_t(spc_ipl_rom[62] | spc_ipl_rom[63] << 8);
  s.step = 0;
  s.cycle_now = 6;
  s.cycle_target = 0;
  s.sp = 0xEF;
  s.a = s.x = s.y = 0;
  s.direct_page = 0;
  s.psw = 0;
  s.flag_n = s.flag_v = s.flag_p = s.flag_b = s.flag_h = s.flag_i = s.flag_c = 0;
  s.flag_z = 1;
  spc_ram[0xF1] = 0x80;
  s.high_page = spc_ipl_rom;
  for (spc_timer& t : s.timer) t = {0, 0, 256, 0};
  dsp_last_sync_cycle = 0;
  for (int i = 0; i < 4; i++) s.port_in[i] = s.port_out[i] = 0;
  spc_ram[0xF2] = 0;
  dsp_data_latch = 0;
}

