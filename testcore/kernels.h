// kernels.h: the three kernels of the statistic, by letter.
//   const KernelInfo* kernel_info(char Ker);   the kernel a letter selects, or nullptr
//   double kernel_scale(Kernel k, double h);   the scale v of bandwidth h
// The one table of kernel letters: the settings' check, the reference
// statistic and the fast engine all look a letter up here.
#pragma once

namespace testcore {

enum class Kernel { gauss, cauchy, doubexp };

struct KernelInfo {
  char letter;       // Ker on the command line
  Kernel kernel;
  const char* name;  // for messages
};

inline constexpr KernelInfo kKernels[] = {
    {'g', Kernel::gauss, "Gaussian"},
    {'c', Kernel::cauchy, "Cauchy"},
    {'d', Kernel::doubexp, "double exponential"},
};

inline const KernelInfo* kernel_info(char Ker) {
  for (const KernelInfo& k : kKernels)
    if (k.letter == Ker) return &k;
  return nullptr;
}

// The scale each kernel divides by, exactly as the statistic forms it:
// exp(-d^2 / (4 h^2)) (Gaussian; up to a constant, the convolution of two
// Gaussian densities of deviation h), exp(-|d| / (4 h)) (double
// exponential) and 1 / (d^2 / h^2 + 1) (Cauchy).
inline double kernel_scale(Kernel k, double h) {
  switch (k) {
    case Kernel::gauss: return 4.0 * h * h;
    case Kernel::doubexp: return 4.0 * h;
    case Kernel::cauchy: return h * h;
  }
  return h;
}

}  // namespace testcore
