// Every opcode of every table against the opcode map's cost columns: bytes through the bus at
// the block's access time, emulation-mode stack bytes at 8, internal operations at 6. The columns
// below are the map's own text; the test evaluates them, it does not ask the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "core/bus.h"
#include "core/cpu.h"
#include "tests/support/test_support.h"

namespace {

// opcode | native: bytes; internal | emulation ("=": native with m = x = 0). WAI is given as it
// costs when a pending timer IRQ lets it run through.
const char* const cost_map = R"(
00 | 8; 0 | 4 + 3 stack; 0
01 | 5+m; 1+DL | =
02 | 8; 0 | 4 + 3 stack; 0
03 | 3+m; 1 | =
04 | 4+2m; 1+DL | =
05 | 3+m; DL | =
06 | 4+2m; 1+DL | =
07 | 6+m; DL | =
08 | 2; 1 | 1 + 1 stack; 1
09 | 2+m; 0 | =
0A | 1; 2 | =
0B | 3; 1 | 1 + 2 stack; 1
0C | 5+2m; 1 | =
0D | 4+m; 0 | =
0E | 5+2m; 1 | =
0F | 5+m; 0 | =
10 | 2; T | 2; Te
11 | 5+m; DL+Px | =
12 | 5+m; DL | =
13 | 5+m; 2 | =
14 | 4+2m; 1+DL | =
15 | 3+m; 1+DL | =
16 | 4+2m; 2+DL | =
17 | 6+m; DL | =
18 | 1; 1 | =
19 | 4+m; Px | =
1A | 1; 2 | =
1B | 1; 1 | =
1C | 5+2m; 1 | =
1D | 4+m; Px | =
1E | 5+2m; 2+Pm | =
1F | 5+m; 0 | =
20 | 5; 1 | 3 + 2 stack; 1
21 | 5+m; 1+DL | =
22 | 7; 1 | =
23 | 3+m; 1 | =
24 | 3+m; DL | =
25 | 3+m; DL | =
26 | 4+2m; 1+DL | =
27 | 6+m; DL | =
28 | 2; 1 | 1 + 1 stack; 1
29 | 2+m; 0 | =
2A | 1; 2 | =
2B | 3; 2 | 1 + 2 stack; 2
2C | 4+m; 0 | =
2D | 4+m; 0 | =
2E | 5+2m; 1 | =
2F | 5+m; 0 | =
30 | 2; T | 2; Te
31 | 5+m; DL+Px | =
32 | 5+m; DL | =
33 | 5+m; 2 | =
34 | 3+m; 1+DL | =
35 | 3+m; 1+DL | =
36 | 4+2m; 2+DL | =
37 | 6+m; DL | =
38 | 1; 1 | =
39 | 4+m; Px | =
3A | 1; 2 | =
3B | 1; 1 | =
3C | 4+m; Px | =
3D | 4+m; Px | =
3E | 5+2m; 2+Pm | =
3F | 5+m; 0 | =
40 | 5; 2 | 1 + 3 stack; 2
41 | 5+m; 1+DL | =
42 | 1; fatal | =
43 | 3+m; 1 | =
44 | 6 per byte; 2 per byte | =
45 | 3+m; DL | =
46 | 4+2m; 1+DL | =
47 | 6+m; DL | =
48 | 2+m; 1 | 1 + 1 stack; 1
49 | 2+m; 0 | =
4A | 1; 2 | =
4B | 2; 1 | 1 + 1 stack; 1
4C | 3; 0 | =
4D | 4+m; 0 | =
4E | 5+2m; 1 | =
4F | 5+m; 0 | =
50 | 2; T | 2; Te
51 | 5+m; DL+Px | =
52 | 5+m; DL | =
53 | 5+m; 2 | =
54 | 6 per byte; 2 per byte | =
55 | 3+m; 1+DL | =
56 | 4+2m; 2+DL | =
57 | 6+m; DL | =
58 | 1; 1 | =
59 | 4+m; Px | =
5A | 2+x; 1 | 1 + 1 stack; 1
5B | 1; 1 | =
5C | 4; 0 | =
5D | 4+m; Px | =
5E | 5+2m; 2+Pm | =
5F | 5+m; 0 | =
60 | 3; 3 | 1 + 2 stack; 3
61 | 5+m; 1+DL | =
62 | 5; 1 | 3 + 2 stack; 1
63 | 3+m; 1 | =
64 | 3+m; DL | =
65 | 3+m; DL | =
66 | 4+2m; 1+DL | =
67 | 6+m; DL | =
68 | 2+m; 2 | 1 + 1 stack; 2
69 | 2+m; 0 | =
6A | 1; 2 | =
6B | 4; 2 | =
6C | 5; 0 | =
6D | 4+m; 0 | =
6E | 5+2m; 1 | =
6F | 5+m; 0 | =
70 | 2; T | 2; Te
71 | 5+m; DL+Px | =
72 | 5+m; DL | =
73 | 5+m; 2 | =
74 | 3+m; 1+DL | =
75 | 3+m; 1+DL | =
76 | 4+2m; 2+DL | =
77 | 6+m; DL | =
78 | 1; 1 | =
79 | 4+m; Px | =
7A | 2+x; 2 | 1 + 1 stack; 2
7B | 1; 1 | =
7C | 5; 1 | =
7D | 4+m; Px | =
7E | 5+2m; 2+Pm | =
7F | 5+m; 0 | =
80 | 2; 1 | 2; 1+Be
81 | 5+m; 1+DL | =
82 | 3; 1 | =
83 | 3+m; 1 | =
84 | 3+x; DL | =
85 | 3+m; DL | =
86 | 3+x; DL | =
87 | 6+m; DL | =
88 | 1; 2 | =
89 | 2+m; 0 | =
8A | 1; 1 | =
8B | 2; 1 | 1 + 1 stack; 1
8C | 4+x; 0 | =
8D | 4+m; 0 | =
8E | 4+x; 0 | =
8F | 5+m; 0 | =
90 | 2; T | 2; Te
91 | 5+m; DL+P | =
92 | 5+m; DL | =
93 | 5+m; 2 | =
94 | 3+x; 1+DL | =
95 | 3+m; 1+DL | =
96 | 3+x; 1+DL | =
97 | 6+m; DL | =
98 | 1; 1 | =
99 | 4+m; 1+Pm | =
9A | 1; 1 | =
9B | 1; 1 | =
9C | 4+m; 0 | =
9D | 4+m; 1+Pm | =
9E | 4+m; 1+Pm | =
9F | 5+m; 0 | =
A0 | 2+x; 0 | =
A1 | 5+m; 1+DL | =
A2 | 2+x; 0 | =
A3 | 3+m; 1 | =
A4 | 3+x; DL | =
A5 | 3+m; DL | =
A6 | 3+x; DL | =
A7 | 6+m; DL | =
A8 | 1; 1 | =
A9 | 2+m; 0 | =
AA | 1; 1 | =
AB | 2; 2 | 1 + 1 stack; 2
AC | 4+x; 0 | =
AD | 4+m; 0 | =
AE | 4+x; 0 | =
AF | 5+m; 0 | =
B0 | 2; T | 2; Te
B1 | 5+m; DL+Px | =
B2 | 5+m; DL | =
B3 | 5+m; 2 | =
B4 | 3+x; 1+DL | =
B5 | 3+m; 1+DL | =
B6 | 3+x; 1+DL | =
B7 | 6+m; DL | =
B8 | 1; 1 | =
B9 | 4+m; Px | =
BA | 1; 1 | =
BB | 1; 1 | =
BC | 4+x; Px | =
BD | 4+m; Px | =
BE | 4+x; Px | =
BF | 5+m; 0 | =
C0 | 2+x; 0 | =
C1 | 5+m; 1+DL | =
C2 | 2; 1 | =
C3 | 3+m; 1 | =
C4 | 3+x; DL | =
C5 | 3+m; DL | =
C6 | 4+2m; 1+DL | =
C7 | 6+m; DL | =
C8 | 1; 2 | =
C9 | 2+m; 0 | =
CA | 1; 2 | =
CB | 1; 2 | =
CC | 4+x; 0 | =
CD | 4+m; 0 | =
CE | 5+2m; 1 | =
CF | 5+m; 0 | =
D0 | 2; T | 2; Te
D1 | 5+m; DL+Px | =
D2 | 5+m; DL | =
D3 | 5+m; 2 | =
D4 | 6; DL | 4 + 2 stack; DL
D5 | 3+m; 1+DL | =
D6 | 4+2m; 2+DL | =
D7 | 6+m; DL | =
D8 | 1; 1 | =
D9 | 4+m; Px | =
DA | 2+x; 1 | 1 + 1 stack; 1
DB | 1; fatal | =
DC | 6; 0 | =
DD | 4+m; Px | =
DE | 5+2m; 2+Pm | =
DF | 5+m; 0 | =
E0 | 2+x; 0 | =
E1 | 5+m; 1+DL | =
E2 | 2; 1 | =
E3 | 3+m; 1 | =
E4 | 3+x; DL | =
E5 | 3+m; DL | =
E6 | 4+2m; 1+DL | =
E7 | 6+m; DL | =
E8 | 1; 2 | =
E9 | 2+m; 0 | =
EA | 1; 1 | =
EB | 1; 2 | =
EC | 4+x; 0 | =
ED | 4+m; 0 | =
EE | 5+2m; 1 | =
EF | 5+m; 0 | =
F0 | 2; T | 2; Te
F1 | 5+m; DL+Px | =
F2 | 5+m; DL | =
F3 | 5+m; 2 | =
F4 | 5; 0 | 3 + 2 stack; 0
F5 | 3+m; 1+DL | =
F6 | 4+2m; 2+DL | =
F7 | 6+m; DL | =
F8 | 1; 1 | =
F9 | 4+m; Px | =
FA | 2+x; 2 | 1 + 1 stack; 2
FB | 1; 1 | =
FC | 7; 1 | 5 + 2 stack; 1
FD | 4+m; Px | =
FE | 5+2m; 2+Pm | =
FF | 5+m; 0 | =
)";

