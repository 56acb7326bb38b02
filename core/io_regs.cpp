// The CPU's own I/O registers: serial controller ports, interrupt and timer enables, the I/O
// port, multiplier and divider, DMA enables, ROM speed, status and auto-read registers, and the
// H/V counter latch. Writes that change interrupt or DMA timing re-choose the next event.
#include "core/io_regs.h"

#include "cart/mmap.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/dma.h"
#include "core/io.h"
#include "core/sched.h"
#include "frontend/config.h"
#include "frontend/input.h"
#include "video/ppu.h"

uint8_t NMITIMEN;
uint8_t io_wrio;
uint8_t io_port_input;
uint32_t HTIME;
uint32_t VTIME;
uint8_t io_rdnmi;
uint8_t io_rdnmi_mask;
uint8_t io_hvbjoy;
uint32_t io_hcounter, io_vcounter;
uint8_t io_ophct_flip, io_opvct_flip;
uint8_t io_joyser0_latch;
uint8_t io_joy_shift[2];
uint32_t io_joy_data[4];
io_math_regs io_math;

static auto& R = cpu_regs;

void io_regs_reset() {
  io_hcounter = io_vcounter = 0;
  io_ophct_flip = io_opvct_flip = 0;
  io_rdnmi = 2;
  io_rdnmi_mask = 0xFF;
  io_hvbjoy = 0;
  NMITIMEN = 0;
  HTIME = VTIME = 0;
  sched_irq_cycle = sched_htime_cycle = 0;
  bus_cpu_access_mask = ~0u;
  io_wrio = io_port_input = 0xFF;
  io_math.rddiv = io_math.rdmpy = 0;
  io_math.wrmpya = 0;  // WRMPYB keeps its value
  io_math.wrdiv = 0;
  io_joyser0_latch = 0;
  io_joy_shift[0] = io_joy_shift[1] = 16;
  for (uint32_t& pad : io_joy_data) pad = 0x80000000u;
}

// ---- H/V counters ----

void io_latch_counters_at(int32_t p) {
  if (!(io_wrio & io_port_input & 0x80)) return;
  ppu_stat78 |= 0x40;
  // Two dots of every line are long; the refresh takes ten dots out of the counted cycles.
  if (p > 1252) p -= 2;
  if (p > 1268) p -= 2;
  int32_t dot = p / 4;
  if (dot >= 133) dot += 10;
  uint32_t line = sched_current_line;
  if (dot >= 340) {
    dot -= 340;
    line++;
  }
  if (line > sched_last_line) line = line - sched_last_line - 1;
  io_hcounter = uint32_t(dot);
  io_vcounter = line;
}

uint8_t io_latch_hv_counters(uint32_t) {
  io_latch_counters_at(cpu_position());
  return bus_open_bus;
}

// Low byte first, then bit 8 with the PPU2 open-bus bits; the result is the new PPU2 open bus.
static uint8_t io_read_counter(uint32_t counter, uint8_t& flip) {
  uint8_t v = flip ? uint8_t((counter >> 8 & 1) | (ppu2_open_bus & 0xFE)) : uint8_t(counter);
  flip ^= 1;
  ppu2_open_bus = v;
  return v;
}

uint8_t io_read_ophct(uint32_t) { return io_read_counter(io_hcounter, io_ophct_flip); }
uint8_t io_read_opvct(uint32_t) { return io_read_counter(io_vcounter, io_opvct_flip); }

// ---- serial controller ports ----

static uint8_t io_serial_bit(int port) {
  if (io_joyser0_latch & 1) return 0;
  uint8_t& shift = io_joy_shift[port];
  int type = port ? controller_2_type : controller_1_type;
  if (type == 1) {
    shift = (shift - 1) & 15;  // the mouse report repeats every 16 reads
    return input_mouse_report >> shift & 1;
  }
  shift = uint8_t(shift - 1);
  return io_joy_data[port] >> (shift & 31) & 1;
}

uint8_t io_read_joyser0(uint32_t) {
  cpu_counter += bus_cpu_access_mask & 6;
  return io_serial_bit(0) | (bus_open_bus & 0xFC);
}

