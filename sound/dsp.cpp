// The DSP's registers, voice control, BRR decoder, noise and its catch-up.
#include "sound/dsp.h"

#include <cstring>

#include "frontend/config.h"
#include "sound/dsp_env.h"
#include "sound/snd.h"
#include "sound/spc.h"

uint8_t dsp_registers[256];
dsp_voice dsp_voices[8];
uint8_t dsp_active_voices, dsp_keyon_pending, dsp_voice_enable_mask = 0xFF;
uint32_t dsp_sample_clock, dsp_last_sync_cycle, dsp_data_latch;
uint8_t dsp_envx_reading = 0xFF;

int32_t dsp_main_volume[2], dsp_echo_volume[2];
int32_t dsp_main_volume_mean, dsp_echo_volume_mean;
int32_t dsp_echo_feedback;
uint16_t dsp_echo_start, dsp_echo_length, dsp_echo_pos;
int32_t dsp_fir_coeffs[8];
int32_t dsp_fir_history[8][2];
uint32_t dsp_fir_index;

int32_t dsp_noise_rate, dsp_noise_counter = 0x7800, dsp_noise_sample;
uint32_t dsp_noise_lfsr = 1;
int16_t* dsp_noise_ring;

const uint32_t dsp_rate_table[32] = {
    0,    15,   20,   24,   30,   40,   48,   60,   80,   96,    120,   160,   192,   240,   320,   384,
    480,  640,  768,  960,  1280, 1536, 1920, 2560, 3072, 3840,  5120,  6144,  7680,  10240, 15360, 30720,
};

