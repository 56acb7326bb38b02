// The DSP's register file and voice control: decoding, the same-value guard, key-on with its
// delay, key-off, soft reset, ENDX and the user's voice mask.
#include <functional>
#include <string>

#include "tests/sound/dsp_fixture.h"

namespace {

using DspRegisters = DspTest;

TEST_F(DspRegisters, WritesDecodeIntoTheWorkingValues) {
  const struct {
    const char* what;
    uint8_t reg, value, reads_back;
    std::function<void()> check;
  } rows[] = {
      {"VOLL of voice 2 is signed", 0x20, 0xFF, 0xFF, [] { EXPECT_EQ(dsp_voices[2].vol_left, -1); }},
      {"VOLR of voice 7", 0x71, 0x80, 0x80, [] { EXPECT_EQ(dsp_voices[7].vol_right, -128); }},
      {"PITCHH keeps six bits", 0x13, 0xFF, 0x3F, [] { EXPECT_EQ(dsp_data_latch, 0x3Fu); }},
      {"MVOLL", 0x0C, 0x90, 0x90, [] { EXPECT_EQ(dsp_main_volume[0], -112); }},
      {"MVOLR", 0x1C, 0x7F, 0x7F, [] { EXPECT_EQ(dsp_main_volume[1], 127); }},
      {"EVOLL", 0x2C, 0xC0, 0xC0, [] { EXPECT_EQ(dsp_echo_volume[0], -64); }},
      {"EVOLR", 0x3C, 0x01, 0x01, [] { EXPECT_EQ(dsp_echo_volume[1], 1); }},
      {"FLG picks the noise rate", 0x6C, 0x3F, 0x3F, [] { EXPECT_EQ(dsp_noise_rate, 30720); }},
      {"ENDX: any write clears it", 0x7C, 0xA5, 0x00, [] { EXPECT_EQ(dsp_data_latch, 0u); }},
      {"EFB", 0x0D, 0x81, 0x81, [] { EXPECT_EQ(dsp_echo_feedback, -127); }},
      {"ESA", 0x6D, 0xFF, 0xFF, [] { EXPECT_EQ(dsp_echo_start, 0xFF00); }},
      {"EDL keeps four bits", 0x7D, 0x1F, 0x1F, [] { EXPECT_EQ(dsp_echo_length, 15 * 2048); }},
      {"C0 is the last slot", 0x0F, 0x80, 0x80, [] { EXPECT_EQ(dsp_fir_coeffs[7], -128); }},
      {"C7 is the first slot", 0x7F, 0x7F, 0x7F, [] { EXPECT_EQ(dsp_fir_coeffs[0], 127); }},
      {"ADSR1 rates", 0x05, 0xFE, 0xFE,
       [] {
         EXPECT_EQ(dsp_voices[0].attack_rate, 10240);  // AR 14: entry 29
         EXPECT_EQ(dsp_voices[0].decay_rate, 15360);   // DR 7: entry 30
       }},
      {"ADSR2 level 7 is full", 0x16, 0xFF, 0xFF,
       [] {
         EXPECT_EQ(dsp_voices[1].sustain_level, 0x7FF);
         EXPECT_EQ(dsp_voices[1].sustain_rate, 30720);
       }},
      {"ADSR2 level 2", 0x16, 0x41, 0x41, [] { EXPECT_EQ(dsp_voices[1].sustain_level, 0x300); }},
      {"GAIN direct", 0x07, 0x7F, 0x7F, [] { EXPECT_EQ(dsp_voices[0].gain_rate, 0x7800); }},
      {"GAIN with a rate", 0x07, 0xDF, 0xDF, [] { EXPECT_EQ(dsp_voices[0].gain_rate, 30720); }},
      {"plain storage", 0x1D, 0x12, 0x12, [] {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    dsp_reset();
    write(row.reg, row.value);
    EXPECT_EQ(dsp_registers[row.reg], row.reads_back);
    EXPECT_EQ(read(row.reg), row.reads_back);
    row.check();
  }
}

TEST_F(DspRegisters, UpperHalfTakesWritesAndReadsComeFromTheLowerHalf) {
  write(0x05, 0x11);
  write(0x85, 0x99);
  EXPECT_EQ(dsp_registers[0x85], 0x99);
  EXPECT_EQ(dsp_registers[0x05], 0x11);
  EXPECT_EQ(dsp_voices[0].attack_rate, int32_t(dsp_rate_table[3]));  // the upper write decoded nothing
  EXPECT_EQ(read(0x85), 0x11);
}

TEST_F(DspRegisters, RewritingTheStoredValueBringsNothingUpToDate) {
  write(0x4C, 0x01);
  spc_state.cycle_now = dsp_last_sync_cycle + 64;  // samples are owed now
  const uint32_t clock = dsp_sample_clock;
  write(0x4C, 0x01);
  EXPECT_EQ(dsp_sample_clock, clock);
  write(0x0C, 0x10);  // a new value of a global register brings the DSP up to date first
  EXPECT_EQ(dsp_sample_clock, clock + 3);
}

// A key-on starts its voice eight samples after the sample that follows the write, counted in
// samples whatever the updates between; GAIN's linear increase of one step per sample dates the
// start from ENVX. Each case runs with sound output on and off.
TEST_F(DspRegisters, KeyOnStartsEightSamplesAfterItsWriteWhateverTheUpdates) {
  // The DSP brought up to sample s: the sample whose 32 cycles hold cycle_now.
  const auto at = [](uint32_t s) { spc_state.cycle_now = 32 * s; };
  const auto update_at = [&](uint32_t s) {
    at(s);
    dsp_update();
  };
  const auto write_at = [&](uint32_t s, uint8_t reg, uint8_t value) {
    at(s);
    write(reg, value);
  };
  const struct {
    const char* what;
    std::function<void()> script;
    uint32_t start;  // the voice's first sample
  } rows[] = {
      {"fresh, one long update", [&] { write_at(0, 0x4C, 1); update_at(30); }, 9},
      {"fresh, an update every sample",
       [&] {
         write_at(0, 0x4C, 1);
         for (uint32_t s = 1; s <= 30; s++) update_at(s);
       },
       9},
      {"fresh, updates ending before, on and after the start",
       [&] {
         write_at(0, 0x4C, 1);
         for (uint32_t s : {3u, 8u, 9u, 30u}) update_at(s);
       },
       9},
      {"a later write while pending restarts the count",
       [&] {
         write_at(0, 0x4C, 1);
         update_at(2);  // consumes KON, so the same value counts again
         write_at(5, 0x4C, 1);
         update_at(30);
       },
       14},
      {"keyed on again while sounding: restarts at the new delay's end",
       [&] {
         write_at(0, 0x4C, 1);
         update_at(10);
         write_at(20, 0x4C, 1);
         update_at(28);
         EXPECT_EQ(read(0x08), (29 - 9) * 2) << "the first start still sounds";
         update_at(40);
       },
       29},
      {"meeting KOF: waits for KOF to go, then counts from that write",
       [&] {
         write_at(0, 0x5C, 1);
         write_at(0, 0x4C, 1);
         update_at(50);
         EXPECT_EQ(dsp_active_voices | dsp_keyon_pending, 0);
         EXPECT_EQ(dsp_registers[0x4C], 1) << "the KON bit waits";
         write_at(100, 0x5C, 0);
         update_at(130);
       },
       109},
  };
  for (int output : {1, 0}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (output ? ", sound output on" : ", sound output off"));
      if (output)
        open(16, 1);
      else
        close_output();
      spc_state.cycle_now = dsp_last_sync_cycle = 0;
      directory(0x02, 0, 0x1000, 0x1000);
      brr_block(0x1000, 0x03, 0x00);
      write(0x07, 0xDF);  // GAIN linear increase, one step per sample
      row.script();
      ASSERT_EQ(dsp_active_voices, 1);
      EXPECT_EQ(dsp_keyon_pending, 0);
      // The read brings the envelope up to the sample clock: one step per sample since the start.
      EXPECT_EQ(read(0x08), (dsp_sample_clock - row.start) * 0x20 >> 4);
    }
  }
}

// A sample is produced as soon as its 32 cycles begin: the DSP runs one sample ahead.
TEST_F(DspRegisters, SamplesAreProducedOneAhead) {
  const uint32_t clock = dsp_sample_clock;
  spc_state.cycle_now = dsp_last_sync_cycle = 0;
  dsp_update();
  EXPECT_EQ(dsp_sample_clock, clock + 1);
  EXPECT_EQ(dsp_last_sync_cycle, 32u);
  spc_state.cycle_now = 31;
  dsp_update();
  EXPECT_EQ(dsp_sample_clock, clock + 1);
  spc_state.cycle_now = 32;
  dsp_update();
  EXPECT_EQ(dsp_sample_clock, clock + 2);
  EXPECT_EQ(dsp_last_sync_cycle, 64u);
  spc_state.cycle_now = 200;  // cycles 64-200: samples 3 to 7
  dsp_update();
  EXPECT_EQ(dsp_sample_clock, clock + 7);
  EXPECT_EQ(dsp_last_sync_cycle, 224u);
  EXPECT_EQ(snd_ring_pos, 7u);
}

TEST_F(DspRegisters, UpdatesWithoutSamplesChangeNothing) {
  write({{0x4C, 0x01}, {0x6C, 0x80}});
  const uint32_t last = dsp_last_sync_cycle;
  spc_state.cycle_now = last - 1;  // behind the samples already produced
  dsp_update();
  EXPECT_EQ(dsp_registers[0x4C], 0x01);
  EXPECT_EQ(dsp_registers[0x6C], 0x80) << "no soft reset";
  EXPECT_EQ(dsp_keyon_pending, 0);
  EXPECT_EQ(dsp_last_sync_cycle, last);
}

TEST_F(DspRegisters, SoftResetSilencesAtEveryUpdateAndPendingKeyOnsStillStart) {
  key_on(0x01);
  write(0x4C, 0x02);
  run_samples(1);  // voice 1 pending, 7 updates to go
  write(0x6C, 0x80);
  EXPECT_EQ(dsp_active_voices, 0x01) << "the write brings the DSP up to date before it acts";
  run_samples(1);
  EXPECT_EQ(dsp_active_voices, 0);
  EXPECT_EQ(dsp_registers[0x6C], 0xE0);
  EXPECT_EQ(dsp_keyon_pending, 0x02);
  run_updates(7);
  EXPECT_EQ(dsp_active_voices, 0x02) << "the pending voice started after this update's soft reset";
  run_samples(1);
  EXPECT_EQ(dsp_active_voices, 0) << "and is silenced by the next";
  write(0x6C, 0x00);
  write(0x4C, 0x01);
  run_updates(9);
  EXPECT_EQ(dsp_active_voices, 0x01);
}

TEST_F(DspRegisters, EndxIsSetOnEnteringAnEndBlockAndClearedByAnyWrite) {
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0x00, 0x00);
  brr_block(0x1009, 0x03, 0x00);
  write(0x03, 0x10);  // one source sample per frame
  key_on(0x01);  // the first frame decodes four samples of block 1
  EXPECT_EQ(read(0x7C), 0x00);
  run_samples(12);  // frame k decodes sample k + 3: up to sample 15
  EXPECT_EQ(read(0x7C), 0x00);
  run_samples(1);  // sample 16, the end block's first
  EXPECT_EQ(read(0x7C), 0x01);
  write(0x7C, 0x55);
  EXPECT_EQ(read(0x7C), 0x00);
  EXPECT_EQ(dsp_active_voices, 0x01) << "a looping end keeps the voice";
}

