// The 65c816 instruction set. Every handler is a template specialised on the table it sits in
// (T: 0-3 the native tables X*2+M, 4 emulation), so no handler tests E, M or X at run time; the
// five tables are instantiated from the one opcode list at the bottom of this file.
#include <array>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/sched.h"
#include "frontend/diag.h"

namespace {

// Every handler reads and writes the CPU state through this reference to the global register
// block, so the opcode tables share one copy of A, X, Y, S, D, the banks and the split flag bytes.
cpu_register_block& R = cpu_regs;

// T is the table index. Bit 0 set means an 8-bit accumulator and bit 1 set means 8-bit index
// registers, and 4 means emulation, where both are 8-bit. For example, T=2 gives M16 true and X16
// false, which matches cpu_optable_select's X*2+M = 1*2+0.
template <int T>
struct Cfg {
  static constexpr bool E = T == 4;
  static constexpr bool M16 = !E && !(T & 1);
  static constexpr bool X16 = !E && !(T & 2);
};

// Each internal operation adds 6 to cpu_counter. cpu_position() adds that counter to event_cycle,
// so a handler that charges time mid-instruction moves the position the rest of the system sees.
inline void io(int n = 1) { cpu_counter += 6 * n; }
// PC wraps inside the program bank and never carries into PB: 0xFFFF advanced by 2 gives 0x0001.
inline void advance(uint32_t n) { R.pc = (R.pc + n) & 0xFFFF; }
// Operands are read relative to the opcode address, before advance() moves PC. The offset wraps in
// 16 bits, so an operand that straddles the end of the bank comes from the start of the same bank.
inline uint32_t pc_address(uint32_t offset) { return R.pb_shifted | ((R.pc + offset) & 0xFFFF); }
[[gnu::always_inline]] inline uint8_t operand8() { return bus_read_byte(pc_address(1)); }
[[gnu::always_inline]] inline uint32_t operand16() { return bus_read_word_bank(pc_address(1)); }
[[gnu::always_inline]] inline uint32_t operand24() { return bus_read_long_bank(pc_address(1)); }
// True when the low byte of D is non-zero. Such a direct page costs one extra internal operation
// in dp_address and dp_indexed.
inline bool dl() { return R.d & 0xFF; }
// Only bits 8-15 are compared. 0x12FF and 0x1300 count as crossed, and so do 0x00FFFF and
// 0x010000, because their middle bytes differ.
inline bool page_crossed(uint32_t base, uint32_t address) { return (base ^ address) & 0xFF00; }

template <bool W>
constexpr uint32_t width_mask = W ? 0xFFFF : 0xFF;
template <bool W>
constexpr uint32_t sign_bit = W ? 0x8000 : 0x80;

// Z is stored inverted: flag_z is zero exactly when the result is zero. In 16-bit mode it ORs both
// bytes, so 0x0100 gives flag_z 0x01 (Z clear). flag_n takes the high byte, so bit 7 of flag_n is
// bit 15 of the result.
template <bool W>
inline void set_nz(uint32_t v) {
  if constexpr (W) {
    R.flag_n = uint8_t(v >> 8);
    R.flag_z = uint8_t(v | v >> 8);
  } else {
    R.flag_n = uint8_t(v);
    R.flag_z = uint8_t(v);
  }
}

// 8-bit results leave B alone; index registers have no high byte to keep.
template <bool W>
inline void set_a(uint32_t v) {
  // For example, A=0x12FF with an 8-bit v of 0x34 gives 0x1234. A 16-bit value replaces all 16
  // bits.
  R.a = W ? v & 0xFFFF : (R.a & 0xFF00) | (v & 0xFF);
}

template <bool W>
[[gnu::always_inline]] inline uint32_t read_data(uint32_t a) {
  return W ? bus_read_word(a) : bus_read_byte(a);
}

template <bool W>
[[gnu::always_inline]] inline void write_data(uint32_t a, uint32_t v) {
  // Stores go low byte first, with the high byte at the next 24-bit address, so 0xFFFFFF wraps to
  // 0. Read-modify-write in rmw() writes back in the opposite order.
  bus_write_byte(a, uint8_t(v));
  if constexpr (W) bus_write_byte((a + 1) & 0xFFFFFF, uint8_t(v >> 8));
}

// ---- Stack ---------------------------------------------------------------------------------

inline void push_bus(uint8_t v) {
  // S points at the next free byte: a push writes and then decrements, and a pull increments and
  // then reads. Both wrap in 16 bits, so S=0x0000 becomes 0xFFFF.
  bus_write_byte(R.s, v);
  R.s = (R.s - 1) & 0xFFFF;
}

inline uint8_t pull_bus() {
  R.s = (R.s + 1) & 0xFFFF;
  return bus_read_byte(R.s);
}

// Emulation-mode stack bytes go straight to WRAM page 1 at 8 cycles, leaving open bus alone.
template <int T>
inline void push8(uint8_t v) {
  if constexpr (Cfg<T>::E) {
    // S stays in page 1: a push at S=0x100 leaves S at 0x1FF.
    wram[R.s] = v;
    R.s = 0x100 | ((R.s - 1) & 0xFF);
    cpu_counter += 8;
  } else {
    push_bus(v);
  }
}

template <int T>
inline uint8_t pull8() {
  if constexpr (Cfg<T>::E) {
    // Increment first, then read, mirroring push8. S=0x1FF wraps to 0x100 before the read.
    R.s = 0x100 | ((R.s + 1) & 0xFF);
    cpu_counter += 8;
    return wram[R.s];
  } else {
    return pull_bus();
  }
}

// Two bytes, high first. In emulation mode the second address is S-1 in 16 bits (it may leave
// page 1) and only the low byte of S moves.
template <int T>
inline void push16(uint32_t v) {
  // For example, at S=0x100 the high byte goes to 0x100 and the low byte to 0x00FF in page 0, and
  // S becomes 0x1FE.
  if constexpr (Cfg<T>::E) {
    wram[R.s] = uint8_t(v >> 8);
    wram[(R.s - 1) & 0xFFFF] = uint8_t(v);
    cpu_counter += 16;
    R.s = 0x100 | ((R.s - 2) & 0xFF);
  } else {
    push_bus(uint8_t(v >> 8));
    push_bus(uint8_t(v));
  }
}

template <int T>
inline uint32_t pull16() {
  if constexpr (Cfg<T>::E) {
    // The low byte comes from S+1 and the high byte from S+2, both in 16 bits. At S=0x1FF they are
    // read from 0x200 and 0x201, and S becomes 0x101.
    uint32_t v = wram[(R.s + 1) & 0xFFFF] | wram[(R.s + 2) & 0xFFFF] << 8;
    cpu_counter += 16;
    R.s = 0x100 | ((R.s + 2) & 0xFF);
    return v;
  } else {
    // The low byte is pulled in its own statement because the two operands of | are unsequenced in
    // C++. Writing both pulls in one expression would leave the byte order undefined.
    uint32_t lo = pull_bus();
    return lo | pull_bus() << 8;
  }
}

// ---- Addressing modes ------------------------------------------------------------------------
// ea() reads the operand, advances PC, charges the mode's internal operations and returns the
// 24-bit effective address. K tells reads from stores and read-modify-writes (their page-cross
// terms differ); W is the data width.

enum Access { Read, Write, Modify };

template <int T>
[[gnu::always_inline]] inline uint32_t dp_pointer16(uint32_t p) {
  // The emulation/native choice is made at compile time. Emulation reads the pointer through
  // bus_read_word_bank and native through bus_read_word.
  return Cfg<T>::E ? bus_read_word_bank(p) : bus_read_word(p);
}

template <int T>
[[gnu::always_inline]] inline uint32_t dp_pointer24(uint32_t p) {
  return Cfg<T>::E ? bus_read_long_bank(p) : bus_read_long(p);
}

// The address has no bank bits, so the direct page is always in bank 0. D=0x2001 with operand 0xFF
// gives 0x2100 plus one internal operation for the non-zero DL. D=0xFFF0 with operand 0x20 wraps
// to 0x0010.
[[gnu::always_inline]] inline uint32_t dp_address() {
  uint32_t op = operand8();
  advance(2);
  if (dl()) io();
  return (R.d + op) & 0xFFFF;
}

// Emulation mode with a page-aligned D wraps the indexed address within the direct page.
template <int T>
[[gnu::always_inline]] inline uint32_t dp_indexed(uint32_t index) {
  // Indexing always costs one internal operation, and a non-zero DL costs another.
  uint32_t op = operand8();
  advance(2);
  io();
  if constexpr (Cfg<T>::E) {
    // For example, D=0x0100, operand 0xF0 and X=0x20 give 0x0110, not 0x0210. This path returns
    // before the DL check, which is harmless because DL is zero here.
    if (!dl()) return (R.d & 0xFF00) | ((op + index) & 0xFF);
  }
  if (dl()) io();
  return (R.d + op + index) & 0xFFFF;
}

template <int T, Access K, bool W>
[[gnu::always_inline]] inline uint32_t indexed_absolute(uint32_t base, uint32_t index) {
  // The index may carry into the bank byte, and the sum wraps at 0xFFFFFF.
  uint32_t a = (base + index) & 0xFFFFFF;
  // A read costs an extra operation only with 16-bit index registers and a page cross. A store or
  // modify always costs one, plus another on a cross when the data is 16-bit. For example, base
  // 0x7E12F0 plus X=0x20 crosses to 0x7E1310.
  if constexpr (K == Read) {
    if (Cfg<T>::X16 && page_crossed(base, a)) io();
  } else {
    io();
    if (W && page_crossed(base, a)) io();
  }
  return a;
}

// Every addressing-mode struct exposes the same ea<T,K,W>() signature, so rd, st and rmw can take
// any mode as a type parameter even where a mode ignores T, K or W.
struct Dp {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return dp_address(); }
};
struct DpX {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return dp_indexed<T>(R.x); }
};
struct DpY {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return dp_indexed<T>(R.y); }
};
struct DpInd {
  // The 16-bit pointer is read from the direct page and placed in the data bank.
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return R.db_shifted | dp_pointer16<T>(dp_address()); }
};
struct DpXInd {
  // X is added before the pointer is read: the index chooses which direct-page pointer is used.
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return R.db_shifted | dp_pointer16<T>(dp_indexed<T>(R.x)); }
};
struct DpIndY {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() {
    // Y is added after the pointer is read and may carry out of DB into the next bank.
    uint32_t base = R.db_shifted | dp_pointer16<T>(dp_address());
    uint32_t a = (base + R.y) & 0xFFFFFF;
    // Unlike indexed_absolute, stores and modifies here pay only on a page cross and have no
    // unconditional extra operation. Reads pay only with 16-bit index registers.
    if (K == Read ? Cfg<T>::X16 && page_crossed(base, a) : page_crossed(base, a)) io();
    return a;
  }
};
struct DpIndL {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return dp_pointer24<T>(dp_address()); }
};
struct DpIndLY {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return (dp_pointer24<T>(dp_address()) + R.y) & 0xFFFFFF; }
};
struct Abs {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() {
    // The operand is fetched before advance(3) so it is read relative to the opcode. The result is
    // in the data bank.
    uint32_t op = operand16();
    advance(3);
    return R.db_shifted | op;
  }
};
struct AbsX {
  // Abs::ea does the fetch and advance. indexed_absolute then adds the index and charges the
  // page-cross terms for the access kind.
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return indexed_absolute<T, K, W>(Abs::ea<T, K, W>(), R.x); }
};
struct AbsY {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return indexed_absolute<T, K, W>(Abs::ea<T, K, W>(), R.y); }
};
struct Long {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() {
    // A full 24-bit address is taken from the instruction, and the instruction is 4 bytes long.
    uint32_t op = operand24();
    advance(4);
    return op;
  }
};
struct LongX {
  // X may carry across banks. The sum wraps at 0xFFFFFF.
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() { return (Long::ea<T, K, W>() + R.x) & 0xFFFFFF; }
};
struct Sr {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() {
    // The operand is added to S in bank 0. For example, S=0x1FF0 with operand 3 gives 0x1FF3. One
    // internal operation is charged.
    uint32_t op = operand8();
    advance(2);
    io();
    return (R.s + op) & 0xFFFF;
  }
};
struct SrIndY {
  template <int T, Access K, bool W>
  [[gnu::always_inline]] static uint32_t ea() {
    // A second internal operation is always charged, whether or not the page is crossed. The
    // pointer read from the stack is placed in DB and then Y is added in 24 bits.
    uint32_t p = Sr::ea<T, K, W>();
    io();
    return ((R.db_shifted | bus_read_word(p)) + R.y) & 0xFFFFFF;
  }
};

