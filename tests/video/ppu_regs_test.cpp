// PPU registers: the catch-up contract, the write-twice latches, the derived register state,
// the status reads and the reset state.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/sched.h"
#include "tests/video/ppu_fixture.h"
#include "video/render/obj.h"
#include "video/tiles.h"

// --- Catch-up contract ------------------------------------------------------------------------

// A line renderer that records what the catch-up sees of the register under test.
static uint32_t (*probe_getter)();
// Counts how often the catch-up called the line renderer, reset before each write sequence.
static int probe_calls;
// The value the getter returned during the last renderer call, which shows what the begun lines
// were drawn with.
static uint32_t probe_seen;

// Matches the signature of render_mode_lines and ignores every argument. Reading the register
// through probe_getter at draw time is what lets the tests tell whether the catch-up ran before or
// after the new value was stored.
static void probe_lines(render_pixel*, render_pixel*, uint32_t, uint32_t, uint32_t, uint8_t, uint8_t) {
  probe_calls++;
  probe_seen = probe_getter();
}

// One register under test. The same bytes must leave the getter's value equal to its value after
// reset, and the change bytes must alter it; registers with two-byte writes list both bytes in
// write order.
struct CatchupCase {
  const char* name;
  uint32_t address;
  std::vector<uint8_t> same;    // bytes that leave the register as it is after reset
  std::vector<uint8_t> change;  // bytes that change it
  uint32_t (*getter)();
  bool always;  // the register draws the begun lines even when nothing changes
  // Runs before the value is sampled and again before the same bytes are rewritten, so the getter
  // reads the cell that the write lands on.
  void (*prepare)();
  friend void PrintTo(const CatchupCase& c, std::ostream* os) { *os << c.name; }
};

static void no_prepare() {}
// Points VMDATA writes at the start of VRAM, where the VMDATAL and VMDATAH getters look.
static void vram_at_zero() { ppu_vram_addr = 0; }
// Clears the toggle as well as setting the address, so the next bytes start a fresh pair. With
// address 0x100 the OAMDATA_high case expects its byte at ppu_oam[512].
static void oam_at(uint32_t a) { ppu_oam_addr = a, ppu_oam_toggle = 0; }
// Joins OAM bytes 0 and 1 low-first, so the change bytes 1 then 2 give 0x0201, while the same
// bytes 0, 0 keep it at 0.
static uint32_t oam_word0() { return ppu_oam[0] | ppu_oam[1] << 8; }
// Instantiating one function per window register index yields a plain function pointer for the
// getter field.
template <int reg>
static uint32_t window_reg() {
  return ppu_window_regs[reg];
}

// For the two-byte M7A and M7Y the change pair 0 then 1 gives 0x0100. COLDATA 0xFF selects every
// channel at full intensity, while 0x00 selects none and so leaves the fixed colour at 0.
static const CatchupCase catchup_cases[] = {
    {"INIDISP", 0x2100, {0x0F}, {0x0E}, [] { return uint32_t(ppu_inidisp); }, false, no_prepare},
    {"OBSEL", 0x2101, {0}, {0x63}, [] { return uint32_t(ppu_obsel); }, false, no_prepare},
    {"OAMADDL", 0x2102, {0}, {5}, [] { return ppu_oam_addr; }, true, no_prepare},
    {"OAMADDH", 0x2103, {0}, {1}, [] { return ppu_oam_addr; }, true, no_prepare},
    {"OAMDATA_low", 0x2104, {0, 0}, {1, 2}, oam_word0, false, [] { oam_at(0); }},
    {"OAMDATA_high", 0x2104, {0}, {7}, [] { return uint32_t(ppu_oam[512]); }, false, [] { oam_at(0x100); }},
    {"BGMODE", 0x2105, {0}, {1}, [] { return uint32_t(ppu_bgmode); }, false, no_prepare},
    {"MOSAIC", 0x2106, {0}, {0x11}, [] { return uint32_t(ppu_mosaic); }, false, no_prepare},
    {"BG1SC", 0x2107, {0}, {4}, [] { return uint32_t(ppu_bg_layers[0].screen_size); }, false, no_prepare},
    {"BG4SC", 0x210A, {0}, {4}, [] { return uint32_t(ppu_bg_layers[3].screen_size); }, false, no_prepare},
    {"BG12NBA", 0x210B, {0}, {0x21}, [] { return uint32_t(ppu_bg12nba); }, false, no_prepare},
    {"BG34NBA", 0x210C, {0}, {0x21}, [] { return uint32_t(ppu_bg34nba); }, false, no_prepare},
    {"BG1HOFS", 0x210D, {0}, {1}, [] { return ppu_bg_layers[0].hofs; }, false, no_prepare},
    {"BG1VOFS", 0x210E, {0}, {1}, [] { return ppu_bg_layers[0].vofs; }, false, no_prepare},
    {"BG3VOFS", 0x2112, {0}, {1}, [] { return ppu_bg_layers[2].vofs; }, false, no_prepare},
    {"VMDATAL", 0x2118, {0}, {9}, [] { return uint32_t(ppu_vram[0]); }, false, vram_at_zero},
    {"VMDATAH", 0x2119, {0}, {9}, [] { return uint32_t(ppu_vram[1]); }, false, vram_at_zero},
    {"M7SEL", 0x211A, {0}, {1}, [] { return uint32_t(m7_sel); }, false, no_prepare},
    {"M7A", 0x211B, {0, 0}, {0, 1}, [] { return uint32_t(m7_state.a); }, false, no_prepare},
    {"M7Y", 0x2120, {0, 0}, {0, 1}, [] { return uint32_t(m7_state.y); }, false, no_prepare},
    {"CGDATA", 0x2122, {0}, {5}, [] { return uint32_t(ppu_cgram[0]); }, true, [] { ppu_cgram_addr = 0; }},
    {"W12SEL", 0x2123, {0}, {2}, window_reg<ppu_win_w12sel>, false, no_prepare},
    {"WOBJSEL", 0x2125, {0}, {2}, window_reg<ppu_win_wobjsel>, false, no_prepare},
    {"WH0", 0x2126, {0}, {2}, window_reg<ppu_win_wh0>, false, no_prepare},
    {"WH1", 0x2127, {0}, {2}, window_reg<ppu_win_wh1>, false, no_prepare},
    {"WBGLOG", 0x212A, {0}, {2}, window_reg<ppu_win_wbglog>, false, no_prepare},
    {"WOBJLOG", 0x212B, {0}, {2}, window_reg<ppu_win_wobjlog>, false, no_prepare},
    {"TM", 0x212C, {0}, {1}, [] { return uint32_t(ppu_tm); }, false, no_prepare},
    {"TSW", 0x212F, {0}, {1}, [] { return uint32_t(ppu_tsw); }, false, no_prepare},
    {"CGWSEL", 0x2130, {0}, {2}, [] { return uint32_t(ppu_cgwsel); }, false, no_prepare},
    {"CGADSUB", 0x2131, {0}, {2}, [] { return uint32_t(ppu_cgadsub); }, false, no_prepare},
    {"COLDATA", 0x2132, {0x00}, {0xFF}, [] { return ppu_fixed_color; }, true, no_prepare},
    {"SETINI", 0x2133, {0}, {4}, [] { return uint32_t(ppu_setini); }, false, no_prepare},
};

