// The mixer's sixteen loops on a hand-made square wave, the gaussian table, muting and clipping,
// the noise generator and the echo with its FIR filter.
#include "tests/sound/dsp_fixture.h"

namespace {

using DspMix = DspTest;
using DspEcho = DspTest;
using DspNoise = DspTest;

// Voice 0 plays a square wave at one source sample per frame: sixteen samples of 28672 (residual
// 7 at range 12, doubled), sixteen of -28672, looping; direct gain 0x7F; volumes 64 and 32; main
// volume 127; echo on for the voice with every coefficient 0 (so it only writes the buffer, at
// $3000, EDL 0).
uint32_t start_square_wave() {
  DspTest::directory(0x02, 0, 0x1000, 0x1000);
  DspTest::brr_block(0x1000, 0xC0, 0x77);
  DspTest::brr_block(0x1009, 0xC3, 0x99);
  DspTest::write({{0x00, 64}, {0x01, 32}, {0x03, 0x10}, {0x07, 0x7F}, {0x0C, 127}, {0x1C, 127},
                  {0x4D, 0x01}, {0x6D, 0x30}, {0x7D, 0x00}, {0x6C, 0x00}});
  return DspTest::key_on(0x01);
}

TEST_F(DspMix, EveryLoopOnASquareWave) {
  // Frame 5 plays the positive half, frame 20 the negative one. Without interpolation a frame
  // plays its oldest history sample; the gaussian weights at position 0 are 0x172, 0x519, 0x176
  // and 0, which lift a steady 28672 to 28686.
  struct Expect {
    uint32_t pos_l, pos_r, neg_l, neg_r;
    int16_t echo_l, echo_r;  // what the last frame (positive) wrote to the echo buffer
  };
  const struct {
    uint32_t bits;
    int stereo;
    bool gauss, echo;
    Expect e;
  } rows[] = {
      {16, 1, true, true, {0xB726, 0x9B93, 0x48D8, 0x646C, 14230, 7115}},
      {16, 1, true, false, {0xB726, 0x9B93, 0x48D8, 0x646C, 0, 0}},
      {16, 1, false, true, {0xB720, 0x9B90, 0x48DF, 0x646F, 14224, 7112}},
      {16, 1, false, false, {0xB720, 0x9B90, 0x48DF, 0x646F, 0, 0}},
      {16, 0, true, true, {0xA95D, 0, 0x56A2, 0, 10672, 10672}},
      {16, 0, true, false, {0xA95D, 0, 0x56A2, 0, 0, 0}},
      {16, 0, false, true, {0xA958, 0, 0x56A7, 0, 10668, 10668}},
      {16, 0, false, false, {0xA958, 0, 0x56A7, 0, 0, 0}},
      {8, 1, true, true, {0xB7, 0x9B, 0x48, 0x64, 14230, 7115}},
      {8, 1, true, false, {0xB7, 0x9B, 0x48, 0x64, 0, 0}},
      {8, 1, false, true, {0xB7, 0x9B, 0x48, 0x64, 14224, 7112}},
      {8, 1, false, false, {0xB7, 0x9B, 0x48, 0x64, 0, 0}},
      {8, 0, true, true, {0xA9, 0, 0x56, 0, 10672, 10672}},
      {8, 0, true, false, {0xA9, 0, 0x56, 0, 0, 0}},
      {8, 0, false, true, {0xA9, 0, 0x56, 0, 10668, 10668}},
      {8, 0, false, false, {0xA9, 0, 0x56, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.bits << "-bit " << (row.stereo ? "stereo" : "mono")
                                    << (row.gauss ? " gauss" : "") << (row.echo ? " echo" : ""));
    std::memset(spc_ram, 0, 0x10000);
    snd_stop();
    open(row.bits, row.stereo);
    enable_gauss = row.gauss;
    enable_echo = row.echo;
    const uint32_t first = start_square_wave();
    run_samples(40);
    EXPECT_EQ(frame(first), row.bits == 8 ? 0x80u : 0x8000u) << "the first frame's envelope is still 0";
    EXPECT_EQ(frame(first + 5, 0), row.e.pos_l);
    EXPECT_EQ(frame(first + 20, 0), row.e.neg_l);
    if (row.stereo) {
      EXPECT_EQ(frame(first + 5, 1), row.e.pos_r);
      EXPECT_EQ(frame(first + 20, 1), row.e.neg_r);
    }
    EXPECT_EQ(ram_word(0x3000), row.e.echo_l);
    EXPECT_EQ(ram_word(0x3002), row.e.echo_r);
    EXPECT_EQ(read(0x09), uint8_t(dsp_voices[0].out_sample >> 8));
    EXPECT_EQ(read(0x08), 0x7F);
  }
}

TEST_F(DspMix, GaussianTableRowsAndWeightSums) {
  const int16_t* g = dsp_gauss_table;
  for (int i = 0; i < 16; i++) EXPECT_EQ(g[i], 0) << i;
  for (int i = 16; i < 27; i++) EXPECT_EQ(g[i], 1) << i;
  EXPECT_EQ(g[255], 0x172);
  EXPECT_EQ(g[256], 0x176);
  const int16_t top[16] = {0x513, 0x514, 0x514, 0x515, 0x516, 0x516, 0x517, 0x517,
                           0x517, 0x518, 0x518, 0x518, 0x518, 0x518, 0x519, 0x519};
  for (int i = 0; i < 16; i++) EXPECT_EQ(g[496 + i], top[i]) << 496 + i;
  for (int i = 0; i < 511; i++) EXPECT_LE(g[i], g[i + 1]) << i;
  for (int f = 0; f < 256; f++) {
    const int sum = g[f] + g[255 - f] + g[256 + f] + g[511 - f];
    EXPECT_TRUE(sum >= 2047 && sum <= 2049) << f << ": " << sum;
    EXPECT_EQ(dsp_gauss_ptrs[0][-f], g[255 - f]);
    EXPECT_EQ(dsp_gauss_ptrs[1][-f], g[511 - f]);
    EXPECT_EQ(dsp_gauss_ptrs[2][f], g[256 + f]);
    EXPECT_EQ(dsp_gauss_ptrs[3][f], g[f]);
  }
}

// A steady -32768 in all four samples: the three older terms sum past 16 bits and wrap before
// the newest is added, so the voice reads +32752.
TEST_F(DspMix, GaussianSumWrapsAtSixteenBits) {
  dsp_voice& w = dsp_voices[0];
  for (int16_t& h : w.history) h = -32768;
  w.history_pos = 3;
  w.pitch_counter = -0x1000;  // position 0
  w.pitch = 0;
  w.env_state = dsp_env_direct;
  w.env_rate = 0x7800;
  w.env_level = 0x7FF;
  w.env_clock = w.env_target = dsp_sample_clock;
  dsp_registers[0x07] = 0x7F;
  w.vol_left = w.vol_right = 0;
  dsp_active_voices = 1;
  run_samples(1);
  EXPECT_EQ(w.out_sample, (32752 * 0x7FF >> 11) & ~1);
}

TEST_F(DspMix, MuteStoresSilenceWhileEverythingAdvances) {
  enable_gauss = 0;
  const uint32_t first = start_square_wave();
  write(0x6C, 0x40);
  run_samples(20);
  for (uint32_t i = 1; i <= 20; i++) {
    EXPECT_EQ(frame(first + i, 0), 0x8000u) << i;
    EXPECT_EQ(frame(first + i, 1), 0x8000u) << i;
  }
  EXPECT_EQ(dsp_voices[0].env_level, 0x7F0);
  EXPECT_NE(dsp_voices[0].out_sample, 0);
  EXPECT_EQ(ram_word(0x3000), -14224) << "the echo buffer is still written";
}

TEST_F(DspMix, TwoFullVoicesClip) {
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0xC3, 0x77);
  write({{0x00, 127}, {0x10, 127}, {0x01, 0x81}, {0x11, 0x81}, {0x03, 0x10}, {0x13, 0x10},
         {0x07, 0x7F}, {0x17, 0x7F}, {0x0C, 127}, {0x1C, 127}, {0x6C, 0x20}});
  const uint32_t first = key_on(0x03);
  run_samples(8);
  EXPECT_EQ(frame(first + 5, 0), 0xFFFFu);
  EXPECT_EQ(frame(first + 5, 1), 0x0000u);
  snd_stop();
  open(8, 1);
  directory(0x02, 0, 0x1000, 0x1000);
  write({{0x00, 127}, {0x10, 127}, {0x03, 0x10}, {0x13, 0x10}, {0x07, 0x7F}, {0x17, 0x7F},
         {0x0C, 127}, {0x1C, 127}, {0x6C, 0x20}});
  const uint32_t first8 = key_on(0x03);
  run_samples(8);
  EXPECT_EQ(frame(first8 + 5, 0), 0xFFu);
}

TEST_F(DspMix, VoiceEndingMidCallIsSkippedFromThen) {
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0xC1, 0x77);
  write({{0x00, 64}, {0x03, 0x10}, {0x07, 0x7F}, {0x0C, 127}, {0x6C, 0x20}});
  const uint32_t first = key_on(0x01);
  run_samples(30);
  EXPECT_NE(frame(first + 12), 0x8000u);
  for (uint32_t i = 13; i <= 30; i++) EXPECT_EQ(frame(first + i), 0x8000u) << i;
  EXPECT_EQ(dsp_active_voices, 0);
}