// ---- Data operations -----------------------------------------------------------------------

template <bool W>
void adc(uint32_t m) {
  // m must already be width-sized: rd supplies a byte or a word from read_data and imm a matching
  // operand.
  const uint32_t mask = width_mask<W>;
  uint32_t a = R.a & mask, r, carry = R.flag_c ? 1 : 0;
  // Decimal mode adds nibble by nibble with a decimal carry. For example, 8-bit 0x19 + 0x28 with C
  // clear: the low nibble gives 17, which is over 9, so it carries and keeps (17+6)&0xF=7. The
  // high nibble gives 1+2+1=4, for a result of 0x47.
  if (R.flag_d) {
    r = 0;
    for (int shift = 0; shift < (W ? 16 : 8); shift += 4) {
      uint32_t t = ((a >> shift) & 0xF) + ((m >> shift) & 0xF) + carry;
      carry = t > 9;
      r |= (carry ? (t + 6) & 0xF : t) << shift;
    }
  } else {
    // In binary mode the carry is whatever passes the width: 8-bit 0xFF + 0x01 gives 0x100, so C
    // is set and the result is 0.
    r = a + m + carry;
    carry = r > mask;
    r &= mask;
  }
  R.flag_c = carry;
  // V is set when both inputs share a sign and the result's sign differs: 0x7F + 0x01 = 0x80 sets
  // V. In decimal mode it is computed from the decimal result r.
  R.flag_v = (~(a ^ m) & (a ^ r) & sign_bit<W>) ? 1 : 0;
  set_a<W>(r);
  set_nz<W>(r);
}