class Catchup : public PpuTest, public ::testing::WithParamInterface<CatchupCase> {
 protected:
  void SetUp() override {
    PpuTest::SetUp();
    write(0x2100, 0x0F);  // drawing, so the catch-up reaches the line renderer
    io_hvbjoy = 0x80;     // V-blank, so VRAM and OAM take data
  }
  // Writes `bytes` with three lines begun and none drawn; returns the register's value before.
  static uint32_t write_with_lines_begun(const std::vector<uint8_t>& bytes) {
    const CatchupCase& c = GetParam();
    probe_getter = c.getter;
    // Prepare must run before the sample, or the getter may read a cell other than the one the
    // write changes.
    c.prepare();
    uint32_t before = c.getter();
    render_mode_lines = probe_lines;
    render_cur_line = 3;
    render_last_line = 0;
    render_pending = 1;
    probe_calls = 0;
    for (uint8_t v : bytes) write(c.address, v);
    return before;
  }
};

// Registers marked always flush the begun lines even when rewritten with their current value. All
// others must leave the pending flag and the drawn-line mark untouched.
TEST_P(Catchup, UnchangedValueNeverDraws) {
  const CatchupCase& c = GetParam();
  uint32_t before = write_with_lines_begun(c.same);
  EXPECT_EQ(c.getter(), before);
  if (c.always) {
    EXPECT_EQ(probe_calls, 1);
    EXPECT_EQ(render_pending, 0);
  } else {
    EXPECT_EQ(probe_calls, 0);
    EXPECT_EQ(render_pending, 1);
    EXPECT_EQ(render_last_line, 0u);
  }
}

// The probe must see the old value, so drawing happens before the store. Afterwards the last drawn
// line has caught up to 3 and nothing is pending.
TEST_P(Catchup, ChangeDrawsTheBegunLinesBeforeStoring) {
  const CatchupCase& c = GetParam();
  uint32_t before = write_with_lines_begun(c.change);
  EXPECT_NE(c.getter(), before);
  EXPECT_EQ(probe_calls, 1);
  EXPECT_EQ(probe_seen, before) << "the begun lines must be drawn with the old value";
  EXPECT_EQ(render_pending, 0);
  EXPECT_EQ(render_last_line, 3u);
  // With nothing pending a change is stored without drawing.
  probe_calls = 0;
  c.prepare();
  for (uint8_t v : c.same) write(c.address, v);
  EXPECT_EQ(probe_calls, 0);
}

// Cases are named by register so failures read as the register name. The names must stay unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registers, Catchup, ::testing::ValuesIn(catchup_cases),
                         [](const ::testing::TestParamInfo<CatchupCase>& info) {
                           return std::string(info.param.name);
                         });

