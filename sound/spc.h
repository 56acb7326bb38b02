// The SPC700 sound processor: its state record, memory, boot ROM, run loop and I/O page.
#pragma once
#include <cstdint>

// The boot ROM seen at $FFC0-$FFFF while CONTROL bit 7 is set.
extern const uint8_t spc_ipl_rom[64];

// One of the three timers; counted lazily from cycle stamps.
struct spc_timer {
  uint32_t stamp;   // SPC700 cycle, a multiple of the step length, up to which steps are counted
  int16_t stage;    // steps counted towards the target (negative after a lowered target)
  int16_t target;   // 1-256
  uint8_t counter;  // the 4-bit output counter
};

// Everything an instruction needs between two of its cycles lives here, never in locals: a run
// may stop after any cycle and the next call resumes at the following one.
struct spc_state_t {
  uint32_t cycle_target;  // SPC700 cycle up to which the processor is to run
  uint32_t cycle_now;     // SPC700 cycle reached; exact outside an instruction and at every I/O access
  int32_t cycles_left;    // cycle_now - cycle_target of the running call; negative while cycles remain
  uint8_t port_in[4];     // written by the main processor, read at $F4-$F7
  uint8_t port_out[4];    // written at $F4-$F7, read by the main processor
  // The 64 bytes read at $FFC0-$FFFF: the boot ROM or RAM's own. The ROM from power-on, so that a
  // run before the first reset reads it rather than nothing.
  const uint8_t* high_page = spc_ipl_rom;
  uint16_t pc;
  uint8_t a, y;  // YA is a + 256 * y
  uint16_t addr_latch;   // effective address
  uint16_t addr_latch2;  // source, pointer or target address
  uint16_t direct_page;  // $0000 or $0100: its high byte is the P flag
  uint16_t word_latch;   // 16-bit operand
  uint8_t sp, x;
  uint8_t step;    // cycles done of the instruction in progress, 0 between instructions
  uint8_t opcode;  // the instruction in progress
  uint8_t data_latch, data_latch2, data_latch3;  // operand/destination, source, displacement/bit/pointer
  uint8_t psw;  // packed status, valid after a pack or a pop
  // Flag bytes: N is bit 7 of flag_n, Z is set when flag_z is 0, the others when non-zero.
  uint8_t flag_n, flag_v, flag_p, flag_b, flag_h, flag_i, flag_z, flag_c;
  spc_timer timer[3];
};

extern spc_state_t spc_state;
extern spc_state_t* const spc_state_ptr;

// Sound RAM: the SPC700's 64 KB, then 64 KB that a sample directory running past $FFFF reads.
// Bytes $F1 (CONTROL), $F2 (DSPADDR), $F8 and $F9 hold those registers.
extern uint8_t spc_ram[0x20000];
// The RAM beneath the registers of $F0-$FF: the SPC700's writes to the page land here too, and
// the DSP's echo, which works on RAM and not on registers, reads and writes here, so an echo
// buffer over the page leaves CONTROL, DSPADDR and the timers alone.
extern uint8_t spc_io_page_ram[16];

// The master clock to SPC700 clock ratio of the video standard in force.
extern uint32_t spc_clock_num, spc_clock_den;

// Runs the SPC700 for master_cycles plus cpu_regs.apu_cycles_owed master cycles (the owed
// cycles are taken here, so callers pass only their own share) and clears what is owed.
void spc_run(uint32_t master_cycles);
void spc_reset();
uint8_t spc_get_psw();  // packs the flag bytes into psw and returns it (N V P B H I Z C)
void spc_set_psw(uint8_t psw);  // stores psw and unpacks it into the flags and the direct page

// Brings timer 0, 1 or 2 up to cycle_now.
void spc_timer_update(int timer);

// The main processor's side of the four ports; the caller has run the SPC700 up to date.
uint8_t spc_cpu_read_port(int port);
void spc_cpu_write_port(int port, uint8_t value);

// The $F0-$FF page: sixteen read and sixteen write handlers, index = address - $F0. cycle_now
// holds the cycle of the access when one is called.
using spc_io_read_handler = uint8_t (*)(uint16_t address);
using spc_io_write_handler = void (*)(uint16_t address, uint8_t value);
extern spc_io_read_handler spc_io_read_handlers[16];
extern spc_io_write_handler spc_io_write_handlers[16];

uint8_t spc_io_read_zero(uint16_t address);
uint8_t spc_io_read_ram(uint16_t address);
uint8_t spc_io_read_dspdata(uint16_t address);
uint8_t spc_io_read_port(uint16_t address);
uint8_t spc_io_read_counter(uint16_t address);
void spc_io_write_ignore(uint16_t address, uint8_t value);
void spc_io_write_control(uint16_t address, uint8_t value);
void spc_io_write_ram(uint16_t address, uint8_t value);
void spc_io_write_dspdata(uint16_t address, uint8_t value);
void spc_io_write_port(uint16_t address, uint8_t value);
void spc_io_write_timer_target(uint16_t address, uint8_t value);