TEST_F(DspRegisters, ADisabledVoiceFallsSilentAndReenablingDoesNotRestartIt) {
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0x03, 0x00);
  key_on(0x03);
  dsp_voice_enable_mask = 0xFE;
  run_samples(1);
  EXPECT_EQ(dsp_active_voices, 0x02);
  EXPECT_EQ(dsp_voices[0].env_state, dsp_env_off);
  dsp_voice_enable_mask = 0xFF;
  run_updates(12);
  EXPECT_EQ(dsp_active_voices, 0x02);
  write(0x4C, 0x01);  // a new key-on of a masked voice does nothing
  dsp_voice_enable_mask = 0xFE;
  run_updates(12);
  EXPECT_EQ(dsp_active_voices, 0x02);
}

TEST_F(DspRegisters, WithoutSoundOutputOutxStaysZeroAndEnvxFollowsOnlyWhenRead) {
  close_output();
  directory(0x02, 0, 0x1000, 0x1000);
  brr_block(0x1000, 0xC3, 0x77);
  write({{0x00, 0x7F}, {0x03, 0x10}, {0x07, 0xDF}});  // GAIN linear increase, every sample
  write(0x4C, 0x01);
  run_updates(9);
  run_samples(10);
  EXPECT_EQ(dsp_voices[0].env_level, 0) << "nothing computed yet";
  EXPECT_EQ(read(0x09), 0x00);
  // The key-on update's own sample counts: eleven ticks.
  EXPECT_EQ(read(0x08), (11 * 0x20) >> 4);
  dsp_envx_reading = 0;
  run_samples(10);
  EXPECT_EQ(read(0x08), 0x00);
  EXPECT_EQ(dsp_voices[0].env_level, 11 * 0x20) << "not advanced by the read";
}

}  // namespace