// Address and WRAM port registers never affect the picture.
TEST_F(PpuTest, PortAddressWritesNeverDraw) {
  // Sets up the same pending state as the catch-up cases. The addresses are VMAIN, VMADD, CGADD
  // and the WRAM port registers, none of which should flush.
  render_cur_line = 2;
  render_pending = 1;
  for (uint32_t address : {0x2115, 0x2116, 0x2117, 0x2121, 0x2180, 0x2181, 0x2182, 0x2183}) {
    write(address, 0x42);
    EXPECT_EQ(render_pending, 1) << std::hex << address;
  }
  EXPECT_EQ(render_last_line, 0u);
}

// TM bit 5 lies above the five layer bits, so writing 0x20 stores the byte but neither draws nor
// marks anything dirty.
TEST_F(PpuTest, LayerMaskBitsAboveFourChangeNothingElse) {
  render_cur_line = 2;
  render_pending = 1;
  ppu_layers_dirty = win_dirty = 0;
  write(0x212C, 0x20);
  EXPECT_EQ(ppu_tm, 0x20);
  EXPECT_EQ(render_pending, 1);
  EXPECT_EQ(ppu_layers_dirty, 0);
  EXPECT_EQ(win_dirty, 0);
  // TS 0x25 changes layer bits 0 and 2, so it draws, marks all layers dirty and sets win_dirty to
  // 0x05. The extra bit 0x20 adds no clip list.
  write(0x212D, 0x25);
  EXPECT_EQ(render_pending, 0);
  EXPECT_EQ(ppu_layers_dirty, 0xFF);
  EXPECT_EQ(win_dirty, 0x05) << "the clip lists of the layers whose bits changed";
}

// --- Latches ----------------------------------------------------------------------------------

TEST_F(PpuTest, ScrollLatchComposesTheValue) {
  // Two writes give 0x0305. The later 0x13 combines 0x10 from the 0x12 latched by BG3VOFS with 3
  // from bits 8 to 10 of the previous 0x0305. The final 0x00 write then clears both the value and
  // the latch.
  write(0x210D, 0x05);
  write(0x210D, 0x03);
  EXPECT_EQ(ppu_bg_layers[0].hofs, 0x0305u);
  write(0x2112, 0x12);  // any scroll register moves the shared latch
  write(0x210D, 0x00);
  EXPECT_EQ(ppu_bg_layers[0].hofs, 0x13u);
  write(0x210D, 0x00);
  EXPECT_EQ(ppu_bg_layers[0].hofs, 0x00u);
  EXPECT_EQ(ppu_scroll_latch, 0);
}

// Each BG1 scroll write also forms a mode 7 value from the new byte above the mode 7 latch. 0x05
// then 0x03 gives 0x0305, and 0xF0 then 0xFF gives 0xFFF0, read back signed as -16.
TEST_F(PpuTest, Bg1ScrollAlsoFeedsTheMode7Scroll) {
  write(0x210D, 0x05);
  write(0x210D, 0x03);
  EXPECT_EQ(m7_state.hofs, 0x0305);
  write(0x210E, 0xF0);
  write(0x210E, 0xFF);
  EXPECT_EQ(m7_state.vofs, -16) << "the mode 7 scroll is signed";
  // The mode 7 latch is shared with the matrix registers.
  write(0x211B, 0x34);
  write(0x210D, 0x12);
  EXPECT_EQ(m7_state.hofs, 0x1234);
  EXPECT_EQ(ppu_bg_layers[2].hofs, 0u) << "other layers do not feed mode 7";
}

// mpy lists the product bytes at $2134, $2135 and $2136, low byte first.
struct MpyCase {
  uint16_t m7a, m7b;
  uint8_t mpy[3];
  // Prints the operands in hex so a failing case names its inputs.
  friend void PrintTo(const MpyCase& c, std::ostream* os) {
    *os << "M7A " << std::hex << c.m7a << " M7B " << c.m7b;
  }
};

class Mpy : public PpuTest, public ::testing::WithParamInterface<MpyCase> {};

// The product is M7A times the high byte of M7B, both signed.
TEST_P(Mpy, SignedProduct) {
  const MpyCase& c = GetParam();
  // Each register takes its low byte first, through the write-twice latch.
  write(0x211B, uint8_t(c.m7a));
  write(0x211B, uint8_t(c.m7a >> 8));
  write(0x211C, uint8_t(c.m7b));
  write(0x211C, uint8_t(c.m7b >> 8));
  for (int i = 0; i < 3; i++) {
    // Each product read must also leave its byte on the PPU1 open bus.
    EXPECT_EQ(read(0x2134 + i), c.mpy[i]) << "byte " << i;
    EXPECT_EQ(ppu1_open_bus, c.mpy[i]);
  }
}

