// power_columns.cpp: see power_columns.h.
#include "orvith/power_columns.h"

#include "orvith/options.h"

namespace orvith {
namespace {

using R = PowerRecord;
using T = PowerColumn::Type;

// Describes each power table column as a name paired with a function that reads one value from a
// PowerRecord. The three small makers fill in the type tag and the one pointer that goes with it,
// leaving the other two null, so a caller has to look at type before calling through a pointer.
// power_columns lists the columns once, and the order of that list is the order callers see.
PowerColumn integer(const char* name, long long (*f)(const R&)) { return {name, T::integer, f, nullptr, nullptr}; }
PowerColumn real(const char* name, double (*f)(const R&)) { return {name, T::real, nullptr, f, nullptr}; }
PowerColumn text(const char* name, std::string (*f)(const R&)) { return {name, T::text, nullptr, nullptr, f}; }

// A zero code has to become the character "0", because std::string(1, c) would otherwise hold a
// NUL byte; 'n' gives "n".
std::string letter(char c) { return c == 0 ? "0" : std::string(1, c); }

}  // namespace

std::span<const PowerColumn> power_columns() {
  // Static because the returned span points into it, so the array has to outlive the call. The
  // lambdas capture nothing, which is what lets them convert to plain function pointers.
  static const PowerColumn kColumns[] = {
      integer("model", [](const R& r) -> long long { return r.model; }),
      text("kernel", [](const R& r) { return letter(detail::kernel_letter(r.kernel)); }),
      text("transform", [](const R& r) { return letter(detail::transform_code(r.transform)); }),
      integer("N", [](const R& r) -> long long { return r.n; }),
      integer("Nh", [](const R& r) -> long long { return r.nbandwidths; }),
      real("hmin", [](const R& r) { return r.hmin; }),
      real("hmax", [](const R& r) { return r.hmax; }),
      integer("Nsim", [](const R& r) -> long long { return r.nsim; }),
      integer("B", [](const R& r) -> long long { return r.reps; }),
      integer("M", [](const R& r) -> long long { return r.dim; }),
      integer("L", [](const R& r) -> long long { return r.lag; }),
      real("bandwidth", [](const R& r) { return r.bandwidth; }),
      real("power_h", [](const R& r) { return r.power_h; }),
      real("power", [](const R& r) { return r.power; }),
      text("name", [](const R& r) { return r.name; }),
      real("alpha", [](const R& r) { return r.alpha; }),
      integer("rejections_h", [](const R& r) -> long long { return r.rejections_h; }),
      real("power_h_lo", [](const R& r) { return r.power_h_lo; }),
      real("power_h_hi", [](const R& r) { return r.power_h_hi; }),
      integer("rejections", [](const R& r) -> long long { return r.rejections; }),
      real("power_lo", [](const R& r) { return r.power_lo; }),
      real("power_hi", [](const R& r) { return r.power_hi; }),
      integer("not_a_number", [](const R& r) -> long long { return r.not_a_number; }),
      integer("seed", [](const R& r) -> long long { return r.seed; }),
  };
  return kColumns;
}

}  // namespace orvith