TEST_F(DspNoise, RandomWalkFreezeAndANegativeVoice) {
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0xC3, 0x00);
  write({{0x00, 127}, {0x07, 0x7F}, {0x3D, 0x01}, {0x0C, 127}, {0x6C, 0x3F}});  // noise every sample
  const uint32_t first = key_on(0x01);
  run_samples(4);
  EXPECT_NE(frame(first + 2), 0x8000u);
  EXPECT_LT(dsp_voices[0].out_sample, 0) << "a negative noise value gives a negative output";
  EXPECT_LT(dsp_noise_sample, 0);
  // Rate 0 freezes the level; noise voices play one constant value.
  write(0x6C, 0x20);
  const int32_t frozen = dsp_noise_sample;
  run_samples(50);
  EXPECT_EQ(dsp_noise_sample, frozen);
  EXPECT_EQ(dsp_noise_ring[snd_ring_pos - 1], int16_t(frozen * 2));
}

TEST_F(DspNoise, ShiftRegisterSequenceFromReset) {
  dsp_noise_rate = 30720;
  dsp_active_voices = 1;
  dsp_registers[0x3D] = 1;
  dsp_noise_run(0, 4);
  EXPECT_EQ(dsp_noise_ring[0], 0);        // L = 1: bit 14 clear, the level halves; L becomes 0x4000
  EXPECT_EQ(dsp_noise_ring[1], -0x8000);  // L = 0x4000: bit 0 clear, -= 0x4000
  EXPECT_EQ(dsp_noise_ring[2], -0x4000);  // L = 0x2000: halves
  EXPECT_EQ(dsp_noise_ring[3], -0x2000);
  EXPECT_EQ(dsp_noise_lfsr, 0x0800u);
  dsp_active_voices = 0;
  dsp_noise_ring[4] = 1234;
  dsp_noise_run(4, 1);
  EXPECT_EQ(dsp_noise_ring[4], 1234) << "no noise voice sounding: the ring keeps its value";
}

