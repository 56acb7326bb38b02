// The CPU-side I/O registers ($4016/$4017, $4200-$421F, the H/V counter latch).
#pragma once
#include <cstdint>

extern uint8_t NMITIMEN;       // bit 7 NMI, bit 5 V-IRQ, bit 4 H-IRQ, bit 0 auto-joypad
extern uint8_t io_wrio;        // WRIO as written
extern uint8_t io_port_input;  // lines of the external I/O port, ANDed with WRIO
extern uint32_t HTIME;         // H-IRQ dot (9 bits)
extern uint32_t VTIME;         // V-IRQ line (9 bits)
extern uint8_t io_rdnmi;       // bit 7 the NMI flag, bits 0-3 the version 2
extern uint8_t io_rdnmi_mask;  // $FF until the flag is read in this V-blank, then $7F
extern uint8_t io_hvbjoy;      // bit 7 V-blank, bit 0 auto-joypad busy
extern uint32_t io_hcounter, io_vcounter;
extern uint8_t io_ophct_flip, io_opvct_flip;
extern uint8_t io_joyser0_latch;  // last $4016 write; bit 0 is the controller latch line
extern uint8_t io_joy_shift[2];   // serial counters of ports 1 and 2
// Auto-read pad words: byte 0 JOYnL, byte 1 JOYnH, bit 31 set at reset.
extern uint32_t io_joy_data[4];

struct io_math_regs {
  uint16_t rddiv;  // quotient
  uint16_t rdmpy;  // product or remainder
  uint8_t wrmpya, wrmpyb;
  uint16_t wrdiv;
};
extern io_math_regs io_math;

void io_regs_reset();
void io_regs_install();

// Latches the H/V counters for position p, as a $2137 read at p would.
void io_latch_counters_at(int32_t p);
// HTIME as a counted cycle of its line, or -1 when the dot never comes.
int32_t io_htime_to_cycle(uint32_t dot);

uint8_t io_latch_hv_counters(uint32_t address);
uint8_t io_read_ophct(uint32_t address);
uint8_t io_read_opvct(uint32_t address);
uint8_t io_read_joyser0(uint32_t address);
uint8_t io_read_joyser1(uint32_t address);
uint8_t io_read_rdnmi(uint32_t address);
uint8_t io_read_timeup(uint32_t address);
uint8_t io_read_hvbjoy(uint32_t address);
uint8_t io_read_rdio(uint32_t address);
uint8_t io_read_math(uint32_t address);
uint8_t io_read_joy(uint32_t address);
void io_write_joyser0(uint32_t address, uint8_t value);
void io_write_joyser1(uint32_t address, uint8_t value);
void io_write_nmitimen(uint32_t address, uint8_t value);
void io_write_wrio(uint32_t address, uint8_t value);
void io_write_math(uint32_t address, uint8_t value);
void io_write_htime(uint32_t address, uint8_t value);
void io_write_vtime(uint32_t address, uint8_t value);
void io_write_mdmaen(uint32_t address, uint8_t value);
void io_write_hdmaen(uint32_t address, uint8_t value);
void io_write_memsel(uint32_t address, uint8_t value);