namespace {

enum : uint8_t {
  reg_kon = 0x4C, reg_kof = 0x5C, reg_flg = 0x6C, reg_endx = 0x7C,
  reg_pmon = 0x2D, reg_non = 0x3D, reg_eon = 0x4D, reg_dir = 0x5D,
};

uint8_t& R(int r) { return dsp_registers[r]; }
uint8_t& voice_reg(int v, int n) { return dsp_registers[v << 4 | n]; }
int32_t sbyte(uint32_t b) { return int8_t(uint8_t(b)); }

// A word of the sample directory; the entry may run past $FFFF into the $FF area behind RAM.
uint32_t dsp_directory_word(int v, int offset) {
  const uint32_t a = R(reg_dir) * 256u + voice_reg(v, 4) * 4u + uint32_t(offset);
  return spc_ram[a] | spc_ram[a + 1] << 8;
}

bool dsp_voice_busy(int v) {
  const uint8_t bit = uint8_t(1 << v);
  return ((dsp_active_voices | dsp_keyon_pending) & bit) || (R(reg_kon) & ~R(reg_kof) & bit);
}

// Before an ADSR1, ADSR2 or GAIN write: the envelope is brought up to now under the old values.
void dsp_env_prepare(int v) {
  dsp_voice& w = dsp_voices[v];
  if (!snd_output_mode) w.env_target = dsp_sample_clock;
  if (dsp_active_voices >> v & 1) {
    dsp_env_catchup_inline(v, w);
    dsp_envx(v) = uint8_t(w.env_level >> 4);
  }
}

// The GAIN register names the envelope state of GAIN mode: its mode bits, or direct gain.
uint8_t dsp_gain_state(uint8_t gain) { return gain & 0x80 ? uint8_t(gain >> 5) : uint8_t(dsp_env_direct); }

bool dsp_env_switchable(int v) {
  return (dsp_active_voices >> v & 1) && dsp_voices[v].env_state != dsp_env_release;
}

void dsp_write_adsr1(int v, uint8_t b) {
  dsp_voice& w = dsp_voices[v];
  dsp_env_prepare(v);
  w.attack_rate = int32_t(dsp_rate_table[(b & 0x0F) * 2 + 1]);
  w.decay_rate = int32_t(dsp_rate_table[((b >> 4) & 7) * 2 + 16]);
  if (!dsp_env_switchable(v)) return;
  if (w.env_state == dsp_env_attack) w.env_rate = w.attack_rate;
  if (w.env_state == dsp_env_decay) w.env_rate = w.decay_rate;
  if (b & 0x80) {
    if (voice_reg(v, 5) & 0x80) return;
    // Back from GAIN: the ADSR phase reached before resumes with its rate.
    w.env_state = w.adsr_phase;
    const int32_t rates[3] = {w.attack_rate, w.decay_rate, w.sustain_rate};
    w.env_rate = rates[w.adsr_phase < 3 ? w.adsr_phase : 2];
  } else {
    w.env_rate = w.gain_rate;
    w.env_state = dsp_gain_state(voice_reg(v, 7));
  }
}

void dsp_write_adsr2(int v, uint8_t b) {
  dsp_voice& w = dsp_voices[v];
  dsp_env_prepare(v);
  w.sustain_rate = int32_t(dsp_rate_table[b & 0x1F]);
  w.sustain_level = (b >> 5) == 7 ? 0x7FF : ((b >> 5) + 1) * 0x100;
  if (w.env_state == dsp_env_sustain) w.env_rate = w.sustain_rate;
}

void dsp_write_gain(int v, uint8_t b) {
  dsp_voice& w = dsp_voices[v];
  dsp_env_prepare(v);
  w.gain_rate = b & 0x80 ? int32_t(dsp_rate_table[b & 0x1F]) : 0x7800;
  if (!dsp_env_switchable(v) || (voice_reg(v, 5) & 0x80)) return;
  w.env_rate = w.gain_rate;
  w.env_state = dsp_gain_state(b);
}

// Decodes a write into the working values; returns the byte to store.
uint8_t dsp_decode_write(int v, int n, uint8_t b) {
  dsp_voice& w = dsp_voices[v];
  switch (n) {
    case 0x0: w.vol_left = sbyte(b); break;
    case 0x1: w.vol_right = sbyte(b); break;
    case 0x3:
      b &= 0x3F;
      dsp_data_latch = b;
      break;
    case 0x5: dsp_write_adsr1(v, b); break;
    case 0x6: dsp_write_adsr2(v, b); break;
    case 0x7: dsp_write_gain(v, b); break;
    case 0xC:
      switch (v) {
        case 0:
        case 1: dsp_main_volume[v] = sbyte(b); break;
        case 2:
        case 3: dsp_echo_volume[v - 2] = sbyte(b); break;
        case 6: dsp_noise_rate = int32_t(dsp_rate_table[b & 0x1F]); break;
        case 7:  // any write clears every ENDX bit
          b = 0;
          dsp_data_latch = 0;
          break;
        default: break;
      }
      break;
    case 0xD:
      if (v == 0) dsp_echo_feedback = sbyte(b);
      if (v == 6) dsp_echo_start = uint16_t(b << 8);
      if (v == 7) dsp_echo_length = uint16_t((b & 15) * 2048);
      break;
    case 0xF: dsp_fir_coeffs[7 - v] = sbyte(b); break;
    default: break;
  }
  return b;
}

void dsp_start_voice(int v) {
  dsp_voice& w = dsp_voices[v];
  const uint8_t bit = uint8_t(1 << v);
  R(reg_endx) &= uint8_t(~bit);
  dsp_keyon_pending &= uint8_t(~bit);
  w.brr_addr = dsp_directory_word(v, 0);
  w.pitch_counter = 0x3000;
  w.history_pos = -1;
  w.nibbles_left = 0;
  w.brr_header = 0;
  w.env_clock = w.env_target = dsp_sample_clock;
  w.env_counter = 0x7800;
  w.adsr_phase = 0;
  w.env_level = 0;
  w.out_sample = 0;
  dsp_envx(v) = 0;
  voice_reg(v, 9) = 0;
  w.vol_left = sbyte(voice_reg(v, 0));
  w.vol_right = sbyte(voice_reg(v, 1));
  if (voice_reg(v, 5) & 0x80) {
    w.env_state = dsp_env_attack;
    w.env_rate = w.attack_rate;
  } else {
    w.env_rate = w.gain_rate;
    w.env_state = dsp_gain_state(voice_reg(v, 7));
  }
  dsp_active_voices |= bit;
}

template <typename F>
void dsp_each_voice(uint8_t mask, F f) {
  for (int v = 0; v < 8; v++)
    if (mask >> v & 1) f(v);
}

// Produces n samples at the sample clock: mixed into the ring while sound output is on, only
// counted while it is off.
void dsp_produce(uint32_t n) {
  dsp_sample_clock += n;
  if (!snd_output_mode || !n) return;
  dsp_noise_run(snd_ring_pos, n);
  const bool mono = snd_output_mode == 1;
  dsp_each_voice(dsp_active_voices, [mono](int v) {
    dsp_voice& w = dsp_voices[v];
    if (mono) w.vol_mono = (w.vol_left + w.vol_right) >> 1;
    w.pitch = uint32_t(voice_reg(v, 3) << 8 | voice_reg(v, 2));
  });
  const uint8_t before = dsp_active_voices;
  dsp_mix_voices(snd_ring_pos, n, snd_ring_frames, snd_output_bits, snd_output_mode == 2);
  dsp_each_voice(before & dsp_active_voices,
                 [](int v) { voice_reg(v, 9) = uint8_t(dsp_voices[v].out_sample >> 8); });
}

void dsp_key_off(int v) {
  dsp_voices[v].env_state = dsp_env_release;
  dsp_voices[v].env_rate = 0x7800;
}

}  // namespace