template <bool W>
void sbc(uint32_t m) {
  const uint32_t mask = width_mask<W>;
  uint32_t a = R.a & mask, r;
  // The 65c816 carry is an inverted borrow: C set means nothing is borrowed.
  int borrow = R.flag_c ? 0 : 1;
  // For example, decimal 0x20 - 0x01 with C set: the low nibble is -1, which borrows, and
  // (-1-6)&0xF=9. The high nibble is 2-0-1=1, so the result is 0x19.
  if (R.flag_d) {
    r = 0;
    for (int shift = 0; shift < (W ? 16 : 8); shift += 4) {
      int t = int((a >> shift) & 0xF) - int((m >> shift) & 0xF) - borrow;
      borrow = t < 0 || (t & 0xF) > 9;
      r |= uint32_t((borrow ? t - 6 : t) & 0xF) << shift;
    }
  } else {
    // The signed 64-bit difference makes a negative result, and so the borrow, visible without
    // unsigned wraparound.
    int64_t d = int64_t(a) - int64_t(m) - borrow;
    borrow = d < 0;
    r = uint32_t(d) & mask;
  }
  R.flag_c = !borrow;
  // V is set when the operands differ in sign and the result's sign differs from A.
  R.flag_v = ((a ^ m) & (a ^ r) & sign_bit<W>) ? 1 : 0;
  set_a<W>(r);
  set_nz<W>(r);
}

template <bool W>
void compare(uint32_t r, uint32_t m) {
  r &= width_mask<W>;
  R.flag_c = r >= m;
  set_nz<W>((r - m) & width_mask<W>);
}

struct Lda {
  // The index field decides whether an operation's width follows X (index registers) or M
  // (accumulator); see wide.
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { set_a<W>(m), set_nz<W>(m); }
};
struct Ldx {
  static constexpr bool index = true;
  // The loaded value replaces X whole, because it is already width-sized from the read or the
  // immediate.
  template <bool W>
  static void apply(uint32_t m) { R.x = m, set_nz<W>(m); }
};
struct Ldy {
  static constexpr bool index = true;
  template <bool W>
  static void apply(uint32_t m) { R.y = m, set_nz<W>(m); }
};
struct Ora {
  static constexpr bool index = false;
  // The logical operations finish through Lda::apply, so in 8-bit mode they keep B just as a load
  // does.
  template <bool W>
  static void apply(uint32_t m) { Lda::apply<W>((R.a | m) & width_mask<W>); }
};
struct And {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { Lda::apply<W>(R.a & m & width_mask<W>); }
};
struct Eor {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { Lda::apply<W>((R.a ^ m) & width_mask<W>); }
};
struct Adc {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { adc<W>(m); }
};
struct Sbc {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { sbc<W>(m); }
};
struct Cmp {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { compare<W>(R.a, m); }
};
struct Cpx {
  static constexpr bool index = true;
  template <bool W>
  static void apply(uint32_t m) { compare<W>(R.x, m); }
};
struct Cpy {
  static constexpr bool index = true;
  template <bool W>
  static void apply(uint32_t m) { compare<W>(R.y, m); }
};
struct Bit {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) {
    R.flag_z = (R.a & m & width_mask<W>) ? 1 : 0;
    R.flag_n = uint8_t(W ? m >> 8 : m);
    R.flag_v = (m & (W ? 0x4000 : 0x40)) ? 1 : 0;
  }
};
struct BitImm {
  static constexpr bool index = false;
  template <bool W>
  static void apply(uint32_t m) { R.flag_z = (R.a & m & width_mask<W>) ? 1 : 0; }
};

struct Sta {
  static constexpr bool index = false;
  // st() passes this value to write_data, which writes only the low byte or two, so in 8-bit mode
  // STA stores just the low byte of A.
  static uint32_t value() { return R.a; }
};
struct Stz {
  static constexpr bool index = false;
  static uint32_t value() { return 0; }
};
struct Stx {
  static constexpr bool index = true;
  static uint32_t value() { return R.x; }
};
struct Sty {
  static constexpr bool index = true;
  static uint32_t value() { return R.y; }
};

// Read-modify-write operations map the old value to the one written back.
struct Asl {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    R.flag_c = (v & sign_bit<W>) ? 1 : 0;
    v = (v << 1) & width_mask<W>;
    set_nz<W>(v);
    return v;
  }
};
struct Lsr {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    // No mask is needed because v is already width-sized. The top bit becomes 0, so N always ends
    // up clear.
    R.flag_c = v & 1;
    v >>= 1;
    set_nz<W>(v);
    return v;
  }
};
struct Rol {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    uint32_t r = ((v << 1) | (R.flag_c ? 1 : 0)) & width_mask<W>;
    R.flag_c = (v & sign_bit<W>) ? 1 : 0;
    set_nz<W>(r);
    return r;
  }
};
struct Ror {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    // The old carry enters the top bit of the current width: 8-bit v=0x01 with C set gives 0x80
    // and sets C again.
    uint32_t r = (v >> 1) | (R.flag_c ? sign_bit<W> : 0);
    R.flag_c = v & 1;
    set_nz<W>(r);
    return r;
  }
};
struct Inc {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    v = (v + 1) & width_mask<W>;
    set_nz<W>(v);
    return v;
  }
};
struct Dec {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    v = (v - 1) & width_mask<W>;
    set_nz<W>(v);
    return v;
  }
};
struct Tsb {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    // Z is tested against the value before it is changed. N and V are untouched.
    R.flag_z = (R.a & v & width_mask<W>) ? 1 : 0;
    return (v | R.a) & width_mask<W>;
  }
};
struct Trb {
  template <bool W>
  static uint32_t apply(uint32_t v) {
    R.flag_z = (R.a & v & width_mask<W>) ? 1 : 0;
    return v & ~R.a & width_mask<W>;
  }
};

