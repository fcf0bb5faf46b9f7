// orvith/power_columns.h: the power table's columns by name, in the order
// of orvith_power --format=tsv, each with its record's field.
//   std::span<const PowerColumn> power_columns();
// The bindings build their rows from this list, so a row crosses into
// Python or R as named fields and a new column needs no edit there.
// kernel and transform are letters ("0" for no transform, whose code the
// record does not keep).
#pragma once

#include <span>
#include <string>

#include "orvith/orvith.h"

namespace orvith {

struct PowerColumn {
  enum class Type { integer, real, text };
  const char* name;
  Type type;
  // The one of these that matches type is set.
  long long (*integer)(const PowerRecord&) = nullptr;
  double (*real)(const PowerRecord&) = nullptr;
  std::string (*text)(const PowerRecord&) = nullptr;
};

std::span<const PowerColumn> power_columns();

}  // namespace orvith
