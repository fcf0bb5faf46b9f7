#!/bin/sh
# settle_cost.sh BUILD_DIR FILE THREADS [RUNS [Ker]]: median seconds of a test
# with and without settling the near-ties, runs interleaved, on CPUs 0 ..
# THREADS-1 (or those CPUS names, e.g. CPUS=6-13), and their ratio.
set -eu
bin="$1/bin/settle_bench" file="$2" threads="$3" runs="${4:-5}" ker="${5:-g}"
cpus="${CPUS:-0-$((threads - 1))}"
on="" off=""
i=0
while [ "$i" -lt "$runs" ]; do
  on="$on $(taskset -c "$cpus" "$bin" "$file" "$threads" on "$ker" | cut -d' ' -f1)"
  off="$off $(taskset -c "$cpus" "$bin" "$file" "$threads" off "$ker" | cut -d' ' -f1)"
  i=$((i + 1))
done
median() { printf '%s\n' $1 | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
m_on=$(median "$on") m_off=$(median "$off")
printf '%s threads=%s on=%s off=%s ratio=%.2f\n' "$(basename "$file")" "$threads" "$m_on" "$m_off" \
  "$(echo "$m_on / $m_off" | bc -l)"