// Index-register operations take the X width and all others the M width. In emulation both are
// false.
template <int T, class Op>
constexpr bool wide = Op::index ? Cfg<T>::X16 : Cfg<T>::M16;

template <int T, class Op, class Mode>
void rd() {
  constexpr bool W = wide<T, Op>;
  // ea() runs first: it fetches the operand, advances PC and charges the mode's operations, and
  // only then is the data read and applied.
  Op::template apply<W>(read_data<W>(Mode::template ea<T, Read, W>()));
}

template <int T, class Op>
void imm() {
  constexpr bool W = wide<T, Op>;
  // The immediate size follows the width. LDA # is 3 bytes with a 16-bit A and 2 with an 8-bit A,
  // so PC only stays in step if the table in use matches M and X.
  uint32_t m = W ? operand16() : operand8();
  advance(W ? 3 : 2);
  Op::template apply<W>(m);
}

template <int T, class Op, class Mode>
void st() {
  constexpr bool W = wide<T, Op>;
  write_data<W>(Mode::template ea<T, Write, W>(), Op::value());
}

// 16-bit results are written back high byte first.
template <int T, class Op, class Mode>
void rmw() {
  // The width is always the accumulator's, since no read-modify-write acts on index registers. One
  // internal operation sits between the read and the write-back.
  constexpr bool W = Cfg<T>::M16;
  uint32_t a = Mode::template ea<T, Modify, W>();
  uint32_t r = Op::template apply<W>(read_data<W>(a));
  io();
  if constexpr (W) bus_write_byte((a + 1) & 0xFFFFFF, uint8_t(r >> 8));
  bus_write_byte(a, uint8_t(r));
}

template <int T, class Op>
void rmw_a() {
  // This is a one-byte instruction charging two internal operations. set_a keeps B when A is
  // 8-bit.
  constexpr bool W = Cfg<T>::M16;
  advance(1);
  io(2);
  set_a<W>(Op::template apply<W>(R.a & width_mask<W>));
}

// INX, INY, DEX, DEY.
template <int T, uint32_t cpu_register_block::*Reg, int Step>
void step_index() {
  // Step is converted to unsigned and the mask wraps the result: DEX with 8-bit X=0x00 gives 0xFF,
  // and INY with 16-bit Y=0xFFFF gives 0.
  constexpr bool W = Cfg<T>::X16;
  advance(1);
  io(2);
  R.*Reg = (R.*Reg + Step) & width_mask<W>;
  set_nz<W>(R.*Reg);
}

// ---- Transfers -------------------------------------------------------------------------------

template <int T, uint32_t cpu_register_block::*Dst, uint32_t cpu_register_block::*Src>
void transfer_index() {  // TAX, TAY, TXY, TYX: at the index width
  // With 16-bit index registers TAX/TAY copy all 16 bits of A, including B, whatever M says. For
  // example, A=0x1234 gives X=0x1234 even with an 8-bit accumulator.
  constexpr bool W = Cfg<T>::X16;
  advance(1);
  io();
  R.*Dst = R.*Src & width_mask<W>;
  set_nz<W>(R.*Dst);
}

template <int T, uint32_t cpu_register_block::*Src>
void transfer_to_a() {  // TXA, TYA: at the accumulator width
  // The whole index register is passed to set_a, which keeps B when A is 8-bit. N and Z are taken
  // at the accumulator width.
  constexpr bool W = Cfg<T>::M16;
  advance(1);
  io();
  set_a<W>(R.*Src);
  set_nz<W>(R.*Src & width_mask<W>);
}

template <int T>
void tsx() {
  advance(1);
  io();
  // With 8-bit index registers only the low byte of S reaches X.
  R.x = R.s & width_mask<Cfg<T>::X16>;
  set_nz<Cfg<T>::X16>(R.x);
}

template <uint32_t cpu_register_block::*Dst, uint32_t cpu_register_block::*Src>
void transfer16() {  // TSC, TCD, TDC
  advance(1);
  io();
  R.*Dst = R.*Src & 0xFFFF;
  set_nz<true>(R.*Dst);
}

template <int T, uint32_t cpu_register_block::*Src>
void transfer_to_s() {  // TCS, TXS: emulation keeps S in page 1
  advance(1);
  io();
  // No flags change. For example, in emulation TCS with A=0x1234 sets S to 0x0134.
  R.s = Cfg<T>::E ? 0x100 | (R.*Src & 0xFF) : R.*Src & 0xFFFF;
}

// The bytes are swapped, and N/Z come from the new low byte (the old B) regardless of M. For
// example, A=0x12AB becomes 0xAB12, with N and Z both clear.
void xba() {
  advance(1);
  io(2);
  R.a = ((R.a >> 8) | (R.a << 8)) & 0xFFFF;
  set_nz<false>(R.a & 0xFF);
}

// ---- Branches and jumps ----------------------------------------------------------------------

enum Condition { BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ, BRA };

template <Condition C>
inline bool holds() {
  // flag_z is non-zero when Z is clear, so BNE branches on a non-zero flag_z. N is bit 7 of
  // flag_n. Any other value, such as BRA, always branches.
  switch (C) {
    case BPL: return !(R.flag_n & 0x80);
    case BMI: return R.flag_n & 0x80;
    case BVC: return !R.flag_v;
    case BVS: return R.flag_v;
    case BCC: return !R.flag_c;
    case BCS: return R.flag_c;
    case BNE: return R.flag_z;
    case BEQ: return !R.flag_z;
    default: return true;
  }
}

template <int T, Condition C>
void branch() {
  // The offset is signed and taken from the PC after the two-byte instruction, so 0xFE branches
  // back to the branch itself.
  int8_t offset = int8_t(operand8());
  advance(2);
  // An untaken branch costs nothing beyond its fetches.
  if (!holds<C>()) return;
  uint32_t next = R.pc;
  R.pc = (R.pc + offset) & 0xFFFF;
  io();
  // A taken branch costs one operation. Emulation adds one more when the target's page differs
  // from the next instruction's: for example, 0x80F0 plus 0x20 goes to 0x8110.
  if (Cfg<T>::E && page_crossed(next, R.pc)) io();
}

void brl() {
  // The 16-bit offset wraps inside the bank, so it works as a signed offset: with PC 0x8003 after
  // the instruction, offset 0xFFFD lands on 0x8000.
  uint32_t offset = operand16();
  advance(3);
  io();
  R.pc = (R.pc + offset) & 0xFFFF;
}

// PC is replaced outright, so no advance is needed. PB is kept.
void jmp() { R.pc = operand16(); }

// The operand is a 16-bit bank-0 address holding the new PC. PB is kept.
void jmp_indirect() { R.pc = bus_read_word(operand16()); }