// Each field is 0 or 1. m and x are 1 when that register is 16-bit, dl when D's low byte is
// nonzero, cross when indexing crosses a page and taken when the branch goes.
struct Terms {
  int m = 0, x = 0, dl = 0, cross = 0, taken = 0, emulation = 0, branch_page = 0;
};

// Evaluates "5+m", "1+DL+Px", "4 + 3 stack" and the like.
int evaluate(const std::string& expr, const Terms& t, int* stack_bytes) {
  // Splits at '+' and drops spaces. An "N stack" term adds N to *stack_bytes instead of the sum.
  // Names become their Terms value and anything else goes through stoi, which throws on words such
  // as "fatal" or "per". Those rows are skipped or replaced before evaluation.
  int sum = 0;
  std::stringstream in(expr);
  std::string term;
  while (std::getline(in, term, '+')) {
    term.erase(std::remove(term.begin(), term.end(), ' '), term.end());
    if (term.empty()) continue;
    size_t k = term.find("stack");
    if (k != std::string::npos) {
      *stack_bytes += std::stoi(term.substr(0, k));
      continue;
    }
    int factor = 1;
    // A single leading digit followed by a letter is a factor, so "2m" is 2*m while "12" stays a
    // number. "4+2m" with m=1 gives 6, and "1+DL+Px" with dl, x and cross all 1 gives 3.
    if (std::isdigit(static_cast<unsigned char>(term[0])) && term.size() > 1 && !std::isdigit(static_cast<unsigned char>(term[1]))) {
      factor = term[0] - '0';
      term = term.substr(1);
    }
    int v;
    if (term == "m") v = t.m;
    else if (term == "x") v = t.x;
    else if (term == "DL") v = t.dl;
    else if (term == "Px") v = t.x && t.cross;
    else if (term == "Pm") v = t.m && t.cross;
    else if (term == "P") v = t.cross;
    else if (term == "T") v = t.taken;
    else if (term == "Te") v = t.taken + (t.taken && t.branch_page);
    else if (term == "Be") v = t.branch_page;
    else v = std::stoi(term);
    // Te adds one more when the branch is taken and branch_page is 1; Be is branch_page alone.
    sum += factor * v;
  }
  return sum;
}

