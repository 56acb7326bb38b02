// Third-party 65c816 instruction vectors (tests-full.txt), each run as one instruction on a flat
// bus. The vectors name the instruction in assembler syntax; a small assembler built on the
// mnemonic table turns it into bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <iterator>
#include <set>
#include <sstream>

#include "core/bus.h"
#include "core/cpu.h"
#include "frontend/diag.h"
#include "tests/support/cpu_deviations.h"
#include "tests/support/test_support.h"

namespace {

// The state on one side of a vector: register values keyed by the uppercase name written in the
// text, and memory bytes in the order they are listed, duplicates kept.
struct Registers {
  std::map<std::string, uint32_t> values;           // A X Y P E DBR D S
  std::vector<std::pair<uint32_t, uint8_t>> memory;  // ($bbaaaa)=$vv
};

// One parsed test block. The number is the hex after "Test". The instruction is the text before
// any ';' remark, with trailing blanks dropped. needs_more marks blocks that mention additional
// initialization; the test skips those.
struct Vector {
  int number;
  std::string instruction;
  Registers input, expected;
  bool needs_more = false;
};

// Memory entries are matched first and then cut out of the text, so the register pass sees only
// NAME=value pairs. Example: "A=$1234 X=$0056 ($001000)=$7f" gives A=0x1234, X=0x56 and memory
// {0x001000, 0x7f}. A name given twice keeps its last value.
Registers parse_state(const std::string& text) {
  Registers r;
  static const std::regex reg(R"(([A-Z]+)=\$?([0-9a-fA-F]+))"), mem(R"(\(\$([0-9a-fA-F]{6})\)=\$([0-9a-fA-F]{2}))");
  for (std::sregex_iterator i(text.begin(), text.end(), mem), end; i != end; ++i)
    r.memory.push_back({uint32_t(std::stoul((*i)[1], nullptr, 16)), uint8_t(std::stoul((*i)[2], nullptr, 16))});
  std::string without_memory = std::regex_replace(text, mem, "");
  for (std::sregex_iterator i(without_memory.begin(), without_memory.end(), reg), end; i != end; ++i)
    r.values[(*i)[1]] = uint32_t(std::stoul((*i)[2], nullptr, 16));
  return r;
}

// Works line by line. A header line starts a new Vector, and Input, Expected output and Additional
// initialization lines attach to the newest one. Lines before the first header are ignored. A file
// that cannot be opened yields an empty list, which the test's size assertion then rejects.
std::vector<Vector> load_vectors(const std::string& path) {
  std::vector<Vector> out;
  std::ifstream in(path);
  std::string line;
  // The number must be lowercase hex. The lazy group with \s* strips trailing blanks, so "Test 1a:
  // lda $12 ; x" gives number 26 and instruction "lda $12".
  static const std::regex head(R"(^Test ([0-9a-f]+): ([^;]*?)\s*(;.*)?$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, head)) {
      out.push_back({int(std::stoul(m[1], nullptr, 16)), m[2], {}, {}});
    } else if (!out.empty() && line.find("Input:") != std::string::npos) {
      // Everything after the first ':' is parsed, so the "Input:" label itself is never matched as
      // a register.
      out.back().input = parse_state(line.substr(line.find(':') + 1));
    } else if (!out.empty() && line.find("Expected output:") != std::string::npos) {
      out.back().expected = parse_state(line.substr(line.find(':') + 1));
    } else if (!out.empty() && line.find("Additional initialization") != std::string::npos) {
      out.back().needs_more = true;
    }
  }
  return out;
}