void jmp_indexed_indirect() {
  uint32_t op = operand16();
  io();
  // The pointer is taken from the program bank, with operand+X wrapped in 16 bits, after one
  // internal operation.
  R.pc = bus_read_word(R.pb_shifted | ((op + R.x) & 0xFFFF));
}

void jml() {
  uint32_t target = operand24();
  // JML replaces both the program bank and PC from the 24-bit operand.
  R.pb_shifted = target & 0xFF0000;
  R.pc = target & 0xFFFF;
}

void jml_indirect() {
  // The three-byte target is read from the bank-0 address in the operand.
  uint32_t target = bus_read_long(operand16());
  R.pb_shifted = target & 0xFF0000;
  R.pc = target & 0xFFFF;
}

template <int T>
void jsr() {
  uint32_t target = operand16();
  // advance(2) leaves PC on the last operand byte, and that address is pushed. For example, a JSR
  // at 0x8000 pushes 0x8002, and RTS adds one to return to 0x8003.
  advance(2);
  io();
  push8<T>(uint8_t(R.pc >> 8));
  push8<T>(uint8_t(R.pc));
  R.pc = target;
}

template <int T>
void jsr_indexed_indirect() {
  // The low operand byte is read first and the return address is pushed. Only then is the high
  // byte read from PB|PC, where PC now points at it. X is added to the assembled operand in 16
  // bits within the program bank.
  uint32_t lo = operand8();
  advance(2);
  push16<T>(R.pc);
  uint32_t hi = bus_read_byte(R.pb_shifted | R.pc);
  io();
  R.pc = bus_read_word(R.pb_shifted | (((lo | hi << 8) + R.x) & 0xFFFF));
}

// JSL and RTL use the bus with a 16-bit S even in emulation mode, then put S back in page 1.
template <int T>
inline void stack_back_to_page1() {
  if constexpr (Cfg<T>::E) R.s = 0x100 | (R.s & 0xFF);
}

template <int T>
void jsl() {
  // advance(3) leaves PC on the bank operand byte, which is read only after PB has been pushed.
  // The pushed PC is the address of the last instruction byte, and RTL adds one.
  uint32_t target = operand16();
  advance(3);
  push_bus(uint8_t(R.pb_shifted >> 16));
  io();
  uint32_t bank = bus_read_byte(R.pb_shifted | R.pc);
  push_bus(uint8_t(R.pc >> 8));
  push_bus(uint8_t(R.pc));
  // The pushes use push_bus and a 16-bit S. For example, emulation S=0x101 writes 0x101, 0x100 and
  // 0x0FF, reaching 0x00FE, which this call moves back to 0x01FE.
  stack_back_to_page1<T>();
  R.pb_shifted = bank << 16;
  R.pc = target;
}

template <int T>
void rts() {
  io(2);
  uint32_t lo = pull8<T>();
  uint32_t v = lo | pull8<T>() << 8;
  io();
  // The pulled address plus one wraps inside the bank, and PB is kept.
  R.pc = (v + 1) & 0xFFFF;
}

template <int T>
void rtl() {
  io(2);
  // Low, high and bank bytes are pulled through the bus with a 16-bit S, like JSL. Page 1 is
  // restored afterwards in emulation.
  uint32_t lo = pull_bus();
  uint32_t v = lo | pull_bus() << 8;
  R.pb_shifted = pull_bus() << 16;
  stack_back_to_page1<T>();
  R.pc = (v + 1) & 0xFFFF;
}

// The common ending of REP, PLP and RTI (check_i) and of SEP: a cleared I lets a pending IRQ
// in after one more instruction; native mode re-picks the table by M and X.
template <int T>
inline void status_changed(bool i_was_set, bool check_i) {
  // The emulation table does not depend on M or X, so only native mode reselects.
  if constexpr (!Cfg<T>::E) cpu_select_table();
  if (check_i && i_was_set && !R.flag_i) cpu_schedule_enabling_irq();
}

template <int T>
void rti() {
  io(2);
  bool i_was_set = R.flag_i;
  // P is pulled first and then PC. Unlike RTS, nothing is added to the pulled PC.
  cpu_unpack_p(pull8<T>());
  uint32_t lo = pull8<T>();
  R.pc = lo | pull8<T>() << 8;
  // Native mode pulls a fourth byte for PB; emulation pulls three and leaves PB as it was.
  if constexpr (!Cfg<T>::E) R.pb_shifted = pull8<T>() << 16;
  status_changed<T>(i_was_set, true);
}

template <int T, bool Cop>
void software_interrupt() {
  // The signature byte is read and discarded. The pushed PC points past the two-byte instruction.
  operand8();
  advance(2);
  if constexpr (Cfg<T>::E) {
    push8<T>(uint8_t(R.pc >> 8));
    push8<T>(uint8_t(R.pc));
    // P is pushed with the BRK flag argument true. The vector is read from bank 0: 0xFFF4/0xFFFE
    // in emulation, or 0xFFE4/0xFFE6 natively after PB is pushed.
    push8<T>(cpu_pack_p(true));
    R.pc = bus_read_word(Cop ? 0xFFF4 : 0xFFFE);
  } else {
    push8<T>(uint8_t(R.pb_shifted >> 16));
    push8<T>(uint8_t(R.pc >> 8));
    push8<T>(uint8_t(R.pc));
    push8<T>(cpu_pack_p(true));
    R.pc = bus_read_word(Cop ? 0xFFE4 : 0xFFE6);
  }
  R.pb_shifted = 0;
  R.flag_i = 0xFF;
  R.flag_d = 0;
}

// ---- Stack instructions ----------------------------------------------------------------------

template <int T>
void pha() {
  advance(1);
  io();
  // The push width follows M: one byte with an 8-bit accumulator, two with a 16-bit one.
  if constexpr (Cfg<T>::M16) push16<T>(R.a); else push8<T>(uint8_t(R.a));
}

template <int T, uint32_t cpu_register_block::*Reg>
void push_index() {  // PHX, PHY
  advance(1);
  io();
  if constexpr (Cfg<T>::X16) push16<T>(R.*Reg); else push8<T>(uint8_t(R.*Reg));
}

template <int T, uint32_t cpu_register_block::*Bank>
void push_bank() {  // PHB, PHK
  advance(1);
  io();
  // Bits 16-23 of the shifted bank field are pushed, so PHK pushes PB and PHB pushes DB.
  push8<T>(uint8_t(R.*Bank >> 16));
}

template <int T>
void php() {
  advance(1);
  io();
  // P is packed with the BRK flag argument true, which in emulation puts B in the pushed byte.
  push8<T>(cpu_pack_p(true));
}

template <int T>
void phd() {
  advance(1);
  io();
  // D is always pushed as 16 bits, whatever M and X say.
  push16<T>(R.d);
}

