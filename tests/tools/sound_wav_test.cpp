// The whole sound path end to end: a ROM uploads a sound driver through the APU ports, the
// SPC700 runs it, the DSP plays its square wave with echo, and zofnel-headless --wav writes what
// the output stream was handed. sox measures the result; the music workloads are compared with
// another emulator's captures by spectrum.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::string shell_output(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  pclose(p);
  return out;
}

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A number that follows `label` in a tool's report, or -1.
double number_after(const std::string& text, const std::string& label) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(label + R"([: ]+(-?[0-9.]+))"))) return -1;
  return std::stod(m[1]);
}

std::string scratch_wav(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zofnel_" + std::to_string(getpid()) + "_" + name)).string();
}

std::string run_with_wav(const std::string& rom, int frames, const std::string& wav, const std::string& more = "") {
  return shell_output(std::string(ZOFNEL_HEADLESS) + " " + rom + " --frames " + std::to_string(frames) + " --wav " + wav +
                      more);
}

// A 16-bit stereo WAV as the runner writes it: the sizes its header gives, and its frames.
struct Wav {
  uint64_t file_size = 0;
  uint32_t riff_size = 0, data_size = 0;
  std::string data;                // the bytes after the header
  std::vector<int16_t> left, right;
};

Wav read_wav(const std::string& path) {
  Wav w;
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  w.file_size = bytes.size();
  if (bytes.size() < 44) return w;
  auto u32 = [&](size_t o) { return uint32_t(uint8_t(bytes[o]) | uint8_t(bytes[o + 1]) << 8 | uint8_t(bytes[o + 2]) << 16 | uint32_t(uint8_t(bytes[o + 3])) << 24); };
  w.riff_size = u32(4);
  w.data_size = u32(40);
  w.data = bytes.substr(44);
  for (size_t i = 0; i + 3 < w.data.size(); i += 4) {
    w.left.push_back(int16_t(uint8_t(w.data[i]) | uint8_t(w.data[i + 1]) << 8));
    w.right.push_back(int16_t(uint8_t(w.data[i + 2]) | uint8_t(w.data[i + 3]) << 8));
  }
  return w;
}

// Where a channel crosses half the level of a note (7112 of 32768), upwards only or both ways.
std::vector<size_t> crossings(const std::vector<int16_t>& channel, bool both_ways) {
  std::vector<size_t> at;
  for (size_t i = 1; i < channel.size(); i++) {
    const bool was = std::abs(channel[i - 1]) > 3556, is = std::abs(channel[i]) > 3556;
    if (is != was && (is || both_ways)) at.push_back(i);
  }
  return at;
}

TEST(SoundWav, SquareWaveRomGivesItsFrequencyAndLevel) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = scratch_wav("square.wav");
  const std::string out = run_with_wav(test_rom_path("sound_square"), 120, wav);
  ASSERT_NE(out.find("frames=120"), std::string::npos) << out;

  // 32000 Hz, 16-bit stereo, whole halves of the ring (3200 frames) only.
  std::ifstream f(wav, std::ios::binary);
  char h[44] = {};
  f.read(h, 44);
  auto u16 = [&](int o) { return uint32_t(uint8_t(h[o]) | uint8_t(h[o + 1]) << 8); };
  auto u32 = [&](int o) { return u16(o) | u16(o + 2) << 16; };
  EXPECT_EQ(std::string(h, 4), "RIFF");
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 32000u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(u32(40) % (3200 * 4), 0u);
  EXPECT_EQ(u32(40) + 44, std::filesystem::file_size(wav));

  // After the echo has come in: a steady square wave of 1000 Hz. Its peak is the voice's 7112
  // plus the echo's 1778 of 32768 (0.271); the gaussian interpolation rounds its edges.
  const std::string level = shell_output("sox " + wav + " -n trim 0.5 stat");
  EXPECT_NEAR(number_after(level, "Maximum amplitude"), 0.2714, 0.002) << level;
  EXPECT_NEAR(number_after(level, "RMS +amplitude"), 0.261, 0.01) << level;
  const std::string pitch = shell_output("sox " + wav + " -n trim 0.5 remix 1 sinc -1500 stat");
  EXPECT_NEAR(number_after(pitch, "Rough +frequency"), 1000, 10) << pitch;
  // The upload through the ports ends and the voice starts 10 ms in; before the echo's first
  // return 32 ms later the voice is heard alone: 7112 of 32768.
  const std::string early = shell_output("sox " + wav + " -n trim 0.014 0.025 stat");
  EXPECT_NEAR(number_after(early, "Maximum amplitude"), 0.217, 0.002) << early;
  std::filesystem::remove(wav);
}

// The driver keys three 10 ms notes on, a tick of its timer (1024 samples) apart, without writing
// anything in between: voice 0, voice 1, voice 0 again. The marker on the right channel changes
// on the sample after each KON's write; the note starts eight samples later and is heard one
// sample after that (its envelope's first step), or one more when the two writes straddle a
// sample. The run then ends in the fatal report of SLEEP.
TEST(SoundWav, KeyOnsAreHeardWhenTheyAreWritten) {
  const std::string wav = scratch_wav("keyon.wav");
  const std::string out = run_with_wav(test_rom_path("sound_keyon"), 60, wav);
  EXPECT_NE(out.find("Unemulated SPC opcode 0xEF (SLEEP)"), std::string::npos) << out;
  const Wav w = read_wav(wav);
  const std::vector<size_t> markers = crossings(w.right, true), onsets = crossings(w.left, false);
  ASSERT_EQ(markers.size(), 3u);
  ASSERT_EQ(onsets.size(), 3u) << "every note heard, the first voice's both";
  for (size_t k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_GE(onsets[k] - markers[k], 9u);
    EXPECT_LE(onsets[k] - markers[k], 10u);
    if (k) {
      EXPECT_NEAR(double(markers[k] - markers[k - 1]), 1024, 1);
    }
  }
  std::filesystem::remove(wav);
}

