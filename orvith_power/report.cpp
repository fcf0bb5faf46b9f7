// report.cpp: see report.h.
#include "orvith_power/report.h"

#include <cctype>
#include <charconv>
#include <string>

namespace orvith_power {

void write_model_report(std::FILE* out, const ModelReport& r) {
  std::fprintf(out, "\nOverall power: %f\n", r.power);
  std::fputs(kReportHeader, out);
  for (int k = 0; k < r.Nh; ++k)
    std::fprintf(out, "%d %c %c %d %d %f %f %d %d %d %d %f %f %f\n", r.model, r.Ker, r.Trans, r.N,
                 r.Nh, r.hmin, r.hmax, r.Nsim, r.B, r.M, r.L, r.power, r.h[k], r.powerh[k]);
}

namespace {

std::string shortest(double v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string letter_or_code(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isgraph(u) ? std::string(1, c) : std::to_string(u);
}

}  // namespace

void write_model_tsv(std::FILE* out, const ModelReport& r, bool header) {
  if (header) std::fputs(kTsvColumns, out);
  const std::string ker = letter_or_code(r.Ker), trans = letter_or_code(r.Trans);
  for (int k = 0; k < r.Nh; ++k)
    std::fprintf(out, "%d\t%s\t%s\t%d\t%d\t%s\t%s\t%d\t%d\t%d\t%d\t%s\t%s\t%s\n", r.model,
                 ker.c_str(), trans.c_str(), r.N, r.Nh, shortest(r.hmin).c_str(),
                 shortest(r.hmax).c_str(), r.Nsim, r.B, r.M, r.L, shortest(r.h[k]).c_str(),
                 shortest(r.powerh[k]).c_str(), shortest(r.power).c_str());
}

}  // namespace orvith_power