// 0xFFFF times 2 (high byte of 0x0280) is -2, giving FE FF FF. -0x8000 times -0x80 is 0x400000,
// giving 00 00 40. 0x7FFF times 0x7F is 0x3F7F81. 0x00FF has a zero high byte, so its product is
// 0.
INSTANTIATE_TEST_SUITE_P(Values, Mpy,
                         ::testing::Values(MpyCase{0xFFFF, 0x0280, {0xFE, 0xFF, 0xFF}},
                                           MpyCase{0x0010, 0xFF00, {0xF0, 0xFF, 0xFF}},
                                           MpyCase{0x8000, 0x8000, {0x00, 0x00, 0x40}},
                                           MpyCase{0x7FFF, 0x7F00, {0x81, 0x7F, 0x3F}},
                                           MpyCase{0x1234, 0x00FF, {0x00, 0x00, 0x00}}));

TEST_F(PpuTest, Mode7WriteTwiceLatchAndDirtyBits) {
  // Bit i of m7_dirty belongs to the i-th address in the list, M7A through M7Y.
  m7_dirty = 0;
  const uint32_t addresses[] = {0x211B, 0x211C, 0x211D, 0x211E, 0x211F, 0x2120};
  for (int i = 0; i < 6; i++) {
    // Clears the latch left at 1 by the previous register; otherwise writing 0x00 would compose
    // 0x0001, a change that sets the dirty bit.
    m7_latch = 0;
    write(addresses[i], 0x00);  // 0 over 0: no change, no dirty bit
    // Writing 0 over 0 adds nothing, so only the bits of earlier registers are set. For i = 2 that
    // is 0b011.
    EXPECT_EQ(m7_dirty, (1 << i) - 1);
    // 0x80 then 0x01 composes 0x0180, which sets bit i. After the last register the mask is 0x3F.
    write(addresses[i], 0x80);
    write(addresses[i], 0x01);
    EXPECT_EQ(m7_dirty, (2 << i) - 1);
  }
  EXPECT_EQ(m7_state.a, 0x0180);
  EXPECT_EQ(m7_state.y, 0x0180);
  // The product follows M7A and M7B only.
  EXPECT_EQ(read(0x2134), 0x80);
  write(0x211D, 0x00);
  write(0x211D, 0x7F);
  EXPECT_EQ(read(0x2134), 0x80);
  EXPECT_EQ(read(0x2135), 0x01);
}

TEST_F(PpuTest, Mode7SelectFlipsTheSteps) {
  write(0x211B, 0x00);
  write(0x211B, 0x02);  // M7A $0200
  write(0x211D, 0x00);
  write(0x211D, 0xFF);  // M7C -$100
  // Clearing m7_dirty here lets the later check show that M7SEL adds no dirty bit.
  m7_dirty = 0;
  // Bit 0 negates both steps: M7A 0x200 gives -0x200 and M7C -0x100 gives 0x100. Writing 0x40
  // clears bit 0 and the unnegated values come back.
  write(0x211A, 0x01);
  EXPECT_EQ(m7_state.step_x, -0x200);
  EXPECT_EQ(m7_state.step_y, 0x100);
  EXPECT_EQ(m7_dirty, 0) << "M7SEL sets no dirty bit";
  write(0x211A, 0x40);
  EXPECT_EQ(m7_state.step_x, 0x200);
  EXPECT_EQ(m7_state.step_y, -0x100);
}

// --- Register state ---------------------------------------------------------------------------

TEST_F(PpuTest, ScreenBaseAndSize) {
  struct Case {
    uint8_t value;
    uint32_t screens[4];  // byte offsets into VRAM
  };
  // Bits 2 to 6 pick the base in 0x800-byte steps and bits 0 to 1 the size. For 0x7F the base is
  // 31 times 0x800, which is 0xF800; the next screen lands at 0x10000 and wraps to 0, followed by
  // 0x0800 and 0x1000.
  const Case cases[] = {
      {0x00, {0, 0, 0, 0}},
      {0x05, {0x0800, 0x1000, 0x0800, 0x1000}},
      {0x0A, {0x1000, 0x1000, 0x1800, 0x1800}},
      {0x7F, {0xF800, 0x0000, 0x0800, 0x1000}},  // every further screen wraps to the start
      {0xFF, {0xF800, 0x0000, 0x0800, 0x1000}},  // bit 7 means nothing
  };
  // Cases run in order on each layer, so each write overwrites the layer state left by the
  // previous case.
  for (int layer = 0; layer < 4; layer++) {
    for (const Case& c : cases) {
      write(0x2107 + layer, c.value);
      for (int s = 0; s < 4; s++)
        EXPECT_EQ(ppu_bg_layers[layer].screens[s] - ppu_vram, c.screens[s])
            << int(c.value) << " screen " << s;
    }
  }
}

