#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address + undefined sanitizers)
# (the library and the programs instrumented for coverage too) and runs each
# for a bounded time, from the seeds kept in fuzz/corpus/<target> and the
# shipped series and fixtures. New inputs go to build-fuzz/corpus/<target>,
# never into the repository.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# A fault leaves its input as build-fuzz/crash-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVITH_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_datafile fuzz_arguments
mkdir -p build-fuzz/corpus/datafile build-fuzz/corpus/arguments
# Seeds: three settings bytes, then a shipped file.
for f in examples/*.txt tests/golden/*.txt; do
  { printf '\x21\x05\x34'; head -c 2000 "$f"; } > "build-fuzz/corpus/datafile/$(basename "$f")"
done
status=0
for target in datafile arguments; do
  echo "== fuzz_$target for ${seconds}s"
  log=build-fuzz/fuzz_$target.log
  if ! ./build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/ -print_final_stats=1 build-fuzz/corpus/$target fuzz/corpus/$target >"$log" 2>&1; then
    echo "fuzz_$target found a fault (input saved beside $log):"
    grep -E '==[0-9]+==|^fuzz_|SUMMARY|Test unit written' "$log" | head -20
    status=1
  fi
  # The coverage reached (cov: edges of the instrumented code) and the pace.
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+ +DONE' "$log" || true
done
exit $status