template <int T>
void pea() {
  // The operand itself is pushed; no memory is read for it.
  uint32_t v = operand16();
  advance(3);
  push16<T>(v);
}

template <int T>
void pei() {
  // The 16-bit word at the direct-page address is pushed. dp_address performs the 2-byte advance.
  push16<T>(dp_pointer16<T>(dp_address()));
}

template <int T>
void per() {
  uint32_t offset = operand16();
  advance(3);
  io();
  // The pushed value is the PC after the instruction plus the offset, wrapped in 16 bits: PC
  // 0x8003 with offset 0x0010 pushes 0x8013.
  push16<T>((R.pc + offset) & 0xFFFF);
}

template <int T>
void pla() {
  constexpr bool W = Cfg<T>::M16;
  advance(1);
  io(2);
  // The pull width follows M. In 8-bit mode set_a keeps B.
  uint32_t v = W ? pull16<T>() : pull8<T>();
  set_a<W>(v);
  set_nz<W>(v);
}

template <int T, uint32_t cpu_register_block::*Reg>
void pull_index() {  // PLX, PLY
  constexpr bool W = Cfg<T>::X16;
  advance(1);
  io(2);
  // The pulled value replaces the register whole, one byte or two by the index width.
  R.*Reg = W ? pull16<T>() : pull8<T>();
  set_nz<W>(R.*Reg);
}

template <int T>
void plb() {
  advance(1);
  io(2);
  uint32_t v = pull8<T>();
  // N/Z always come from the 8-bit bank value, even in 16-bit modes.
  R.db_shifted = v << 16;
  set_nz<false>(v);
}

template <int T>
void pld() {
  advance(1);
  io(2);
  // D is always pulled as 16 bits and N/Z are set from all of it.
  R.d = pull16<T>();
  set_nz<true>(R.d);
}

template <int T>
void plp() {
  advance(1);
  io();
  bool i_was_set = R.flag_i;
  // unpack may change M and X, so status_changed must follow to reselect the table and handle I.
  cpu_unpack_p(pull8<T>());
  status_changed<T>(i_was_set, true);
}

// ---- Status and mode -------------------------------------------------------------------------

template <uint8_t cpu_register_block::*Flag, uint8_t Value>
void set_flag() {  // CLC SEC CLD SED CLV SEI
  advance(1);
  io();
  R.*Flag = Value;
}

void cli() {
  advance(1);
  io();
  if (R.flag_i) {
    R.flag_i = 0;
    cpu_schedule_enabling_irq();
  }
}

void nop() {
  advance(1);
  io();
}

template <int T, bool Set>
void rep_sep() {
  uint8_t bits = operand8();
  advance(2);
  io();
  bool i_was_set = R.flag_i;
  // REP and SEP work on the packed P byte, so the operand bits follow the P layout. For example,
  // native REP #$30 clears M and X, and status_changed then selects the m0x0 table.
  uint8_t p = cpu_pack_p(false);
  cpu_unpack_p(Set ? p | bits : p & ~bits);
  status_changed<T>(i_was_set, !Set);
}

void xce() {
  advance(1);
  io();
  // XCE swaps C and E. Entering emulation sets C from the old E (0), forces M and X, clears the
  // high bytes of X and Y, and moves S into page 1; A is left whole.
  if (!R.flag_e && R.flag_c) {
    R.flag_e = 0xFF;
    R.flag_c = 0;
    R.flag_m = R.flag_x = 0xFF;
    R.x &= 0xFF;
    R.y &= 0xFF;
    R.s = 0x100 | (R.s & 0xFF);
    R.optable = cpu_optable_emulation.data();
  } else if (R.flag_e && !R.flag_c) {
    R.flag_e = 0;
    R.flag_c = 0xFF;
    R.flag_m = R.flag_x = 0xFF;
    R.optable = cpu_optable_m1x1.data();
  }
}

// One byte per pass; between bytes the pending event may run, after which the executor fetches
// the same MVN/MVP again and carries on.
template <bool X16, int Step>
void block_move() {
  for (;;) {
    // The operand is read again on every pass. Its low byte is the destination bank, which also
    // becomes DB, and its high byte is the source bank. Each byte goes from source:X to
    // destination:Y.
    uint32_t banks = operand16();
    advance(3);
    R.db_shifted = (banks & 0xFF) << 16;
    uint8_t v = bus_read_byte(((banks >> 8) << 16) | R.x);
    bus_write_byte(R.db_shifted | R.y, v);
    io(2);
    // X and Y step at the index width, so in 8-bit modes they wrap in the low byte. The template
    // takes X16, not T, which makes emulation moves 8-bit.
    R.x = (R.x + Step) & width_mask<X16>;
    R.y = (R.y + Step) & width_mask<X16>;
    // A holds the count minus one. For example, A=2 copies 3 bytes: 2→1, 1→0, then 0→0xFFFF ends
    // the move with PC past the instruction.
    uint32_t count = R.a & 0xFFFF;
    R.a = (count - 1) & 0xFFFF;
    if (count == 0) return;
    // PC goes back to the opcode. If cpu_counter has reached zero the event is due, so the handler
    // returns and the executor fetches this MVN or MVP again.
    R.pc = (R.pc - 3) & 0xFFFF;
    if (cpu_counter >= 0) return;
    // When no event is due, the opcode byte at the rewound PC is read here before the next pass.
    bus_read_byte(R.pb_shifted | R.pc);
  }
}

void wai() {
  // If a timer IRQ is already pending, WAI ends at once as a one-byte instruction with two
  // internal operations.
  if (R.cpu_timeup) {
    advance(1);
    io(2);
    return;
  }
  // PC is not advanced, so it stays on WAI. Raising a negative counter to zero makes the pending
  // event due at once rather than spending the rest of the cycles.
  R.cpu_halt_state = cpu_waiting;
  if (cpu_counter < 0) cpu_counter = 0;
}

// WDM and STP: the program stops with a report.
template <uint8_t Opcode>
void unemulated() {
  dbg_last_value = Opcode;
  // PB goes in bits 24-31 and PC in the low 16, so PB=0x80 with PC=0x1234 gives 0x80001234. PC
  // still points at the opcode.
  dbg_last_address = (R.pb_shifted >> 16) << 24 | R.pc;
  dbg_fatal_cpu_opcode();
}

// ---- The opcode list -------------------------------------------------------------------------

using C = cpu_register_block;