TEST_F(PpuTest, WindowEdgesStoreRightEdgesOneHigher) {
  struct Case {
    uint32_t address;
    uint8_t value, stored, dirty;
    // Index into ppu_window_regs that the written edge should land in.
    int reg;
  };
  // Left edges are stored as written. Right edges are stored one higher, so 0xFF wraps to 0x00 and
  // 0xFE becomes 0xFF. The window 1 edges set win_dirty to 0x7F and the window 2 edges to 0xBF.
  const Case cases[] = {
      {0x2126, 0xFF, 0xFF, 0x7F, ppu_win_wh0}, {0x2127, 0xFF, 0x00, 0x7F, ppu_win_wh1},
      {0x2127, 0xFE, 0xFF, 0x7F, ppu_win_wh1}, {0x2128, 0x10, 0x10, 0xBF, ppu_win_wh2},
      {0x2129, 0x10, 0x11, 0xBF, ppu_win_wh3},
  };
  for (const Case& c : cases) {
    win_dirty = 0;
    write(c.address, c.value);
    EXPECT_EQ(ppu_window_regs[c.reg], c.stored) << std::hex << c.address;
    EXPECT_EQ(win_dirty, c.dirty) << std::hex << c.address;
  }
}

TEST_F(PpuTest, WindowSelectAndLogicReachTheLayers) {
  win_dirty = 0;
  // 0x5A gives BG1 the low nibble 0x0A and BG2 the high nibble 0x05, marking win_dirty bits 0 and
  // 1.
  write(0x2123, 0x5A);
  EXPECT_EQ(ppu_bg_layers[0].window_select & 15, 0x0A);
  EXPECT_EQ(ppu_bg_layers[1].window_select & 15, 0x05);
  EXPECT_EQ(win_dirty, 0x03);
  // win_dirty is not cleared first, so the BG3 and BG4 bits accumulate to 0x0F.
  write(0x2124, 0xC3);
  EXPECT_EQ(ppu_bg_layers[2].window_select & 15, 0x03);
  EXPECT_EQ(ppu_bg_layers[3].window_select & 15, 0x0C);
  EXPECT_EQ(win_dirty, 0x0F);
  win_dirty = 0;
  write(0x2125, 0x21);
  EXPECT_EQ(win_dirty, 0x30);
  win_dirty = 0;
  // 0xE4 is 11 10 01 00 in binary, so BG1 through BG4 receive the two-bit logic values 0, 1, 2 and
  // 3.
  write(0x212A, 0xE4);  // BG1 OR, BG2 AND, BG3 XOR, BG4 XNOR
  for (int i = 0; i < 4; i++) EXPECT_EQ(ppu_bg_layers[i].window_logic & 3, i);
  EXPECT_EQ(win_dirty, 0x0F);
  win_dirty = 0;
  write(0x212B, 0x06);
  EXPECT_EQ(win_dirty, 0x30);
}

TEST_F(PpuTest, BgModeSetsTheModeState) {
  struct Case {
    uint8_t bgmode;
    uint8_t layers, bg_layers;
    uint32_t bg2_palette;
    uint8_t bg1_type, bg1_vmask, bg1_hmask;
  };
  // 0x11 is mode 1 with big BG1 tiles. 0x49 is mode 1 with bits 3 and 6 set. 0x15 is mode 5 with
  // big BG1 tiles. In mode 0, BG2's palette mask is 0x20 higher in each byte than in the other
  // modes.
  const Case cases[] = {
      {0x11, 0x17, 0x17, 0x03030303, bgtype_4bpp | bgtype_big, 2, 2},
      {0x49, 0x17, 0x17, 0x03030303, bgtype_4bpp | bgtype_bg3_big, 1, 1},
      {0x15, 0x13, 0x13, 0x03030303, bgtype_hires_4bpp | bgtype_big, 2, 1},
      {0x07, 0x11, 0x10, 0x03030303, bgtype_mode7, 1, 1},  // EXTBG off: no BG2
      {0x00, 0x1F, 0x1F, 0x23232323, bgtype_mode0, 1, 1},
  };
  for (const Case& c : cases) {
    ppu_layers_dirty = 0;
    write(0x2105, c.bgmode);
    EXPECT_EQ(ppu_mode, c.bgmode & 7);
    EXPECT_EQ(ppu_mode_layers, c.layers) << int(c.bgmode);
    EXPECT_EQ(ppu_mode_bg_layers, c.bg_layers) << int(c.bgmode);
    EXPECT_EQ(ppu_bg_layers[1].palette_base_mask, c.bg2_palette) << int(c.bgmode);
    EXPECT_EQ(ppu_bg_layers[0].type, c.bg1_type) << int(c.bgmode);
    EXPECT_EQ(ppu_bg_layers[0].vscreen_mask, c.bg1_vmask) << int(c.bgmode);
    EXPECT_EQ(ppu_bg_layers[0].hscreen_mask, c.bg1_hmask) << int(c.bgmode);
    // The line renderer follows the mode taken from the low three bits, indexed into
    // render_mode_table.
    EXPECT_EQ(render_mode_lines, render_mode_table[c.bgmode & 7]);
    EXPECT_EQ(ppu_layers_dirty, 0xFF);
  }
}