uint8_t io_read_joyser1(uint32_t) {
  cpu_counter += bus_cpu_access_mask & 6;
  return io_serial_bit(1) | 0x1C | (bus_open_bus & 0xE0);
}

void io_write_joyser0(uint32_t, uint8_t v) {
  cpu_counter += bus_cpu_access_mask & 6;
  if ((io_joyser0_latch & 1) && !(v & 1)) io_joy_shift[0] = io_joy_shift[1] = 16;
  io_joyser0_latch = v;
}

void io_write_joyser1(uint32_t, uint8_t) { cpu_counter += bus_cpu_access_mask & 6; }

// ---- status reads ----

uint8_t io_read_rdnmi(uint32_t) {
  uint8_t v = io_rdnmi;
  // Read on the last visible line past its end, before V-blank start has run: the flag is
  // already up.
  if (!(v & 0x80) && sched_current_line >= sched_last_visible_line && io_rdnmi_mask == 0xFF) {
    uint32_t line = sched_current_line - (cpu_position() < sched_line_cycles ? 1 : 0);
    if (line >= sched_last_visible_line) v |= 0x80;
  }
  v &= io_rdnmi_mask;
  if (v & 0x80) {
    // The flag is consumed, yet V-blank start must still raise the NMI.
    if ((NMITIMEN & 0x80) && R.cpu_nmi_state == 0) R.cpu_nmi_state = 2;
    io_rdnmi = 2;
    io_rdnmi_mask = 0x7F;
  }
  return v | (bus_open_bus & 0x70);
}

uint8_t io_read_timeup(uint32_t) {
  // Bit 7 is the timer flag ORed with open bus, as the hardware's undriven bit reads.
  uint8_t v = uint8_t(((R.cpu_timeup | bus_open_bus) & 0x80) | (bus_open_bus & 0x40));
  R.cpu_timeup &= 0x7F;
  return v;
}

uint8_t io_read_hvbjoy(uint32_t) {
  int32_t p = cpu_position();
  uint8_t hblank = (p >= sched_hblank_cycle || p < sched_render_cycle) ? 0x40 : 0;
  return io_hvbjoy | hblank | (bus_open_bus & 0x3E);
}

uint8_t io_read_rdio(uint32_t) { return io_port_input & io_wrio; }

uint8_t io_read_math(uint32_t a) {
  uint16_t v = (a & 2) ? io_math.rdmpy : io_math.rddiv;
  return uint8_t((a & 1) ? v >> 8 : v);
}

uint8_t io_read_joy(uint32_t a) {
  uint32_t reg = a & 7;  // $4218 + reg
  uint32_t pad = reg >> 1;
  if (!(reg & 1) && pad < 2 && (pad ? controller_2_type : controller_1_type) == 1) return input_mouse_buttons | 1;
  return uint8_t(io_joy_data[pad] >> ((reg & 1) * 8));
}

// ---- writes ----

void io_write_nmitimen(uint32_t, uint8_t v) {
  uint8_t changed = v ^ NMITIMEN;
  if (!changed) return;
  NMITIMEN = v;
  if ((changed & 0x80) && (io_rdnmi & 0x80)) {
    if (v & 0x80) {
      R.cpu_nmi_state = 2;
      sched_insert_nmi_setup_now();
    } else {
      R.cpu_nmi_state = 0;  // a later enable in this V-blank raises the NMI again
    }
  }
  if (changed & 0x30) {
    if (!(v & 0x30))
      R.cpu_timeup &= 0x7F;
    else
      sched_irq_cycle = (v & 0x10) ? sched_htime_cycle : 0;
    sched_select_next_now();
  }
}

void io_write_wrio(uint32_t, uint8_t v) {
  if (v == io_wrio) return;
  // Pulling the latch line low latches the counters a little later, if the old value let it.
  if ((io_wrio & 0x80) && !(v & 0x80)) io_latch_counters_at(cpu_position() + 4);
  io_wrio = v;
}

