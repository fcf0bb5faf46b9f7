// settings.cpp: see settings.h.
#include "testcore/settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "testcore/kernels.h"

namespace testcore {

int N = 100;
int M = kDefaultM;
int L = kDefaultL;
int Nh = kDefaultNh;

Shape current_shape(int n) { return Shape{n, M, L, Nh}; }

void apply(const TestSettings& s) {
  M = s.M;
  L = s.L;
  Nh = s.Nh;
}

int read_int(const char* arg) {
  // strtol takes white space, a sign and digits, and stops at anything else;
  // numbers beyond the int range saturate rather than wrap.
  const long v = std::strtol(arg, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double read_real(const char* arg) { return std::strtod(arg, nullptr); }

char read_trans(const char* arg) {
  return static_cast<char>(static_cast<unsigned>(read_int(arg)) & 0xFFu);
}

std::string check_settings(const TestSettings& s) {
  if (s.M < 1) return "M must be an integer of at least 1, got " + std::to_string(s.M);
  if (s.L < 1) return "L must be an integer of at least 1, got " + std::to_string(s.L);
  if (kernel_info(s.Ker) == nullptr) {
    std::string letters;  // "g (Gaussian), c (Cauchy) or d (double exponential)"
    const std::size_t count = std::size(kKernels);
    for (std::size_t i = 0; i < count; ++i) {
      letters += i == 0 ? "" : i + 1 == count ? " or " : ", ";
      letters += std::string(1, kKernels[i].letter) + " (" + kKernels[i].name + ")";
    }
    return "Ker must begin with " + letters;
  }
  if (s.B < 1) return "B must be an integer of at least 1, got " + std::to_string(s.B);
  if (s.Nh < 1) return "Nh must be an integer of at least 1, got " + std::to_string(s.Nh);
  if (!(std::isfinite(s.hmin) && s.hmin > 0))
    return "hmin must be a positive finite number";
  if (!(std::isfinite(s.hmax) && s.hmax > 0))
    return "hmax must be a positive finite number";
  return "";
}

std::int64_t delay_vectors(std::int64_t n, int m, int l) {
  return n - (static_cast<std::int64_t>(m) - 1) * l;
}

void makegrid(double* h, int Nh, double hmin, double hmax) {
  if (Nh == 1) {  // the ratio's exponent would be 0/0: the one bandwidth is hmax
    h[0] = hmax;
    return;
  }
  const double r = hmin / hmax;
  for (int k = 0; k < Nh; ++k) {
    const double e = static_cast<double>(k) / static_cast<double>(Nh - 1);
    h[k] = std::pow(r, e) * hmax;
  }
}

}  // namespace testcore