TEST_F(PpuTest, SetiniOverscanAndExtbg) {
  // In mode 7 the layer mask 0x11 equals 0x13 masked by the reset EXTBG mask 0xFD. Setting SETINI
  // bit 6 widens the mask to 0xFF and admits BG2.
  write(0x2105, 0x07);
  EXPECT_EQ(ppu_mode_layers, 0x11);
  ppu_layers_dirty = 0;
  // 0x44 also sets bit 2, which moves the last visible line from 224 to 239.
  write(0x2133, 0x44);
  EXPECT_EQ(sched_last_visible_line, 239u);
  EXPECT_EQ(ppu_extbg_mask, 0xFF);
  EXPECT_EQ(ppu_mode_layers, 0x13) << "BG2 offered in mode 7 with EXTBG";
  EXPECT_EQ(ppu_layers_dirty, 0xFF);
  write(0x2133, 0x00);
  EXPECT_EQ(sched_last_visible_line, 224u);
  EXPECT_EQ(ppu_mode_layers, 0x11);
  // Outside mode 7 EXTBG changes nothing of the mode's layers.
  write(0x2105, 0x01);
  write(0x2133, 0x40);
  EXPECT_EQ(ppu_mode_layers, 0x17);
}

TEST_F(PpuTest, NameBasesInRowsOfTheLayersCache) {
  // Each name-base step is 0x800 for 4-bit layers, 0x1000 for 2-bit layers and 0x400 for 8-bit
  // ones. So 0x32 gives BG1 2, which is 0x1000, and BG2 3, which is 0x1800. BG4 gets 0x5000 even
  // though mode 1 has no BG4.
  write(0x2105, 0x01);  // BG1, BG2 4 bits; BG3 2 bits; BG4 none
  write(0x210B, 0x32);
  EXPECT_EQ(ppu_bg_layers[0].name_base, 2);
  EXPECT_EQ(ppu_bg_layers[0].tile_row_base, 0x1000u);
  EXPECT_EQ(ppu_bg_layers[1].tile_row_base, 0x1800u);
  write(0x210C, 0x5F);  // only 3 bits count
  EXPECT_EQ(ppu_bg_layers[2].name_base, 7);
  EXPECT_EQ(ppu_bg_layers[2].tile_row_base, 0x7000u);
  EXPECT_EQ(ppu_bg_layers[3].tile_row_base, 0x5000u);
  // The mode change alone recomputes the row base: BG1's name base 2 becomes 0x0800 at 8 bits per
  // pixel.
  write(0x2105, 0x03);  // BG1 8 bits: the mode change converts the name base
  EXPECT_EQ(ppu_bg_layers[0].tile_row_base, 0x0800u);
  write(0x2105, 0x07);
  write(0x210B, 0x11);
  EXPECT_EQ(ppu_bg_layers[0].tile_row_base, 0u) << "mode 7 has no tile cache";
}

TEST_F(PpuTest, MosaicFlagsAndSize) {
  // The size is the high nibble plus one, so 3 + 1 = 4. Each layer's flag keeps its bit position
  // from 0x0D, giving 1, 0, 4 and 8.
  write(0x2106, 0x3D);
  EXPECT_EQ(ppu_mosaic_size, 4u);
  const uint8_t flags[] = {1, 0, 4, 8};
  for (int i = 0; i < 4; i++) EXPECT_EQ(ppu_bg_layers[i].mosaic, flags[i]);
  write(0x2106, 0xF0);
  EXPECT_EQ(ppu_mosaic_size, 16u);
}

TEST_F(PpuTest, ObselSizesAndNameBases) {
  // Cleared so the check below shows that the OBSEL write marks the sprite lists dirty.
  obj_lists_dirty = 0;
  write(0x2101, 0xDB);  // size 6, name select 3, base 3
  EXPECT_EQ(obj_size_pair.width.small_tiles, 2);
  EXPECT_EQ(obj_size_pair.height.small_tiles, 4);
  EXPECT_EQ(obj_size_pair.height.large_neg_extent, -63);
  EXPECT_EQ(obj_name_base1, 0x3000u);
  EXPECT_EQ(obj_name_base2, 0x0800u) << "the second table wraps within VRAM";
  EXPECT_EQ(obj_lists_dirty, 1);
}

// Brightness only rises within a frame; the palette is rebuilt when it does.
TEST_F(PpuTest, InidispBrightness) {
  // Starting at 5, writing brightness 3 is lower, so the frame value and the palette stay as they
  // were.
  ppu_frame_brightness = 5;
  video_palette_dirty = 0;
  write(0x2100, 0x03);
  EXPECT_EQ(ppu_frame_brightness, 5);
  EXPECT_EQ(video_palette_dirty, 0);
  // 0x85 has the same brightness with bit 7 set: the palette is marked dirty but the frame
  // brightness stays at 5.
  write(0x2100, 0x85);
  EXPECT_EQ(ppu_frame_brightness, 5);
  EXPECT_EQ(video_palette_dirty, 1);
  video_palette_dirty = 0;
  write(0x2100, 0x08);
  EXPECT_EQ(ppu_frame_brightness, 8);
  EXPECT_EQ(video_palette_dirty, 1);
}

