// The runner's audio stream: every buffer the sound output hands over is appended to a WAV file.
// It takes the place of the library's stream behind the same six calls (see tools/CMakeLists.txt),
// and it always wants data, so every completed half of the ring reaches the file once.
#include <allegro.h>

#include <cstdio>
#include <vector>

#include "frontend/startup.h"
#include "sound/snd.h"
#include "tools/headless.h"

void headless_stream_create(int, int, int, int, snd_stream_rec*) asm("__wrap__Z17snd_stream_createiiiiP14snd_stream_rec");
void headless_stream_destroy(snd_stream_rec*) asm("__wrap__Z18snd_stream_destroyP14snd_stream_rec");
void* headless_stream_get_buffer(snd_stream_rec*) asm("__wrap__Z21snd_stream_get_bufferP14snd_stream_rec");
void headless_stream_release_buffer(snd_stream_rec*) asm("__wrap__Z25snd_stream_release_bufferP14snd_stream_rec");
void headless_stream_voice_start(snd_stream_rec*) asm("__wrap__Z22snd_stream_voice_startP14snd_stream_rec");
void headless_stream_voice_stop(snd_stream_rec*) asm("__wrap__Z21snd_stream_voice_stopP14snd_stream_rec");

namespace {

FILE* wav_file;
AUDIOSTREAM wav_stream;  // only its address is used: the stream is open while rec points here
std::vector<uint8_t> wav_buffer;
uint32_t wav_bits = 16, wav_channels = 2, wav_data_bytes;
bool wav_failed;

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

bool wav_write_header() {
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
  const uint32_t block = wav_channels * wav_bits / 8;
  put32(h + 4, 36 + wav_data_bytes);
  put16(h + 22, wav_channels);
  put32(h + 24, 32000);
  put32(h + 28, 32000 * block);
  put16(h + 32, block);
  put16(h + 34, wav_bits);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  put32(h + 40, wav_data_bytes);
  return std::fseek(wav_file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, wav_file) == sizeof h &&
         std::fseek(wav_file, 0, SEEK_END) == 0;
}

}  // namespace

void headless_stream_create(int frames, int bits, int stereo, int, snd_stream_rec* rec) {
  rec->stream = nullptr;
  if (!wav_file) return;
  wav_bits = uint32_t(bits);
  wav_channels = stereo ? 2 : 1;
  wav_buffer.assign(size_t(frames) * wav_channels * wav_bits / 8, 0);
  rec->stream = &wav_stream;
}

void headless_stream_destroy(snd_stream_rec* rec) { rec->stream = nullptr; }

void* headless_stream_get_buffer(snd_stream_rec* rec) { return rec->stream ? wav_buffer.data() : nullptr; }

// WAV keeps 8-bit samples unsigned and 16-bit ones signed: the words lose their 0x8000 offset.
void headless_stream_release_buffer(snd_stream_rec* rec) {
  if (!rec->stream) return;
  if (wav_bits == 16)
    for (size_t i = 1; i < wav_buffer.size(); i += 2) wav_buffer[i] ^= 0x80;
  if (std::fwrite(wav_buffer.data(), 1, wav_buffer.size(), wav_file) != wav_buffer.size()) wav_failed = true;
  wav_data_bytes += uint32_t(wav_buffer.size());
  // The sizes follow every buffer, so a run that ends without closing (a fatal report exits the
  // process) still leaves a file that says what it holds.
  if (!wav_write_header()) wav_failed = true;
}

void headless_stream_voice_start(snd_stream_rec*) {}
void headless_stream_voice_stop(snd_stream_rec*) {}

bool headless_wav_open(const char* path) {
  wav_file = std::fopen(path, "wb");
  wav_data_bytes = 0;
  wav_failed = false;
  if (!wav_file || !wav_write_header()) return false;
  // Sound output on, as the program starts it for stereo output.
  cfg_sound_installed = 1;
  if (!snd_start(1)) snd_start(0);
  return true;
}

bool headless_wav_close() {
  if (!wav_file) return true;
  snd_stop();
  bool ok = !wav_failed && wav_write_header();
  ok = std::fclose(wav_file) == 0 && ok;
  wav_file = nullptr;
  return ok;
}
