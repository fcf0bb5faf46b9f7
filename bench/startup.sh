#!/usr/bin/env bash
# startup.sh: what a run of orvith_data costs beside the bare start of a
# process, timed by perf stat over many runs (mean and its spread):
#   bench/startup.sh [BUILD_DIR]
# A C program that prints a line, the same in C++ with iostream (the shared
# libstdc++ loaded), orvith_data --version, and whole tests of 100 values on
# one thread and on all, and with --engine=reference.
set -euo pipefail
build=${1:-build}
data=$build/bin/orvith_data
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#include <stdio.h>\nint main(void){puts("x");return 0;}\n' > "$tmp/c.c"
printf '#include <iostream>\nint main(){std::cout << "x\\n";}\n' > "$tmp/cpp.cpp"
gcc -O2 "$tmp/c.c" -o "$tmp/c"
g++ -O2 "$tmp/cpp.cpp" -o "$tmp/cpp"
/usr/bin/python3 -c "
import random; random.seed(20240601)
print('\n'.join(repr(random.gauss(0, 1)) for _ in range(100)))" > "$tmp/x100.txt"
time_of() {  # label, runs, command...
  local label=$1 runs=$2; shift 2
  printf '%-36s %s\n' "$label" "$(perf stat -r "$runs" "$@" 2>&1 >/dev/null | sed -n 's/^ *\([0-9.]*\) +- \([0-9.]*\) seconds time elapsed.*/\1 s +- \2/p')"
}
time_of "C program, one line" 200 "$tmp/c"
time_of "C++ program, iostream" 200 "$tmp/cpp"
time_of "orvith_data --version" 200 "$data" --version
time_of "orvith_data, 100 values, 1 thread" 100 "$data" "$tmp/x100.txt" --threads=1
time_of "orvith_data, 100 values, all cores" 100 "$data" "$tmp/x100.txt"
time_of "orvith_data --engine=reference" 10 "$data" "$tmp/x100.txt" --engine=reference