void dsp_voice_off(int v) {
  dsp_voice& w = dsp_voices[v];
  w.env_state = dsp_env_off;
  w.out_sample = 0;
  w.env_rate = 0;
  w.env_level = 0;
  dsp_envx(v) = 0;
  voice_reg(v, 9) = 0;
  dsp_active_voices &= uint8_t(~(1 << v));
}

void dsp_env_catchup(int v) { dsp_env_catchup_inline(v, dsp_voices[v]); }

void dsp_write_register() {
  const uint8_t a = spc_ram[0xF2];
  const int v = a >> 4, n = a & 0x0F;
  const uint8_t b = uint8_t(dsp_data_latch);
  if (a >= 0x80) {
    dsp_registers[a] = b;
    return;
  }
  if (a == reg_flg || a == reg_endx) {
    dsp_update();
  } else if (dsp_registers[a] == b) {
    return;  // rewriting what is there costs nothing
  } else if (n >= 0xA || dsp_voice_busy(v)) {
    dsp_update();
  }
  dsp_registers[a] = dsp_decode_write(v, n, b);
}

void dsp_read_prepare() {
  const int r = spc_ram[0xF2] & 0x7F;
  const int v = r >> 4, n = r & 0x0F;
  if (r == reg_endx) {
    dsp_update();
    return;
  }
  // A pending voice may have started in the samples not produced yet.
  if ((n != 8 && n != 9) || !((dsp_active_voices | dsp_keyon_pending) >> v & 1)) return;
  dsp_update();
  if (n != 8 || !(dsp_active_voices >> v & 1)) return;
  dsp_voice& w = dsp_voices[v];
  if (!snd_output_mode) w.env_target = dsp_sample_clock;
  if (!dsp_envx_reading) {
    dsp_envx(v) = 0;
  } else {
    dsp_env_catchup_inline(v, w);
    dsp_envx(v) = uint8_t(w.env_level >> 4);
  }
}

void dsp_update() {
  if (!emulatespc) return;
  const uint32_t now = spc_state.cycle_now;
  uint32_t samples = (now - dsp_last_sync_cycle + 32) >> 5;
  if (!samples) return;
  dsp_last_sync_cycle = (now + 32) & ~31u;

  if (R(reg_flg) & 0x80) {  // soft reset, again at every update until the SPC700 clears it
    R(reg_flg) |= 0xE0;
    dsp_each_voice(dsp_active_voices, dsp_voice_off);
    dsp_active_voices = 0;
    R(reg_endx) = R(reg_kon) = R(reg_kof) = 0;
    dsp_fir_index = 0;
    dsp_echo_pos = 0;
  }
  // Every KON write brings the DSP up to date before it is stored, so this batch begins on the
  // sample after the write: the delay counts from there.
  if (const uint8_t kon = R(reg_kon)) {
    const uint8_t fresh = dsp_voice_enable_mask & kon & uint8_t(~R(reg_kof));
    R(reg_kon) = kon & R(reg_kof);  // a key-on that met a key-off waits for the key-off to go
    dsp_keyon_pending |= fresh;
    dsp_each_voice(fresh, [](int v) { dsp_voices[v].keyon_delay = 8; });
  }
  dsp_each_voice(dsp_active_voices & R(reg_kof), dsp_key_off);
  if (snd_output_mode) {
    if (snd_ring_pos % snd_half_frames + samples > snd_half_frames - 1) snd_half_pending = 0;
    dsp_each_voice(dsp_active_voices & uint8_t(~dsp_voice_enable_mask), dsp_voice_off);
    dsp_main_volume_mean = (dsp_main_volume[0] + dsp_main_volume[1]) >> 1;
    dsp_echo_volume_mean = (dsp_echo_volume[0] + dsp_echo_volume[1]) >> 1;
  }
  // The delays are counted in samples, so the batch is cut where one ends and the voice starts
  // on its own sample, however many samples the update covers.
  while (dsp_keyon_pending) {
    uint32_t run = samples;
    dsp_each_voice(dsp_keyon_pending, [&run](int v) {
      if (dsp_voices[v].keyon_delay < run) run = dsp_voices[v].keyon_delay;
    });
    dsp_produce(run);
    samples -= run;
    uint8_t due = 0;
    dsp_each_voice(dsp_keyon_pending, [run, &due](int v) {
      dsp_voices[v].keyon_delay = uint8_t(dsp_voices[v].keyon_delay - run);
      if (!dsp_voices[v].keyon_delay) due |= uint8_t(1 << v);
    });
    if (!samples) return;  // a voice due now starts on the next update's first sample
    dsp_each_voice(due, dsp_start_voice);
    dsp_each_voice(due & R(reg_kof), dsp_key_off);
  }
  dsp_produce(samples);
}

