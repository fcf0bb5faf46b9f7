// positional_reading.h: how both programs read a positional argument.
//   int  read_int(const char* arg);    leading decimal integer, else 0
//   double read_real(const char* arg); leading decimal number, else 0.0
//   char read_trans(const char* arg);  the character of the low 8 bits
// Lenient, as the positional command lines always were: what follows the
// leading number is ignored (positional_warnings.h says so to the user).
#pragma once

namespace testcore {

int read_int(const char* arg);
double read_real(const char* arg);
char read_trans(const char* arg);

}  // namespace testcore
