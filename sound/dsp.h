// The DSP: eight BRR voices with envelopes, noise, echo with its FIR filter, and the mixer that
// writes the output ring. It runs lazily: nothing happens between the SPC700's accesses, and
// dsp_update produces the samples owed up to the SPC700's current cycle in one batch.
#pragma once
#include <cstdint>

// Envelope states of a voice.
enum dsp_env_state : uint8_t {
  dsp_env_attack = 0,
  dsp_env_decay = 1,
  dsp_env_sustain = 2,
  dsp_env_release = 3,
  dsp_env_gain_linear_down = 4,
  dsp_env_gain_exp_down = 5,
  dsp_env_gain_linear_up = 6,
  dsp_env_gain_bent_up = 7,
  dsp_env_direct = 8,
  dsp_env_off = 9,
};

// One voice: voice n is the one whose registers are $n0-$n9.
struct dsp_voice {
  int16_t history[4];      // the last four decoded samples, a ring; the newest at history_pos
  int16_t brr_prev1, brr_prev2;  // the two newest decoded samples, the filter's inputs
  int32_t env_level;       // 0-0x7FF
  uint32_t env_clock;      // sample count up to which the envelope is computed
  uint32_t env_target;     // sample count up to which it must be computed
  int32_t env_rate;        // rate of the current state; 0 freezes the envelope
  int32_t attack_rate, decay_rate;  // from ADSR1
  int32_t sustain_level, sustain_rate;  // from ADSR2
  int32_t gain_rate;       // from GAIN: 0x7800 for direct gain
  int32_t env_counter;     // counts down by the rate from 0x7800
  int32_t vol_left, vol_right;  // VOLL, VOLR as signed bytes
  int32_t vol_mono;        // their mean, for mono output
  int32_t out_sample;      // last output after the envelope: OUTX and the next voice's modulation
  int32_t nibbles_left;    // residuals left in the block (0: load the next block)
  uint32_t pitch;          // 14 bits from PITCHL/PITCHH
  int32_t pitch_counter;   // position in 1/4096 of a source sample
  int32_t history_pos;     // index of the newest sample in history
  uint32_t brr_addr;       // sound-RAM address of the next BRR byte
  uint8_t brr_header;      // header of the current block
  uint8_t env_state;       // dsp_env_state
  uint8_t adsr_phase;      // ADSR state (0-2) to resume when GAIN is switched back to ADSR
  uint8_t keyon_delay;     // key-on countdown, in samples
};

// 128 registers, then 128 bytes that only take writes made with DSPADDR at $80 or above.
extern uint8_t dsp_registers[256];
extern dsp_voice dsp_voices[8];

// Voice masks, bit n = voice n.
extern uint8_t dsp_active_voices;      // sounding voices: only these are mixed
extern uint8_t dsp_keyon_pending;      // keyed on, counting down keyon_delay
extern uint8_t dsp_voice_enable_mask;  // voices the user lets sound (hot keys)

extern uint32_t dsp_sample_clock;     // samples produced since reset
extern uint32_t dsp_last_sync_cycle;  // SPC700 cycle (a multiple of 32) up to which samples exist
extern uint32_t dsp_data_latch;       // the byte being written to DSPDATA
extern uint8_t dsp_envx_reading;      // 0: ENVX of a sounding voice reads 0

// Working values decoded from the global registers.
extern int32_t dsp_main_volume[2];  // MVOLL, MVOLR
extern int32_t dsp_echo_volume[2];  // EVOLL, EVOLR
extern int32_t dsp_main_volume_mean, dsp_echo_volume_mean;  // for mono output
extern int32_t dsp_echo_feedback;   // EFB
extern uint16_t dsp_echo_start;     // ESA * 256
extern uint16_t dsp_echo_length;    // (EDL & 15) * 2048 bytes
extern uint16_t dsp_echo_pos;       // byte offset of the current echo sample
extern int32_t dsp_fir_coeffs[8];   // index 0 holds C7, index 7 holds C0
extern int32_t dsp_fir_history[8][2];  // the last eight echo samples read (left, right)
extern uint32_t dsp_fir_index;      // slot of the newest one

// Noise.
extern int32_t dsp_noise_rate, dsp_noise_counter, dsp_noise_sample;
extern uint32_t dsp_noise_lfsr;
extern int16_t* dsp_noise_ring;  // one value per output-ring position; allocated with the ring

// Rates of the envelope and noise clocks: 30720 / the period in samples; 0 never steps.
extern const uint32_t dsp_rate_table[32];
// The console's 512-entry interpolation table, ascending from 0 to 0x519.
extern const int16_t* const dsp_gauss_table;
// The four starting points of the weights of position f: [0][-f] and [1][-f] weigh the two
// older samples, [2][f] and [3][f] the two newer.
extern const int16_t* const dsp_gauss_ptrs[4];

void dsp_write_register();     // writes dsp_data_latch to the register DSPADDR names
void dsp_read_prepare();       // brings the register DSPADDR AND $7F names up to date
void dsp_update();             // produces the samples up to the SPC700's current cycle
void dsp_rebase_sync_stamp();  // moves dsp_last_sync_cycle with the SPC700's own stamps
void dsp_reset();

// The voice falls silent: envelope off, outputs 0, out of dsp_active_voices.
void dsp_voice_off(int v);
// Advances voice v's envelope from env_clock to env_target.
void dsp_env_catchup(int v);
// Decodes BRR samples into voice v's history while its pitch_counter is 0 or more.
void dsp_decode_brr(int v, dsp_voice& voice);
// The noise generator for count ring positions from pos.
void dsp_noise_run(uint32_t pos, uint32_t count);
// Mixes count frames into the output ring from pos; advances snd_ring_pos.
void dsp_mix_voices(uint32_t pos, uint32_t count, uint32_t ring_size, uint32_t bits, int stereo);