void dsp_rebase_sync_stamp() { dsp_last_sync_cycle += 0x10000000u; }

void dsp_reset() {
  std::memset(dsp_registers, 0, sizeof dsp_registers);
  R(reg_flg) = 0x60;
  dsp_main_volume[0] = dsp_main_volume[1] = dsp_echo_volume[0] = dsp_echo_volume[1] = 0;
  dsp_main_volume_mean = dsp_echo_volume_mean = 0;
  dsp_echo_feedback = 0;
  dsp_fir_index = 0;
  dsp_echo_pos = dsp_echo_length = dsp_echo_start = 0;
  snd_ring_pos = 0;
  dsp_noise_sample = dsp_noise_rate = 0;
  dsp_noise_lfsr = 1;
  dsp_noise_counter = 0x7800;
  dsp_sample_clock = 0;
  dsp_voice_enable_mask = 0xFF;
  dsp_active_voices = 0;
  snd_half_pending = 0xFF;
  std::memset(dsp_fir_coeffs, 0, sizeof dsp_fir_coeffs);
  std::memset(dsp_fir_history, 0, sizeof dsp_fir_history);
  for (dsp_voice& w : dsp_voices) {
    w.brr_prev1 = w.brr_prev2 = 0;
    w.env_level = 0;
    w.out_sample = 0;
    w.env_state = dsp_env_off;
    w.env_clock = w.env_target = 0;
    w.attack_rate = 15;  // the rates of ADSR1 = 0
    w.decay_rate = 480;
    w.sustain_rate = 0;
    w.sustain_level = 0x100;
    w.vol_left = w.vol_right = 0;
    w.gain_rate = 0x7800;
  }
  snd_fill_silence();
}

// ---- BRR ----

void dsp_decode_brr(int v, dsp_voice& w) {
  while (w.pitch_counter >= 0) {
    if (w.nibbles_left == 0) {
      if (w.brr_header & 1) {
        if (w.brr_header & 2)
          w.brr_addr = dsp_directory_word(v, 2);
        else if (dsp_active_voices >> v & 1)
          dsp_voice_off(v);  // the bytes after the block still fill history for this call
      }
      w.brr_addr &= 0xFFFF;
      w.brr_header = spc_ram[w.brr_addr];
      w.brr_addr++;
      if (w.brr_header & 1) R(reg_endx) |= uint8_t(1 << v);
      w.nibbles_left = 16;
    }
    const int32_t c = w.nibbles_left--;
    int32_t r;
    if (c & 1) {
      r = spc_ram[w.brr_addr] & 15;
      w.brr_addr++;
    } else {
      w.brr_addr &= 0xFFFF;
      r = spc_ram[w.brr_addr] >> 4;
    }
    r = (r ^ 8) - 8;
    const int range = w.brr_header >> 4;
    int32_t s = range <= 12 ? (r * (1 << range)) >> 1 : (r < 0 ? -2048 : 0);
    const int32_t p1 = w.brr_prev1, p2 = w.brr_prev2;
    switch (w.brr_header >> 2 & 3) {
      case 1: s += (p1 >> 1) + ((-p1) >> 5); break;
      case 2: s += p1 + ((-(p1 + (p1 >> 1))) >> 5) + ((-p2) >> 1) + (p2 >> 5); break;
      case 3: s += p1 + ((-13 * p1) >> 7) + ((-p2) >> 1) + ((p2 + (p2 >> 1)) >> 4); break;
      default: break;
    }
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    w.pitch_counter -= 0x1000;
    w.history_pos = (w.history_pos + 1) & 3;
    const int16_t stored = int16_t(s * 2);  // doubled and cut to 16 bits: large values wrap
    w.history[w.history_pos] = stored;
    w.brr_prev2 = w.brr_prev1;
    w.brr_prev1 = stored;
  }
}

// ---- noise ----

void dsp_noise_run(uint32_t pos, uint32_t count) {
  const bool heard = (R(reg_non) & dsp_active_voices) != 0;
  for (uint32_t i = 0; i < count; i++) {
    if (dsp_noise_rate) {
      dsp_noise_counter -= dsp_noise_rate;
      if (dsp_noise_counter <= 0) {
        dsp_noise_counter = 0x7800;
        const uint32_t l = dsp_noise_lfsr;
        if (l & 0x4000)
          dsp_noise_sample += l & 1 ? int32_t(l) : -int32_t(l);
        else
          dsp_noise_sample >>= 1;
        dsp_noise_lfsr = (l >> 1) | (((l << 13) ^ (l << 14)) & 0x4000);
      }
    }
    if (heard) dsp_noise_ring[pos] = int16_t(dsp_noise_sample * 2);
    if (++pos == snd_ring_frames) pos = 0;
  }
}
