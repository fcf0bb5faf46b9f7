// report_json.h: the result of one test as a JSON object, for scripts.
//   std::string report_json(file, N, settings, seed, h, pvalues, pvalue);
// One object and a line end: the settings as given, the bandwidths, the
// per-bandwidth p-values of the observed series and the overall p-value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testcore/settings.h"

namespace orvith_data {

std::string report_json(const std::string& file, int N, const testcore::TestSettings& s,
                        std::int32_t seed, const std::vector<double>& h,
                        const std::vector<double>& pvalues, double pvalue);

}  // namespace orvith_data