void io_write_math(uint32_t a, uint8_t v) {
  switch (a & 0xFFFF) {
    case 0x4202: io_math.wrmpya = v; break;
    case 0x4203:
      io_math.wrmpyb = v;
      io_math.rdmpy = uint16_t(io_math.wrmpya * v);
      break;
    case 0x4204: io_math.wrdiv = uint16_t((io_math.wrdiv & 0xFF00) | v); break;
    case 0x4205: io_math.wrdiv = uint16_t((io_math.wrdiv & 0x00FF) | v << 8); break;
    default:
      if (v) {
        io_math.rddiv = uint16_t(io_math.wrdiv / v);
        io_math.rdmpy = uint16_t(io_math.wrdiv % v);
      } else {
        io_math.rddiv = 0xFFFF;
        io_math.rdmpy = io_math.wrdiv;
      }
      break;
  }
}

int32_t io_htime_to_cycle(uint32_t dot) {
  if (dot >= 340) return -1;
  int32_t c = int32_t(dot) * 4;
  if (c < sched_refresh_start) return c;
  if (c < sched_refresh_start + sched_refresh_cycles) return sched_refresh_start;  // inside the refresh
  c -= sched_refresh_cycles;
  if (c > 1252) c += 2;
  if (c > 1268) c += 2;
  return c;
}

// HTIME and VTIME: the low byte at the odd address ($4207, $4209), bit 8 at the even one.
static bool io_set_9bit(uint32_t& reg, uint32_t a, uint8_t v) {
  uint32_t nv = (a & 1) ? (reg & 0x100) | v : (reg & 0xFF) | (v & 1u) << 8;
  if (nv == reg) return false;
  reg = nv;
  return true;
}

void io_write_htime(uint32_t a, uint8_t v) {
  if (!io_set_9bit(HTIME, a, v)) return;
  sched_htime_cycle = io_htime_to_cycle(HTIME);
  if (NMITIMEN & 0x10) {
    sched_irq_cycle = sched_htime_cycle;
    sched_select_next_now();
  }
}

void io_write_vtime(uint32_t a, uint8_t v) {
  if (io_set_9bit(VTIME, a, v) && (NMITIMEN & 0x20)) sched_select_next_now();
}

void io_write_mdmaen(uint32_t, uint8_t v) {
  MDMAEN |= v;
  if (v) sched_insert_dma_now();
}

void io_write_hdmaen(uint32_t, uint8_t v) { HDMAEN = v; }
void io_write_memsel(uint32_t, uint8_t v) { mmap_set_fastrom(v); }

void io_regs_install() {
  io_set_read(0x2137, 0x2137, io_latch_hv_counters);
  io_set_read(0x213C, 0x213C, io_read_ophct);
  io_set_read(0x213D, 0x213D, io_read_opvct);
  io_set_read(0x4016, 0x4016, io_read_joyser0);
  io_set_read(0x4017, 0x4017, io_read_joyser1);
  io_set_read(0x4210, 0x4210, io_read_rdnmi);
  io_set_read(0x4211, 0x4211, io_read_timeup);
  io_set_read(0x4212, 0x4212, io_read_hvbjoy);
  io_set_read(0x4213, 0x4213, io_read_rdio);
  io_set_read(0x4214, 0x4217, io_read_math);
  io_set_read(0x4218, 0x421F, io_read_joy);
  io_set_write(0x4016, 0x4016, io_write_joyser0);
  io_set_write(0x4017, 0x4017, io_write_joyser1);
  io_set_write(0x4200, 0x4200, io_write_nmitimen);
  io_set_write(0x4201, 0x4201, io_write_wrio);
  io_set_write(0x4202, 0x4206, io_write_math);
  io_set_write(0x4207, 0x4208, io_write_htime);
  io_set_write(0x4209, 0x420A, io_write_vtime);
  io_set_write(0x420B, 0x420B, io_write_mdmaen);
  io_set_write(0x420C, 0x420C, io_write_hdmaen);
  io_set_write(0x420D, 0x420D, io_write_memsel);
}