// A run that ends in a fatal report leaves a WAV whose header gives the sizes of what it holds:
// the halves completed up to the report, the same as a run that stopped there normally.
TEST(SoundWav, RunEndingInAFatalReportLeavesACompleteWav) {
  const std::string fatal = scratch_wav("fatal.wav"), normal = scratch_wav("normal.wav");
  run_with_wav(test_rom_path("sound_keyon"), 60, fatal);
  const std::string out = run_with_wav(test_rom_path("sound_keyon"), 20, normal);
  ASSERT_NE(out.find("frames=20"), std::string::npos) << out;
  const Wav f = read_wav(fatal), n = read_wav(normal);
  EXPECT_EQ(f.data_size, f.data.size());
  EXPECT_EQ(f.riff_size, f.file_size - 8);
  EXPECT_EQ(f.data_size % (3200 * 4), 0u);
  EXPECT_GE(f.data_size, 4 * 3200 * 4u) << "the run reached SLEEP after 500 ms";
  ASSERT_EQ(n.data_size, 3 * 3200 * 4u);
  EXPECT_TRUE(f.data.compare(0, n.data.size(), n.data) == 0) << "the frames captured before the report";
  std::filesystem::remove(fatal);
  std::filesystem::remove(normal);
}

// An echo buffer over $F0-$FF (ESA $00, EDL 1, echo writes on) plays what it wrote and leaves the
// driver's CONTROL, DSPADDR and timer 0 as they were set: see tests/roms/sound_echo_io.s.
TEST(SoundWav, EchoOverTheIoPageLeavesTheRegisters) {
  const std::string wav = scratch_wav("echo_io.wav"), dump = scratch_wav("echo_io.spc");
  const std::string out = run_with_wav(test_rom_path("sound_echo_io"), 120, wav, " --dump-spc " + dump);
  ASSERT_NE(out.find("frames=120"), std::string::npos) << out;
  std::ifstream f(dump, std::ios::binary);
  const std::string ram((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(ram.size(), 0x10000u);
  EXPECT_EQ(uint8_t(ram[0xF1]), 0x01) << "CONTROL";
  EXPECT_EQ(uint8_t(ram[0xF2]), 0x5D) << "DSPADDR";
  EXPECT_EQ(ram[0xA01], 0) << "DSPADDR always read back $5D";
  EXPECT_GE(uint8_t(ram[0xA00]), 55) << "timer 0 counted all along (about 1.9 s in steps of 32 ms)";
  // The last half: the voice's level through the echo alone, 14008 of 32768, on every frame.
  const Wav w = read_wav(wav);
  ASSERT_GE(w.left.size(), 6400u);
  for (size_t i = w.left.size() - 3200; i < w.left.size(); i++) {
    ASSERT_EQ(w.left[i], 14008) << i;
    ASSERT_EQ(w.right[i], 14008) << i;
  }
  std::filesystem::remove(wav);
  std::filesystem::remove(dump);
}

// The music workloads: not silent, not clipped, and by spectrum the songs of the captures.
TEST(SoundWav, MusicWorkloadsPlayTheirSongs) {
  const std::string dir = test_conformance_dir();
  if (dir.empty()) GTEST_SKIP() << "no conformance folder";
  const std::string wavcmp = std::string(ZOFNEL_SOURCE_DIR) + "/../shared/tools/wavcmp";
  if (!have("sox") || !std::filesystem::exists(wavcmp) || !have("python3"))
    GTEST_SKIP() << "sox, python3 or ../shared/tools/wavcmp is missing";
  for (const char* name : {"nesdoug-SNES_13", "nesdoug-SNES_14_SNESMOD"}) {
    SCOPED_TRACE(name);
    const std::string rom = dir + "/workloads/" + name + ".sfc";
    const std::string capture = dir + "/sound/" + name + ".wav";
    if (!std::filesystem::exists(rom) || !std::filesystem::exists(capture)) GTEST_SKIP() << "workload missing";
    const std::string wav = scratch_wav(std::string(name) + ".wav");
    run_with_wav(rom, 600, wav);
    const std::string stat = shell_output("sox " + wav + " -n stat");
    EXPECT_GT(number_after(stat, "RMS +amplitude"), 0.02) << stat;
    EXPECT_LT(number_after(stat, "Maximum amplitude"), 0.99) << stat;
    EXPECT_GT(number_after(stat, "Minimum amplitude"), -0.99) << stat;
    const std::string cmp = shell_output("python3 " + wavcmp + " " + wav + " " + capture);
    EXPECT_GT(number_after(cmp, "spectral"), 0.95) << cmp;
    std::filesystem::remove(wav);
  }
}

}  // namespace