TEST_F(PpuTest, ColdataSetsTheChosenChannels) {
  struct Case {
    uint8_t value;
    uint32_t colour;
  };
  // Bits 5, 6 and 7 choose red, green and blue, and the low five bits give the intensity. 0xE4
  // gives 4 | 4<<5 | 4<<10 = 0x1084. 0x1F selects no channel, so the previous 0x1084 remains.
  const Case cases[] = {{0x3F, 0x001F}, {0x41, 0x003F}, {0x82, 0x083F}, {0xE4, 0x1084}, {0x1F, 0x1084}};
  for (const Case& c : cases) {
    write(0x2132, c.value);
    EXPECT_EQ(ppu_fixed_color, c.colour) << std::hex << int(c.value);
  }
}

// --- Reads ------------------------------------------------------------------------------------

TEST_F(PpuTest, Stat77AndStat78) {
  EXPECT_EQ(read(0x213E), 1);
  // Bits 6 and 7 are set here; with the PAL flag 0x10 and the reset low bits 3 the read gives
  // 0xD3. None of the 0x77 CPU open-bus bits appear.
  ppu_stat78 |= 0xC0;  // field bit and a counter latch
  emu_stat78_pal = 0x10;
  io_ophct_flip = io_opvct_flip = 1;
  bus_open_bus = 0x77;
  EXPECT_EQ(read(0x213F), 0xD3);
  EXPECT_EQ(io_ophct_flip, 0);
  EXPECT_EQ(io_opvct_flip, 0);
  // The first read cleared bit 6 and both counter flip flags. bus_open_bus must not be changed by
  // the read.
  EXPECT_EQ(read(0x213F), 0x93) << "the latch flag is reported once";
  EXPECT_EQ(bus_open_bus, 0x77);
  // While the I/O port forbids latching the flag stays.
  ppu_stat78 |= 0x40;
  // With bit 7 of io_wrio clear the read leaves bit 6 set, so repeated reads keep returning 0xD3.
  io_wrio = 0x7F;
  EXPECT_EQ(read(0x213F), 0xD3);
  EXPECT_EQ(read(0x213F), 0xD3);
  // emu_stat78_pal is cleared again because this test set it.
  emu_stat78_pal = 0;
}

// The write-only registers of PPU1 read its open-bus byte; the others of $2100-$2133 the CPU's.
TEST_F(PpuTest, OpenBusReads) {
  const uint32_t ppu1[] = {0x2104, 0x2105, 0x2106, 0x2108, 0x2109, 0x210A, 0x2114, 0x2115, 0x2116,
                           0x2118, 0x2119, 0x211A, 0x2124, 0x2125, 0x2126, 0x2128, 0x2129, 0x212A};
  // Distinct bytes let every address show which open bus it returned.
  ppu1_open_bus = 0x5A;
  bus_open_bus = 0xC3;
  for (uint32_t a = 0x2100; a <= 0x2133; a++) {
    bool is_ppu1 = std::find(std::begin(ppu1), std::end(ppu1), a) != std::end(ppu1);
    EXPECT_EQ(read(a), is_ppu1 ? 0x5A : 0xC3) << std::hex << a;
  }
}

// The counter latch and counters at $2137, $213C, $213D belong to the CPU's registers.
TEST_F(PpuTest, InstallLeavesTheCounterRegisters) {
  // A captureless lambda converts to the handler pointer type. After ppu_install_io these three
  // slots must still return the sentinel byte.
  auto sentinel = [](uint32_t) -> uint8_t { return 0xEE; };
  // io_read_handlers is indexed from $2000.
  for (uint32_t a : {0x2137, 0x213C, 0x213D}) io_read_handlers[a - 0x2000] = sentinel;
  ppu_install_io();
  for (uint32_t a : {0x2137, 0x213C, 0x213D}) EXPECT_EQ(read(a), 0xEE) << std::hex << a;
}

TEST_F(PpuTest, ToggleOpt) {
  uint8_t before = render_opt_disabled;
  ppu_toggle_opt();
  // The toggle inverts every bit of render_opt_disabled, and the second toggle restores it so
  // later tests see the original value.
  EXPECT_EQ(render_opt_disabled, before ^ 0xFF);
  ppu_reset();
  EXPECT_EQ(render_opt_disabled, before ^ 0xFF) << "reset leaves the viewing option";
  ppu_toggle_opt();
  EXPECT_EQ(render_opt_disabled, before);
}

// --- Reset ------------------------------------------------------------------------------------

