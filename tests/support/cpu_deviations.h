// Why third-party 65c816 tests fail here: deliberate choices of this design, shared by the
// single-instruction vectors and the end-to-end runs of the test ROM.
#pragma once

inline const char* const cpu_deviation_pointer_in_bank =
    "Emulation-mode direct-page pointers are read with bank stepping: a pointer at $xxFF takes its "
    "second byte from the next page ($0200 after $01FF), not from the start of the same page.";
inline const char* const cpu_deviation_page1_pull =
    "PLB in emulation mode pulls from page 1 and wraps the low byte of S ($01FF gives $0100), like "
    "every page-1 stack access of this design.";
inline const char* const cpu_deviation_decimal_overflow =
    "Decimal ADC and SBC set V from the signs of A, the operand and the decimal result.";
inline const char* const cpu_deviation_decimal_digit =
    "Decimal SBC adjusts a digit whose low four bits exceed 9 (a digit of A above 9) and borrows "
    "from the next one.";
inline const char* const cpu_deviation_wdm =
    "WDM is not emulated: it ends the program with the fatal report.";