template <int T>
constexpr cpu_optable make_table() {
  // X16 is taken once here because the MVN and MVP handlers are templated on the index width
  // rather than on T.
  constexpr bool X16 = Cfg<T>::X16;
  return {{
      software_interrupt<T, false>,  // 00 BRK
      rd<T, Ora, DpXInd>,            // 01
      software_interrupt<T, true>,   // 02 COP
      rd<T, Ora, Sr>,                // 03
      rmw<T, Tsb, Dp>,               // 04
      rd<T, Ora, Dp>,                // 05
      rmw<T, Asl, Dp>,               // 06
      rd<T, Ora, DpIndL>,            // 07
      php<T>,                        // 08
      imm<T, Ora>,                   // 09
      rmw_a<T, Asl>,                 // 0A
      phd<T>,                        // 0B
      rmw<T, Tsb, Abs>,              // 0C
      rd<T, Ora, Abs>,               // 0D
      rmw<T, Asl, Abs>,              // 0E
      rd<T, Ora, Long>,              // 0F
      branch<T, BPL>,                // 10
      rd<T, Ora, DpIndY>,            // 11
      rd<T, Ora, DpInd>,             // 12
      rd<T, Ora, SrIndY>,            // 13
      rmw<T, Trb, Dp>,               // 14
      rd<T, Ora, DpX>,               // 15
      rmw<T, Asl, DpX>,              // 16
      rd<T, Ora, DpIndLY>,           // 17
      set_flag<&C::flag_c, 0>,       // 18 CLC
      rd<T, Ora, AbsY>,              // 19
      rmw_a<T, Inc>,                 // 1A
      transfer_to_s<T, &C::a>,       // 1B TCS
      rmw<T, Trb, Abs>,              // 1C
      rd<T, Ora, AbsX>,              // 1D
      rmw<T, Asl, AbsX>,             // 1E
      rd<T, Ora, LongX>,             // 1F
      jsr<T>,                        // 20
      rd<T, And, DpXInd>,            // 21
      jsl<T>,                        // 22
      rd<T, And, Sr>,                // 23
      rd<T, Bit, Dp>,                // 24
      rd<T, And, Dp>,                // 25
      rmw<T, Rol, Dp>,               // 26
      rd<T, And, DpIndL>,            // 27
      plp<T>,                        // 28
      imm<T, And>,                   // 29
      rmw_a<T, Rol>,                 // 2A
      pld<T>,                        // 2B
      rd<T, Bit, Abs>,               // 2C
      rd<T, And, Abs>,               // 2D
      rmw<T, Rol, Abs>,              // 2E
      rd<T, And, Long>,              // 2F
      branch<T, BMI>,                // 30
      rd<T, And, DpIndY>,            // 31
      rd<T, And, DpInd>,             // 32
      rd<T, And, SrIndY>,            // 33
      rd<T, Bit, DpX>,               // 34
      rd<T, And, DpX>,               // 35
      rmw<T, Rol, DpX>,              // 36
      rd<T, And, DpIndLY>,           // 37
      set_flag<&C::flag_c, 0xFF>,    // 38 SEC
      rd<T, And, AbsY>,              // 39
      rmw_a<T, Dec>,                 // 3A
      transfer16<&C::a, &C::s>,      // 3B TSC
      rd<T, Bit, AbsX>,              // 3C
      rd<T, And, AbsX>,              // 3D
      rmw<T, Rol, AbsX>,             // 3E
      rd<T, And, LongX>,             // 3F
      rti<T>,                        // 40
      rd<T, Eor, DpXInd>,            // 41
      unemulated<0x42>,              // 42 WDM
      rd<T, Eor, Sr>,                // 43
      block_move<X16, -1>,           // 44 MVP
      rd<T, Eor, Dp>,                // 45
      rmw<T, Lsr, Dp>,               // 46
      rd<T, Eor, DpIndL>,            // 47
      pha<T>,                        // 48
      imm<T, Eor>,                   // 49
      rmw_a<T, Lsr>,                 // 4A
      push_bank<T, &C::pb_shifted>,  // 4B PHK
      jmp,                           // 4C
      rd<T, Eor, Abs>,               // 4D
      rmw<T, Lsr, Abs>,              // 4E
      rd<T, Eor, Long>,              // 4F
      branch<T, BVC>,                // 50
      rd<T, Eor, DpIndY>,            // 51
      rd<T, Eor, DpInd>,             // 52
      rd<T, Eor, SrIndY>,            // 53
      block_move<X16, 1>,            // 54 MVN
      rd<T, Eor, DpX>,               // 55
      rmw<T, Lsr, DpX>,              // 56
      rd<T, Eor, DpIndLY>,           // 57
      cli,                           // 58
      rd<T, Eor, AbsY>,              // 59
      push_index<T, &C::y>,          // 5A PHY
      transfer16<&C::d, &C::a>,      // 5B TCD
      jml,                           // 5C
      rd<T, Eor, AbsX>,              // 5D
      rmw<T, Lsr, AbsX>,             // 5E
      rd<T, Eor, LongX>,             // 5F
      rts<T>,                        // 60
      rd<T, Adc, DpXInd>,            // 61
      per<T>,                        // 62
      rd<T, Adc, Sr>,                // 63
      st<T, Stz, Dp>,                // 64
      rd<T, Adc, Dp>,                // 65
      rmw<T, Ror, Dp>,               // 66
      rd<T, Adc, DpIndL>,            // 67
      pla<T>,                        // 68
      imm<T, Adc>,                   // 69
      rmw_a<T, Ror>,                 // 6A
      rtl<T>,                        // 6B
      jmp_indirect,                  // 6C
      rd<T, Adc, Abs>,               // 6D
      rmw<T, Ror, Abs>,              // 6E
      rd<T, Adc, Long>,              // 6F
      branch<T, BVS>,                // 70
      rd<T, Adc, DpIndY>,            // 71
      rd<T, Adc, DpInd>,             // 72
      rd<T, Adc, SrIndY>,            // 73
      st<T, Stz, DpX>,               // 74
      rd<T, Adc, DpX>,               // 75
      rmw<T, Ror, DpX>,              // 76
      rd<T, Adc, DpIndLY>,           // 77
      set_flag<&C::flag_i, 0xFF>,    // 78 SEI
      rd<T, Adc, AbsY>,              // 79
      pull_index<T, &C::y>,          // 7A PLY
      transfer16<&C::a, &C::d>,      // 7B TDC
      jmp_indexed_indirect,          // 7C
      rd<T, Adc, AbsX>,              // 7D
      rmw<T, Ror, AbsX>,             // 7E
      rd<T, Adc, LongX>,             // 7F
      branch<T, BRA>,                // 80
      st<T, Sta, DpXInd>,            // 81
      brl,                           // 82
      st<T, Sta, Sr>,                // 83
      st<T, Sty, Dp>,                // 84
      st<T, Sta, Dp>,                // 85
      st<T, Stx, Dp>,                // 86
      st<T, Sta, DpIndL>,            // 87
      step_index<T, &C::y, -1>,      // 88 DEY
      imm<T, BitImm>,                // 89
      transfer_to_a<T, &C::x>,       // 8A TXA
      push_bank<T, &C::db_shifted>,  // 8B PHB
      st<T, Sty, Abs>,               // 8C
      st<T, Sta, Abs>,               // 8D
      st<T, Stx, Abs>,               // 8E
      st<T, Sta, Long>,              // 8F
      branch<T, BCC>,                // 90
      st<T, Sta, DpIndY>,            // 91
      st<T, Sta, DpInd>,             // 92
      st<T, Sta, SrIndY>,            // 93
      st<T, Sty, DpX>,               // 94
      st<T, Sta, DpX>,               // 95
      st<T, Stx, DpY>,               // 96
      st<T, Sta, DpIndLY>,           // 97
      transfer_to_a<T, &C::y>,       // 98 TYA
      st<T, Sta, AbsY>,              // 99
      transfer_to_s<T, &C::x>,       // 9A TXS
      transfer_index<T, &C::y, &C::x>,  // 9B TXY
      st<T, Stz, Abs>,               // 9C
      st<T, Sta, AbsX>,              // 9D
      st<T, Stz, AbsX>,              // 9E
      st<T, Sta, LongX>,             // 9F
      imm<T, Ldy>,                   // A0
      rd<T, Lda, DpXInd>,            // A1
      imm<T, Ldx>,                   // A2
      rd<T, Lda, Sr>,                // A3
      rd<T, Ldy, Dp>,                // A4
      rd<T, Lda, Dp>,                // A5
      rd<T, Ldx, Dp>,                // A6
      rd<T, Lda, DpIndL>,            // A7
      transfer_index<T, &C::y, &C::a>,  // A8 TAY
      imm<T, Lda>,                   // A9
      transfer_index<T, &C::x, &C::a>,  // AA TAX
      plb<T>,                        // AB
      rd<T, Ldy, Abs>,               // AC
      rd<T, Lda, Abs>,               // AD
      rd<T, Ldx, Abs>,               // AE
      rd<T, Lda, Long>,              // AF
      branch<T, BCS>,                // B0
      rd<T, Lda, DpIndY>,            // B1
      rd<T, Lda, DpInd>,             // B2
      rd<T, Lda, SrIndY>,            // B3
      rd<T, Ldy, DpX>,               // B4
      rd<T, Lda, DpX>,               // B5
      rd<T, Ldx, DpY>,               // B6
      rd<T, Lda, DpIndLY>,           // B7
      set_flag<&C::flag_v, 0>,       // B8 CLV
      rd<T, Lda, AbsY>,              // B9
      tsx<T>,                        // BA
      transfer_index<T, &C::x, &C::y>,  // BB TYX
      rd<T, Ldy, AbsX>,              // BC
      rd<T, Lda, AbsX>,              // BD
      rd<T, Ldx, AbsY>,              // BE
      rd<T, Lda, LongX>,             // BF
      imm<T, Cpy>,                   // C0
      rd<T, Cmp, DpXInd>,            // C1
      rep_sep<T, false>,             // C2 REP
      rd<T, Cmp, Sr>,                // C3
      rd<T, Cpy, Dp>,                // C4
      rd<T, Cmp, Dp>,                // C5
      rmw<T, Dec, Dp>,               // C6
      rd<T, Cmp, DpIndL>,            // C7
      step_index<T, &C::y, 1>,       // C8 INY
      imm<T, Cmp>,                   // C9
      step_index<T, &C::x, -1>,      // CA DEX
      wai,                           // CB
      rd<T, Cpy, Abs>,               // CC
      rd<T, Cmp, Abs>,               // CD
      rmw<T, Dec, Abs>,              // CE
      rd<T, Cmp, Long>,              // CF
      branch<T, BNE>,                // D0
      rd<T, Cmp, DpIndY>,            // D1
      rd<T, Cmp, DpInd>,             // D2
      rd<T, Cmp, SrIndY>,            // D3
      pei<T>,                        // D4
      rd<T, Cmp, DpX>,               // D5
      rmw<T, Dec, DpX>,              // D6
      rd<T, Cmp, DpIndLY>,           // D7
      set_flag<&C::flag_d, 0>,       // D8 CLD
      rd<T, Cmp, AbsY>,              // D9
      push_index<T, &C::x>,          // DA PHX
      unemulated<0xDB>,              // DB STP
      jml_indirect,                  // DC
      rd<T, Cmp, AbsX>,              // DD
      rmw<T, Dec, AbsX>,             // DE
      rd<T, Cmp, LongX>,             // DF
      imm<T, Cpx>,                   // E0
      rd<T, Sbc, DpXInd>,            // E1
      rep_sep<T, true>,              // E2 SEP
      rd<T, Sbc, Sr>,                // E3
      rd<T, Cpx, Dp>,                // E4
      rd<T, Sbc, Dp>,                // E5
      rmw<T, Inc, Dp>,               // E6
      rd<T, Sbc, DpIndL>,            // E7
      step_index<T, &C::x, 1>,       // E8 INX
      imm<T, Sbc>,                   // E9
      nop,                           // EA
      xba,                           // EB
      rd<T, Cpx, Abs>,               // EC
      rd<T, Sbc, Abs>,               // ED
      rmw<T, Inc, Abs>,              // EE
      rd<T, Sbc, Long>,              // EF
      branch<T, BEQ>,                // F0
      rd<T, Sbc, DpIndY>,            // F1
      rd<T, Sbc, DpInd>,             // F2
      rd<T, Sbc, SrIndY>,            // F3
      pea<T>,                        // F4
      rd<T, Sbc, DpX>,               // F5
      rmw<T, Inc, DpX>,              // F6
      rd<T, Sbc, DpIndLY>,           // F7
      set_flag<&C::flag_d, 0xFF>,    // F8 SED
      rd<T, Sbc, AbsY>,              // F9
      pull_index<T, &C::x>,          // FA PLX
      xce,                           // FB
      jsr_indexed_indirect<T>,       // FC
      rd<T, Sbc, AbsX>,              // FD
      rmw<T, Inc, AbsX>,             // FE
      rd<T, Sbc, LongX>,             // FF
  }};
}

}  // namespace

// Each table's T matches cpu_optable_select's X*2+M: T=1 has M set and X clear, so m1x0; T=4 is
// emulation. make_table is constexpr, so all five tables are built from the one opcode list.
const cpu_optable cpu_optable_m0x0 = make_table<0>();
const cpu_optable cpu_optable_m1x0 = make_table<1>();
const cpu_optable cpu_optable_m0x1 = make_table<2>();
const cpu_optable cpu_optable_m1x1 = make_table<3>();
const cpu_optable cpu_optable_emulation = make_table<4>();