// Assembles one instruction: the mode is read from the operand's shape, the opcode found by its
// mnemonic text. Immediates take their width from the digits written.
std::optional<std::vector<uint8_t>> assemble(std::string text) {
  // Uppercasing lets mnemonics match the table and hex digits match the [0-9A-F] patterns below,
  // so "lda $7f" becomes "LDA $7F".
  for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  // With no space, find gives npos, substr takes the whole text and the operand stays empty.
  std::string mnemonic = text.substr(0, text.find(' '));
  std::string operand = text.size() > mnemonic.size() ? text.substr(mnemonic.size() + 1) : "";
  // This is a linear search of the 256 mnemonic strings for an exact match. The lowest opcode
  // wins, and -1 means no entry.
  auto find = [](const std::string& t) -> int {
    for (int op = 0; op < 256; op++)
      if (t == dbg_cpu_mnemonics[op]) return op;
    return -1;
  };
  // Collects every $-prefixed number together with its digit count; the digit count of the first
  // number later fixes the operand width.
  auto hex_digits = [](const std::string& s, std::vector<uint32_t>& values, std::vector<int>& digits) {
    static const std::regex number(R"(\$([0-9A-F]+))");
    for (std::sregex_iterator i(s.begin(), s.end(), number), end; i != end; ++i) {
      values.push_back(uint32_t(std::stoul((*i)[1], nullptr, 16)));
      digits.push_back(int((*i)[1].length()));
    }
  };
  // Implied and accumulator forms are one byte long. The accumulator shifts and INC/DEC go by
  // other names in the table, so "ASL A" is looked up as "SLA".
  if (operand.empty() || operand == "A") {
    static const std::map<std::string, std::string> accumulator = {{"ASL", "SLA"}, {"LSR", "SRA"}, {"ROL", "RLA"},
                                                                   {"ROR", "RRA"}, {"INC", "INA"}, {"DEC", "DEA"}};
    auto a = accumulator.find(mnemonic);
    int op = find(a != accumulator.end() ? a->second : mnemonic);
    if (op < 0) return std::nullopt;
    return std::vector<uint8_t>{uint8_t(op)};
  }
  std::vector<uint32_t> values;
  std::vector<int> digits;
  hex_digits(operand, values, digits);
  if (values.empty()) return std::nullopt;
  if (mnemonic == "MVN" || mnemonic == "MVP") {  // source bank, destination bank
    if (values.size() != 2) return std::nullopt;
    // The destination bank is emitted first: "MVN $7E,$7F" assembles to opcode, 0x7F, 0x7E.
    return std::vector<uint8_t>{uint8_t(find(mnemonic)), uint8_t(values[1]), uint8_t(values[0])};
  }
  // Width follows the written digits, not the value: "$12" is one byte, "$0012" two and "$001234"
  // three. This is how a vector picks direct page, absolute or long addressing.
  int width = digits[0] <= 2 ? 1 : digits[0] <= 4 ? 2 : 3;
  // Every number becomes N, so "($12),Y" turns into "(N),Y" and "$123456,X" into "N,X".
  std::string shape = std::regex_replace(operand, std::regex(R"(\$[0-9A-F]+)"), "N");
  // '?' marks a mode whose size letter depends on the width (d, a, al). Shapes that exist only on
  // the direct page carry a fixed 'd'. Immediate "#" has no '?', so its width only sets how many
  // bytes follow.
  static const std::map<std::string, std::string> modes = {
      {"#N", "#"},         {"N", "?"},           {"N,X", "?,x"},     {"N,Y", "?,y"},     {"N,S", "d,s"},
      {"(N)", "(?)"},      {"(N),Y", "(d),y"},   {"(N,S),Y", "(d,s),y"}, {"(N,X)", "(?,x)"},
      {"[N]", "[d]"},      {"[N],Y", "[d],y"}};
  auto mode = modes.find(shape);
  if (mode == modes.end()) return std::nullopt;
  std::string m = mode->second;
  std::string size = width == 1 ? "d" : width == 2 ? "a" : "al";
  // Example: "$1234,X" has width 2, so m becomes "a,x" and the lookup is "LDA a,x".
  if (auto q = m.find('?'); q != std::string::npos) m.replace(q, 1, size);
  int op = find(mnemonic + " " + m);
  if (op < 0) op = find(mnemonic);  // PEA, PEI, PER: the mode is not in the text
  if (op < 0) return std::nullopt;
  std::vector<uint8_t> bytes{uint8_t(op)};
  // The operand is written low byte first, taken from the first number only.
  for (int i = 0; i < width; i++) bytes.push_back(uint8_t(values[0] >> (8 * i)));
  return bytes;
}

constexpr uint32_t code_address = 0xC31230;  // clear of every address the vectors use

