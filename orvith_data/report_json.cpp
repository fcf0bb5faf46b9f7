// report_json.cpp: see report_json.h. nlohmann/json does the escaping of
// the file name and prints doubles in their shortest round-trip form.
#include "orvith_data/report_json.h"

#include <nlohmann/json.hpp>

namespace orvith_data {

std::string report_json(const std::string& file, int N, const testcore::TestSettings& s,
                        std::int32_t seed, const std::vector<double>& h,
                        const std::vector<double>& pvalues, double pvalue) {
  nlohmann::ordered_json j;
  j["file"] = file;
  j["N"] = N;
  j["M"] = s.M;
  j["L"] = s.L;
  j["Ker"] = std::string(1, s.Ker);
  j["Trans"] = static_cast<unsigned char>(s.Trans);
  j["B"] = s.B;
  j["Nh"] = s.Nh;
  j["hmin"] = s.hmin;
  j["hmax"] = s.hmax;
  j["seed"] = seed;
  j["bandwidths"] = h;
  j["pvalues"] = pvalues;
  j["pvalue"] = pvalue;
  // Invalid UTF-8 in a file name is replaced rather than thrown on.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace orvith_data
