// The voice mixer: one loop per sample size, channel count, interpolation and echo, all written
// from one template so that nothing is decided per sample.
#include <array>
#include <cmath>

#include "frontend/config.h"
#include "sound/dsp.h"
#include "sound/dsp_env.h"
#include "sound/snd.h"
#include "sound/spc.h"

namespace {

// The console's interpolation table, from the windowed kernel that reproduces it: each position's
// four weights are the kernel's values scaled to sum to 2048 and rounded.
std::array<int16_t, 512> dsp_gauss_build() {
  constexpr double pi = 3.14159265358979323846;
  double kernel[512];
  for (int n = 0; n < 512; n++) {
    const double k = 0.5 + n;
    const double window = 1.0 + (std::cos(pi * k * 2.0 / 1023) - 1) * 0.50 + (std::cos(pi * k * 4.0 / 1023) - 1) * 0.08;
    kernel[511 - n] = std::sin(pi * k * 1.280 / 1024) * window / k;
  }
  std::array<int16_t, 512> table{};
  for (int f = 0; f < 256; f++) {
    const int taps[4] = {f, 255 - f, 256 + f, 511 - f};
    double sum = 0;
    for (int i : taps) sum += kernel[i];
    for (int i : taps) table[size_t(i)] = int16_t(kernel[i] * 2048.0 / sum + 0.5);
  }
  return table;
}

const std::array<int16_t, 512> dsp_gauss_data = dsp_gauss_build();

// Products the hardware lets wrap as 32-bit two's complement, formed without overflow.
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t clamp16(int32_t x) { return x > 32767 ? 32767 : x < -32768 ? -32768 : x; }
inline int16_t ram_word(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
inline void ram_store_word(uint8_t* p, int32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(uint32_t(v) >> 8);
}
// The four bytes of an echo sample (a is a multiple of 4): beneath $F0-$FF the echo reaches the
// RAM under the registers, not the registers.
inline uint8_t* dsp_echo_sample(uint32_t a) {
  return (a & 0xFFF0) == 0x00F0 ? spc_io_page_ram + (a & 15) : spc_ram + a;
}

// A weight times a sample, scaled, with bit 0 cleared.
inline int32_t gauss_term(int32_t c, int32_t x) { return (c * x >> 11) & ~1; }

inline int32_t dsp_gauss_sample(const dsp_voice& w) {
  const int32_t f = (w.pitch_counter >> 4) + 256;
  const int32_t i = w.history_pos;
  const int16_t* const* g = dsp_gauss_ptrs;
  int32_t t = gauss_term(g[0][-f], w.history[(i - 3) & 3]) + gauss_term(g[1][-f], w.history[(i - 2) & 3]) +
              gauss_term(g[2][f], w.history[(i - 1) & 3]);
  t = int16_t(t);
  t += gauss_term(g[3][f], w.history[i & 3]);
  return clamp16(t);
}

// The echo of one output sample: reads the buffer, filters it, adds it to the main sums unless
// muted, writes the new echo and moves on. Mono keeps one channel in the left slots.
template <bool Stereo>
inline void dsp_echo_step(int32_t echo[2], int32_t main[2], uint8_t flg) {
  uint8_t* const sample = dsp_echo_sample((dsp_echo_start + dsp_echo_pos) & 0xFFFF);
  const int32_t in_l = ram_word(sample), in_r = ram_word(sample + 2);
  int32_t* slot = dsp_fir_history[dsp_fir_index];
  if (Stereo) {
    slot[0] = in_l;
    slot[1] = in_r;
  } else {
    slot[0] = (in_l + in_r) >> 1;
  }
  int32_t sum[2] = {0, 0};
  for (uint32_t k = 0; k < 8; k++) {
    const int32_t* h = dsp_fir_history[(dsp_fir_index + k) & 7];
    sum[0] += h[0] * dsp_fir_coeffs[k];
    if (Stereo) sum[1] += h[1] * dsp_fir_coeffs[k];
  }
  dsp_fir_index = (dsp_fir_index + 7) & 7;
  if (!(flg & 0x40)) {
    if (Stereo) {
      main[0] += wrap_mul(sum[0], dsp_echo_volume[0]) >> 7;
      main[1] += wrap_mul(sum[1], dsp_echo_volume[1]) >> 7;
    } else {
      main[0] += wrap_mul(sum[0], dsp_echo_volume_mean) >> 7;
    }
  }
  if (!(flg & 0x20)) {
    const int32_t l = clamp16((echo[0] >> 7) + (wrap_mul(sum[0], dsp_echo_feedback) >> 14));
    const int32_t r = Stereo ? clamp16((echo[1] >> 7) + (wrap_mul(sum[1], dsp_echo_feedback) >> 14)) : l;
    ram_store_word(sample, l);
    ram_store_word(sample + 2, r);
  }
  dsp_echo_pos = uint16_t(dsp_echo_pos + 4);
  if (dsp_echo_pos >= dsp_echo_length) dsp_echo_pos = 0;
}

template <int Bits>
inline void dsp_store(uint32_t index, int32_t x) {
  if (Bits == 16) {
    const int32_t v = x >> 7;
    reinterpret_cast<uint16_t*>(snd_output_ring)[index] = uint16_t((v > 32767 ? 32767 : v < -32768 ? -32768 : v) + 0x8000);
  } else {
    const int32_t v = x >> 15;
    snd_output_ring[index] = uint8_t((v > 127 ? 127 : v < -128 ? -128 : v) + 0x80);
  }
}

template <int Bits>
inline void dsp_store_silence(uint32_t index) {
  if (Bits == 16)
    reinterpret_cast<uint16_t*>(snd_output_ring)[index] = 0x8000;
  else
    snd_output_ring[index] = 0x80;
}

template <int Bits, bool Stereo, bool Gauss, bool Echo>
void dsp_mix_loop(uint32_t p, uint32_t count, uint32_t ring_size) {
  const uint8_t non = dsp_registers[0x3D], eon = dsp_registers[0x4D];
  const uint8_t modulated = dsp_registers[0x2D] & uint8_t(~non) & uint8_t(~1);
  constexpr int channels = Stereo ? 2 : 1;
  for (uint32_t n = 0; n < count; n++) {
    int32_t main[2] = {0, 0}, echo[2] = {0, 0};
    for (int v = 0; v < 8; v++) {
      if (!(dsp_active_voices >> v & 1)) continue;
      dsp_voice& w = dsp_voices[v];
      if (w.pitch_counter >= 0) dsp_decode_brr(v, w);
      int32_t s;
      if (non >> v & 1)
        s = dsp_noise_ring[p];
      else if (Gauss)
        s = dsp_gauss_sample(w);
      else
        s = w.history[(w.history_pos - 3) & 3];
      if (modulated >> v & 1)
        w.pitch_counter += int32_t((uint32_t(dsp_voices[v - 1].out_sample + 0x8000) * w.pitch) >> 15);
      else
        w.pitch_counter += int32_t(w.pitch);
      dsp_env_catchup_inline(v, w);
      dsp_envx(v) = uint8_t(w.env_level >> 4);
      const int32_t out = (s * w.env_level >> 11) & ~1;
      w.out_sample = out;
      if (Stereo) {
        const int32_t l = out * w.vol_left, r = out * w.vol_right;
        main[0] += l;
        main[1] += r;
        if (Echo && (eon >> v & 1)) {
          echo[0] += l;
          echo[1] += r;
        }
      } else {
        const int32_t m = out * w.vol_mono;
        main[0] += m;
        if (Echo && (eon >> v & 1)) echo[0] += m;
      }
      w.env_target++;
    }
    const uint8_t flg = dsp_registers[0x6C];
    if (flg & 0x40) {
      if (Echo) dsp_echo_step<Stereo>(echo, main, flg);
      for (int c = 0; c < channels; c++) dsp_store_silence<Bits>(p * channels + uint32_t(c));
    } else {
      if (Stereo) {
        main[0] = wrap_mul(main[0], dsp_main_volume[0]) >> 7;
        main[1] = wrap_mul(main[1], dsp_main_volume[1]) >> 7;
      } else {
        main[0] = wrap_mul(main[0], dsp_main_volume_mean) >> 7;
      }
      if (Echo) dsp_echo_step<Stereo>(echo, main, flg);
      for (int c = 0; c < channels; c++) dsp_store<Bits>(p * channels + uint32_t(c), main[c]);
    }
    if (++p == ring_size) p = 0;
  }
  snd_ring_pos = p;
}

using dsp_mix_fn = void (*)(uint32_t, uint32_t, uint32_t);

constexpr dsp_mix_fn dsp_mix_16_stereo_gauss_echo = dsp_mix_loop<16, true, true, true>;
constexpr dsp_mix_fn dsp_mix_16_stereo_gauss = dsp_mix_loop<16, true, true, false>;
constexpr dsp_mix_fn dsp_mix_16_stereo_echo = dsp_mix_loop<16, true, false, true>;
constexpr dsp_mix_fn dsp_mix_16_stereo = dsp_mix_loop<16, true, false, false>;
constexpr dsp_mix_fn dsp_mix_16_mono_gauss_echo = dsp_mix_loop<16, false, true, true>;
constexpr dsp_mix_fn dsp_mix_16_mono_gauss = dsp_mix_loop<16, false, true, false>;
constexpr dsp_mix_fn dsp_mix_16_mono_echo = dsp_mix_loop<16, false, false, true>;
constexpr dsp_mix_fn dsp_mix_16_mono = dsp_mix_loop<16, false, false, false>;
constexpr dsp_mix_fn dsp_mix_8_stereo_gauss_echo = dsp_mix_loop<8, true, true, true>;
constexpr dsp_mix_fn dsp_mix_8_stereo_gauss = dsp_mix_loop<8, true, true, false>;
constexpr dsp_mix_fn dsp_mix_8_stereo_echo = dsp_mix_loop<8, true, false, true>;
constexpr dsp_mix_fn dsp_mix_8_stereo = dsp_mix_loop<8, true, false, false>;
constexpr dsp_mix_fn dsp_mix_8_mono_gauss_echo = dsp_mix_loop<8, false, true, true>;
constexpr dsp_mix_fn dsp_mix_8_mono_gauss = dsp_mix_loop<8, false, true, false>;
constexpr dsp_mix_fn dsp_mix_8_mono_echo = dsp_mix_loop<8, false, false, true>;
constexpr dsp_mix_fn dsp_mix_8_mono = dsp_mix_loop<8, false, false, false>;

// Index: 8-bit, mono, no interpolation, no echo as bits 3 to 0.
constexpr dsp_mix_fn dsp_mix_loops[16] = {
    dsp_mix_16_stereo_gauss_echo, dsp_mix_16_stereo_gauss, dsp_mix_16_stereo_echo, dsp_mix_16_stereo,
    dsp_mix_16_mono_gauss_echo,   dsp_mix_16_mono_gauss,   dsp_mix_16_mono_echo,   dsp_mix_16_mono,
    dsp_mix_8_stereo_gauss_echo,  dsp_mix_8_stereo_gauss,  dsp_mix_8_stereo_echo,  dsp_mix_8_stereo,
    dsp_mix_8_mono_gauss_echo,    dsp_mix_8_mono_gauss,    dsp_mix_8_mono_echo,    dsp_mix_8_mono,
};

}  // namespace

const int16_t* const dsp_gauss_table = dsp_gauss_data.data();
const int16_t* const dsp_gauss_ptrs[4] = {dsp_gauss_data.data() + 255, dsp_gauss_data.data() + 511,
                                          dsp_gauss_data.data() + 256, dsp_gauss_data.data()};

void dsp_mix_voices(uint32_t pos, uint32_t count, uint32_t ring_size, uint32_t bits, int stereo) {
  const int index = (bits == 8) << 3 | (!stereo) << 2 | (!enable_gauss) << 1 | (!enable_echo);
  dsp_mix_loops[index](pos, count, ring_size);
}