// Echo set-up: voice 0 steady positive (after the first frames, no interpolation), C7 = 127,
// EVOL 127, main volume 0 so that the output is the echo alone; the buffer position at 0 when the
// voice starts.
uint32_t start_echo(uint8_t esa, uint8_t edl, uint8_t flg, uint8_t efb) {
  enable_gauss = 0;
  DspTest::directory(0x02, 0, 0x1000, 0x1000);
  DspTest::brr_block(0x1000, 0xC3, 0x77);
  DspTest::write({{0x00, 64}, {0x01, 64}, {0x03, 0x10}, {0x07, 0x7F}, {0x2C, 127}, {0x3C, 127},
                  {0x4D, 0x01}, {0x7F, 127}, {0x6D, esa}, {0x7D, edl}, {0x0D, efb}, {0x6C, flg}});
  const uint32_t first = DspTest::key_on(0x01);
  dsp_echo_pos = 0;
  return first;
}

TEST_F(DspEcho, EdlZeroUsesOneSampleAndWhatIsWrittenReturnsNextSample) {
  const uint32_t first = start_echo(0x30, 0, 0x00, 0);
  run_samples(3);
  // Frame 2 wrote (28448 x 64) >> 7 = 14224 at $3000; frame 3 reads it through C7 = 127.
  EXPECT_EQ(ram_word(0x3000), 14224);
  EXPECT_EQ(ram_word(0x3002), 14224);
  EXPECT_EQ(dsp_echo_pos, 0);
  const int32_t heard = (14224 * 127 * 127) >> 7;
  EXPECT_EQ(frame(first + 3), uint32_t((heard >> 7) + 0x8000));
  EXPECT_EQ(ram_word(0x3004), 0) << "nothing beyond the one sample";
}