struct Row {
  std::string native, emulation;
};

// Each line is split at its first and last '|'. The hex opcode is the key, the middle is the
// native column and the rest is emulation. The raw string's leading newline gives an empty line,
// which is skipped. The test asserts exactly 256 keys.
std::map<int, Row> parse_map() {
  std::map<int, Row> rows;
  std::stringstream in(cost_map);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto a = line.find('|'), b = line.rfind('|');
    rows[std::stoi(line.substr(0, a), nullptr, 16)] = {line.substr(a + 1, b - a - 1), line.substr(b + 1)};
  }
  return rows;
}

// flags_set means N, V and C set and Z set (flag_z 0), so BPL, BVC, BCC and BNE go only when it is
// false. BRA is handled by the caller.
bool branch_taken(int op, bool flags_set) {
  switch (op) {
    case 0x10: case 0x50: case 0x90: case 0xD0: return !flags_set;  // BPL BVC BCC BNE
    case 0x30: case 0x70: case 0xB0: case 0xF0: return flags_set;   // BMI BVS BCS BEQ
    default: return false;
  }
}

// Master cycles per bus byte in the expected totals; stack bytes cost 8 and internal operations 6.
constexpr int access_time = 64;

// The bus is built once and reused. Each call rewrites the reachable banks and the opcode, so the
// operand after it reads $FF. Tables 0-3 are native, with bit 0 making A 8-bit and bit 1 making X
// and Y 8-bit; table 4 is emulation. Table 2 gives a 16-bit A and 8-bit index, matching Terms m=1,
// x=0.
int32_t measure(int table, int op, const Terms& t, bool flags_set) {
  static TestFlatBus bus(access_time);
  // Every operand, pointer and data byte reads $FF; only the banks an instruction can reach
  // from this state need refilling.
  for (uint32_t bank : {0x00u, 0x01u, 0x7Eu, 0x7Fu, 0xFFu})
    std::fill(bus.memory.begin() + (bank << 16), bus.memory.begin() + ((bank + 1) << 16), 0xFF);
  auto& r = cpu_regs;
  const uint32_t pc = 0x8080;
  r.pb_shifted = 0x010000;
  r.pc = pc;
  bus.memory[0x010000 | pc] = uint8_t(op);
  r.flag_e = table == 4 ? 0xFF : 0;
  r.flag_m = (table == 4 || (table & 1)) ? 0xFF : 0;
  r.flag_x = (table == 4 || (table & 2)) ? 0xFF : 0;
  r.optable = table == 4 ? cpu_optable_emulation.data() : cpu_optable_select[table];
  r.flag_n = flags_set ? 0x80 : 0;
  r.flag_v = r.flag_c = flags_set ? 1 : 0;
  r.flag_z = flags_set ? 0 : 1;
  r.flag_d = 0;
  r.flag_i = 0xFF;
  // D=1 makes its low byte nonzero when dl is set. X=Y=1 pushes an indexed $FF operand into the
  // next page when cross is set.
  r.d = t.dl ? 1 : 0;
  r.x = r.y = t.cross ? 1 : 0;
  r.a = 0x0000;
  r.s = 0x01F0;
  r.db_shifted = 0x7E0000;
  r.cpu_halt_state = 0;
  r.cpu_timeup = 0x80;  // WAI then runs through instead of halting
  return test_run_cycles(1);
}

}  // namespace