TEST_F(PpuTest, ResetState) {
  // Disturb everything through the ports, then reset.
  for (uint32_t a = 0x2100; a <= 0x2133; a++) write(a, 0xFF);
  // Sets the WRAM address high byte, so the later zero check shows that reset clears it.
  write(0x2183, 1);
  ppu_vram[100] = 7;
  ppu_cgram[3] = 7;
  ppu_oam[520] = 7;
  ppu1_open_bus = 0x12;
  ppu2_open_bus = 0x34;
  render_pending = 1;
  // Installs a foreign renderer so the reset is seen to reinstall mode 0's entry from
  // render_mode_table.
  render_mode_lines = probe_lines;
  ppu_reset();

  EXPECT_EQ(ppu_inidisp, 0x80);
  EXPECT_EQ(ppu_frame_brightness, 0);
  EXPECT_EQ(ppu_obsel, 0);
  EXPECT_EQ(ppu_bgmode, 0);
  EXPECT_EQ(ppu_mode_layers, 0x1F);
  EXPECT_EQ(ppu_mode_bg_layers, 0x1F);
  EXPECT_EQ(ppu_mosaic, 0);
  EXPECT_EQ(ppu_mosaic_size, 1u);
  EXPECT_EQ(ppu_bg12nba | ppu_bg34nba | ppu_scroll_latch | ppu_setini, 0);
  EXPECT_EQ(ppu_extbg_mask, 0xFD);
  EXPECT_EQ(ppu_stat78, 3);
  EXPECT_EQ(ppu_fixed_color, 0u);
  EXPECT_EQ(ppu_cgwsel | ppu_cgadsub | ppu_tm | ppu_ts | ppu_tmw | ppu_tsw, 0);
  const uint8_t window_regs[9] = {0, 1, 0, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(ppu_window_regs[i], window_regs[i]) << i;
  EXPECT_EQ(ppu_vram_addr, 0u);
  EXPECT_EQ(ppu_vram_step, 1u);
  EXPECT_EQ(ppu_vmain, 0);
  EXPECT_EQ(ppu_vram_latch, 0);
  EXPECT_EQ(ppu_vram_dirty_first, 0);
  // The dirty range spans 0 to 1023 after reset.
  EXPECT_EQ(ppu_vram_dirty_last, 1023);
  EXPECT_EQ(ppu_oam_addr | ppu_oam_reload | ppu_oam_toggle | ppu_oam_latch | ppu_oam_rotation, 0u);
  EXPECT_EQ(ppu_cgram_addr | ppu_cgram_write_toggle | ppu_cgram_read_toggle, 0);
  EXPECT_EQ(ppu_wram_addr, 0u);
  EXPECT_EQ(m7_sel | m7_latch | m7_state.product_stale, 0);
  EXPECT_EQ(m7_dirty, 0xFF);
  EXPECT_EQ(m7_state.a | m7_state.b | m7_state.c | m7_state.d | m7_state.x | m7_state.y, 0);
  EXPECT_EQ(m7_state.hofs | m7_state.vofs | m7_state.step_x | m7_state.step_y | m7_state.product, 0);
  EXPECT_EQ(obj_first_sprite, 0);
  // Only bit 0 is checked; it must be set after reset.
  EXPECT_EQ(obj_first_run_shift & 1, 1) << "the sprite set-up is stale";
  EXPECT_EQ(obj_lists_dirty, 1);
  EXPECT_EQ(obj_name_base1 | obj_name_base2, 0u);
  EXPECT_EQ(obj_size_pair.width.large_tiles, 2);
  EXPECT_EQ(ppu_layer_enable, 0xFF);
  EXPECT_EQ(render_screen_select, 0);
  EXPECT_EQ(sched_last_visible_line, 224u);
  EXPECT_EQ(render_pending, 0);
  EXPECT_EQ(win_dirty, 0xFF);
  EXPECT_EQ(ppu_layers_dirty, 0xFF);
  EXPECT_EQ(render_mode_lines, render_mode_table[0]);
  for (uint32_t i = 0; i < 4; i++) {
    const ppu_bg_layer& bg = ppu_bg_layers[i];
    EXPECT_EQ(bg.window_select | bg.window_logic | bg.screen_size | bg.name_base | bg.mosaic, 0) << i;
    EXPECT_EQ(bg.hofs | bg.vofs, 0u) << i;
    EXPECT_EQ(bg.layer_bit, 1 << i);
    EXPECT_EQ(bg.opt_bit, i == 0 ? 0x20 : i == 1 ? 0x40 : 0);
    // Each layer's palette mask is 0x20 higher per byte: 0x03030303 for BG1 up to 0x63636363 for
    // BG4.
    EXPECT_EQ(bg.palette_base_mask, 0x03030303 + i * 0x20202020);
    EXPECT_EQ(bg.type, bgtype_mode0);
    EXPECT_EQ(bg.tile_row_base, 0u);
    // Every screen pointer is reset to the start of VRAM.
    for (uint8_t* screen : bg.screens) EXPECT_EQ(screen, ppu_vram);
  }
  // Memories and open-bus bytes survive.
  EXPECT_EQ(ppu_vram[100], 7);
  // Reset must not clear memory contents or either open-bus byte, so the values written before the
  // reset must still be there.
  EXPECT_EQ(ppu_cgram[3], 7);
  EXPECT_EQ(ppu_oam[520], 7);
  EXPECT_EQ(ppu1_open_bus, 0x12);
  EXPECT_EQ(ppu2_open_bus, 0x34);
}