TEST_F(DspEcho, BufferWrapsPastTheTopOfSoundRam) {
  start_echo(0xFF, 1, 0x00, 0);
  run_samples(64);  // 64 samples of 4 bytes: $FF00-$FFFF
  EXPECT_EQ(ram_word(0xFFFC), 14224);
  EXPECT_EQ(ram_word(0x0000), 0);
  run_samples(2);
  EXPECT_EQ(ram_word(0x0000), 14224);
  EXPECT_EQ(ram_word(0x0004), 14224);
  run_samples(512 - 66);
  EXPECT_EQ(dsp_echo_pos, 0) << "2048 bytes: 512 samples";
}

// An echo buffer over $F0-$FF writes the RAM beneath the registers: CONTROL, DSPADDR, $F8, $F9
// and the timers stay as the program set them, and the echo still plays what it wrote there.
TEST_F(DspEcho, BufferOverTheIoPageLeavesTheRegisters) {
  for (uint8_t esa : {0x00, 0xFF}) {
    SCOPED_TRACE(esa ? "ESA $FF" : "ESA $00");
    dsp_reset();
    const uint32_t first = start_echo(esa, 1, 0x00, 0);
    directory(0x20, 0, 0x1000, 0x1000);  // out of the buffer's way
    spc_io_write_handlers[0xA](0xFA, 1);  // timer 0: a step per count
    spc_io_write_handlers[1](0xF1, 0x00);
    spc_io_write_handlers[1](0xF1, 0x01);
    const uint32_t enabled = spc_state.cycle_now & ~127u;
    spc_io_write_handlers[8](0xF8, 0x12);
    spc_io_write_handlers[9](0xF9, 0x34);
    spc_io_write_handlers[2](0xF2, 0x5D);
    run_samples(1100);  // two passes over the 512 samples of the buffer
    EXPECT_EQ(spc_ram[0xF1], 0x01);
    EXPECT_EQ(spc_io_read_handlers[2](0xF2), 0x5D);
    EXPECT_EQ(spc_io_read_handlers[8](0xF8), 0x12);
    EXPECT_EQ(spc_io_read_handlers[9](0xF9), 0x34);
    EXPECT_EQ(spc_io_read_handlers[0xD](0xFD), ((spc_state.cycle_now - enabled) >> 7) & 15) << "timer 0 counts";
    EXPECT_EQ(spc_io_page_ram[0] | spc_io_page_ram[1] << 8, 14224) << "the echo wrote the RAM beneath";
    // The second pass plays back what the first wrote, the page's four samples too.
    for (uint32_t f = first + 515; f < first + 1024; f++) ASSERT_EQ(frame(f), frame(first + 514)) << f;
    EXPECT_NE(frame(first + 514), 0x8000u);
  }
}

TEST_F(DspEcho, WritesOffStillPlayTheBufferAndFeedbackClamps) {
  poke(0x3000, {0x00, 0x40, 0x00, 0xC0});  // +16384, -16384
  const uint32_t first = start_echo(0x30, 0, 0x20, 0);
  run_samples(3);
  EXPECT_EQ(ram_word(0x3000), 16384) << "FLG bit 5: not written";
  const int32_t l = (16384 * 127 * 127) >> 7, r = (-16384 * 127 * 127) >> 7;
  EXPECT_EQ(frame(first + 3, 0), uint32_t((l >> 7) + 0x8000));
  EXPECT_EQ(frame(first + 3, 1), uint32_t((r >> 7) + 0x8000));
  // Feedback 127 on a full buffer: the new value clamps.
  poke(0x3000, {0xFF, 0x7F, 0x00, 0x80});
  write({{0x0D, 0x7F}, {0x6C, 0x00}});
  run_samples(1);
  EXPECT_EQ(ram_word(0x3000), 32767);
  EXPECT_EQ(ram_word(0x3002), 14224 + ((-32768 * 127 * 127) >> 14));
}

}  // namespace
