#!/usr/bin/env bash
# Checks the MPI build against the plain one: a small study's table must be
# the same bytes for 1, 2 and 4 ranks.
#   check_mpi.sh PLAIN_PROGRAM MPI_PROGRAM
set -euo pipefail
plain=$1 mpi=$2
# mpirun refuses root unless told; CI containers run as root.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
study=(2 1 g 110 20 5 2 --format=tsv --models=0,5-7,13 --length=30,60 --alpha=0.05,0.1 --threads=1)
"$plain" "${study[@]}" > "$tmp/plain.tsv" 2> /dev/null
for k in 1 2 4; do
  mpirun --oversubscribe -np "$k" "$mpi" "${study[@]}" > "$tmp/mpi$k.tsv" 2> "$tmp/mpi$k.err"
  if ! cmp -s "$tmp/plain.tsv" "$tmp/mpi$k.tsv"; then
    echo "MPI run with $k ranks differs from the plain run:"
    diff "$tmp/plain.tsv" "$tmp/mpi$k.tsv" | head -20
    exit 1
  fi
  echo "$k ranks: the plain run's $(wc -l < "$tmp/plain.tsv") lines, byte for byte"
done