// Runs 5 tables × 254 opcodes × 8 combinations of dl, cross and flags.
TEST(CpuCosts, EveryOpcodeOfEveryTableMatchesTheMap) {
  auto rows = parse_map();
  ASSERT_EQ(rows.size(), 256u);
  for (int table = 0; table < 5; table++) {
    for (int op = 0; op < 256; op++) {
      if (op == 0x42 || op == 0xDB) continue;  // WDM, STP end the program
      for (int dl = 0; dl < 2; dl++)
        for (int cross = 0; cross < 2; cross++)
          for (int flags_set = 0; flags_set < 2; flags_set++) {
            Terms t;
            t.emulation = table == 4;
            t.m = !t.emulation && !(table & 1);
            t.x = !t.emulation && !(table & 2);
            t.dl = dl;
            t.cross = cross;
            // BRA ($80) always branches.
            t.taken = op == 0x80 || branch_taken(op, flags_set);
            std::string native = rows[op].native, emulation = rows[op].emulation;
            // Block moves: five bus accesses and two internal operations for each byte moved
            // (the map's "6 per byte" is a slip).
            if (op == 0x44 || op == 0x54) native = "5; 2";
            // Emulation uses its own column unless that column is "=". The native column then
            // applies, and Terms already holds m=x=0.
            std::string expr = (t.emulation && emulation.find('=') == std::string::npos) ? emulation : native;
            auto semi = expr.find(';');
            int stack = 0;
            int bytes = evaluate(expr.substr(0, semi), t, &stack);
            int internal = evaluate(expr.substr(semi + 1), t, &stack);
            // Row 08 in emulation, "1 + 1 stack; 1", gives 64 + 8 + 6 = 78. Native "2; 1" gives
            // 128 + 6 = 134.
            int32_t want = bytes * access_time + stack * 8 + internal * 6;
            EXPECT_EQ(measure(table, op, t, flags_set), want)
                << "table " << table << " opcode " << std::hex << op << " dl " << dl << " cross " << cross
                << " flags " << flags_set << " (" << expr << ")";
          }
    }
  }
}