// Failing vectors that follow from deliberate choices of this design, with the reason. Everything
// else must pass; WDM and STP are not run because they end the program here.
std::map<int, const char*> make_deviations() {
  std::map<int, const char*> d;
  for (int n : {0x24, 0x27, 0x34, 0x37, 0x71, 0x74, 0x81, 0x84, 0x15c, 0x15f, 0x16c, 0x16f, 0x191, 0x194, 0x1a1, 0x1a4, 0x213, 0x216, 0x223, 0x226, 0x2c9, 0x2cc, 0x2d9, 0x2dc, 0x394, 0x397, 0x3a4, 0x3a7, 0x46c, 0x46f, 0x47c, 0x47f, 0x4dd, 0x4e0, 0x4ed, 0x4f0, 0x515, 0x518, 0x525, 0x528, 0x5cf, 0x5d2, 0x5df, 0x5e2, 0x61e, 0x621, 0x62e, 0x631}) d[n] = cpu_deviation_pointer_in_bank;
  d[0x3d9] = cpu_deviation_page1_pull;
  for (int n : {0x5cb, 0x5f9, 0x618, 0x647}) d[n] = cpu_deviation_decimal_overflow;
  for (int n : {0x61a, 0x649}) d[n] = cpu_deviation_decimal_digit;
  return d;
}
// Built once before the test runs. Listed vectors may fail without being reported, and each listed
// vector must still fail.
const std::map<int, const char*> expected_deviations = make_deviations();

// ran stays false when the instruction cannot be assembled. An empty mismatch means every compared
// field agreed.
struct Outcome {
  bool ran = false;
  std::string mismatch;
};

// The vectors take some pointers from the test ROM itself, so the flat bus holds the image at
// $8000-$FFFF of every bank, LoROM fashion, and each vector's own bytes on top.
// Work RAM sits where the console has it ($7E-$7F, mirrored at $00:0000-$1FFF), because the
// emulation-mode stack reaches it directly.
struct ConformanceBus : TestFlatBus {
  // Snapshot of flat memory after the ROM fill. restore copies from it so one vector's writes
  // never reach the next.
  std::vector<uint8_t> pristine;
  explicit ConformanceBus(const std::vector<uint8_t>& rom) : TestFlatBus(8) {
    for (uint32_t bank = 0; bank < 256; bank++)
      for (uint32_t o = 0; o < 0x8000; o++) memory[bank << 16 | 0x8000 | o] = rom[((bank & 0x7F) * 0x8000 + o) % rom.size()];
    pristine = memory;
    std::fill(std::begin(wram), std::end(wram), 0);
    // Table entries are indexed by address >> 13, one per 8 KiB. $00:0000-$1FFF and the sixteen
    // blocks of $7E-$7F all point into wram, so the low block shares bytes with $7E:0000.
    bus_read_base[0] = bus_write_base[0] = bus_make_base(wram, 0);
    for (uint32_t b = 0; b < 16; b++) {
      uint32_t address = 0x7E0000 + b * 0x2000;
      bus_read_base[address >> 13] = bus_write_base[address >> 13] = bus_make_base(wram + b * 0x2000, address);
    }
  }
  // Mirrors the mapping of the tables above, so bytes the test writes are the ones the CPU reads.
  // $001234 and $7E1234 both reach wram[0x1234].
  uint8_t& cell(uint32_t a) {
    a &= 0xFFFFFF;
    if (a < 0x2000) return wram[a];
    if (a >= 0x7E0000 && a < 0x800000) return wram[a - 0x7E0000];
    return memory[a];
  }
  void restore(uint32_t address, uint32_t length) {
    // Goes through cell, so a wram address gets the snapshot value of the same flat address.
    for (uint32_t i = 0; i < length; i++) cell(address + i) = pristine[(address + i) & 0xFFFFFF];
  }
};

Outcome run_vector(ConformanceBus& bus, const Vector& v) {
  auto bytes = assemble(v.instruction);
  // If assembly fails, it returns before touching the bus or the registers.
  if (!bytes) return {};
  for (auto [a, b] : v.input.memory) bus.cell(a) = b;
  // Code is written after the input memory, so it wins where the two overlap.
  for (size_t i = 0; i < bytes->size(); i++) bus.cell(code_address + i) = (*bytes)[i];
  auto& r = cpu_regs;
  // A register missing from the input takes the given default.
  auto in = [&](const char* k, uint32_t d) { return v.input.values.count(k) ? v.input.values.at(k) : d; };
  r.flag_e = in("E", 0) ? 0xFF : 0;
  r.s = in("S", 0x01EF);
  cpu_unpack_p(uint8_t(in("P", 0)));
  // Emulation forces M and X set and S into page 1 after P is unpacked. S=$0234 becomes $0134.
  if (r.flag_e) {
    r.flag_m = r.flag_x = 0xFF;
    r.s = 0x100 | (r.s & 0xFF);
  }
  r.a = in("A", 0);
  r.x = in("X", 0);
  r.y = in("Y", 0);
  r.d = in("D", 0);
  r.db_shifted = in("DBR", 0) << 16;
  r.pb_shifted = code_address & 0xFF0000;
  r.pc = code_address & 0xFFFF;
  // Cleared so no halt state or timeup value carries over from the previous vector.
  r.cpu_halt_state = 0;
  r.cpu_timeup = 0;
  if (r.flag_e) {
    r.optable = cpu_optable_emulation.data();
    // Emulation sets its table directly and cuts X and Y to 8 bits. Native mode lets
    // cpu_select_table pick by M and X.
    r.x &= 0xFF;
    r.y &= 0xFF;
  } else {
    cpu_select_table();
  }
  // A block move gives way after every byte; the executor fetches it again until it is done.
  bool block_move = (*bytes)[0] == 0x44 || (*bytes)[0] == 0x54;
  // Other instructions take one step. A block move repeats while PC still points at it.
  do test_run_cycles(1);
  while (block_move && (r.pb_shifted | r.pc) == code_address);
  std::ostringstream diff;
  // Only fields present in the expected state are compared. Each difference is appended as
  // "NAME=got want value".
  auto check = [&](const char* name, uint32_t got) {
    if (v.expected.values.count(name) && v.expected.values.at(name) != got)
      diff << name << "=" << std::hex << got << " want " << v.expected.values.at(name) << " ";
  };
  check("A", r.a);
  check("X", r.x);
  check("Y", r.y);
  if (v.expected.values.count("P")) {  // emulation mode has no M and X to compare
    uint32_t want = v.expected.values.at("P"), got = cpu_pack_p(true);
    // In emulation the mask 0xCF leaves bits 4 and 5 out of the comparison.
    if ((want ^ got) & (r.flag_e ? 0xCF : 0xFF)) diff << "P=" << std::hex << got << " want " << want << " ";
  }
  check("E", r.flag_e ? 1 : 0);
  check("S", r.s);
  check("D", r.d);
  check("DBR", r.db_shifted >> 16);
  for (auto [a, b] : v.expected.memory)
    if (bus.cell(a) != b) diff << "($" << std::hex << a << ")=" << int(bus.cell(a)) << " want " << int(b) << " ";
  // Every address either side named is undone, then four code bytes (the longest assembled form),
  // then all of bank 0. Through cell, bank 0 also resets the low wram block and the stack.
  for (const auto* list : {&v.input.memory, &v.expected.memory})
    for (auto [a, b] : *list) bus.restore(a, 1);
  bus.restore(code_address, 4);
  bus.restore(0x0000, 0x10000);
  return {true, diff.str()};
}

}  // namespace

TEST(CpuConformance, InstructionVectors) {
  std::string dir = test_conformance_dir();
  if (dir.empty()) GTEST_SKIP() << "conformance folder not found (set ZOFNEL_CONFORMANCE_DIR)";
  auto vectors = load_vectors(dir + "/65816/tests-full.txt");
  // Guards against a missing or misparsed vector file.
  ASSERT_GT(vectors.size(), 1000u);
  std::ifstream rom_file(dir + "/65816/cputest-full.sfc", std::ios::binary);
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(rom_file)), std::istreambuf_iterator<char>());
  // The bus fill needs at least one 32 KiB bank, since it indexes modulo the image size.
  ASSERT_GE(rom.size(), 0x8000u);
  ConformanceBus bus(rom);
  int ran = 0, skipped = 0;
  std::set<int> failed;
  for (const auto& v : vectors) {
    // The prefix check runs on the raw lowercase text, because assemble uppercases only its own
    // copy.
    if (v.needs_more || v.instruction.rfind("wdm", 0) == 0 || v.instruction.rfind("stp", 0) == 0) {
      skipped++;
      continue;
    }
    Outcome o = run_vector(bus, v);
    ASSERT_TRUE(o.ran) << "cannot assemble test " << std::hex << v.number << ": " << v.instruction;
    ran++;
    if (o.mismatch.empty()) continue;
    failed.insert(v.number);
    // Known deviations are collected silently; any other failure is reported.
    if (!expected_deviations.count(v.number))
      ADD_FAILURE() << "test " << std::hex << v.number << " (" << v.instruction << "): " << o.mismatch;
  }
  for (auto [number, why] : expected_deviations)
    EXPECT_TRUE(failed.count(number)) << "test " << std::hex << number << " passes now; remove it from the deviations";
  std::printf("ran %d vectors, %zu expected deviations, skipped %d needing more set-up\n", ran, failed.size(), skipped);
}
