#!/usr/bin/env bash
# Copies the C++ sources the R package compiles into r/orvith/src/core/, so
# that the package directory, and the tarball R CMD build makes of it, is
# self-contained. The set is found from the library's own files
# (orvith/*.cpp, orvith_power's study code) by following their #include
# "..." lines: every header reached is copied, with its .cpp beside it when
# there is one and its X_<variant>.cpp files (the kernels of each
# instruction set). The copies are git-ignored; the package's configure runs
# this script whenever the package is installed from inside the repository,
# so they never go stale there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/r/orvith/src/core"

# Entry points: the library's sources (test, power study, version, ...).
shopt -s nullglob
todo=()
for f in "$root"/orvith/*.cpp; do todo+=("${f#"$root"/}"); done
if [ ${#todo[@]} -eq 0 ]; then
  echo "r_sources.sh: no library sources in $root/orvith" >&2
  exit 1
fi

declare -A seen=()
while [ ${#todo[@]} -gt 0 ]; do
  f=${todo[-1]}
  unset 'todo[-1]'
  [ -n "${seen[$f]:-}" ] && continue
  seen[$f]=1
  # Project includes are written from the repository root: "orvith/plain/rng.h".
  while IFS= read -r inc; do
    [ -f "$root/$inc" ] || continue
    todo+=("$inc")
    case $inc in
      *.h)
        [ -f "$root/${inc%.h}.cpp" ] && todo+=("${inc%.h}.cpp")
        # One file per instruction set: orvith/engine/fast_kernels_avx2.cpp, ...
        for v in "$root/${inc%.h}"_*.cpp; do todo+=("${v#"$root"/}"); done ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$f")
done

# Unchanged copies keep their time stamps. make knows nothing of headers,
# so when any copy changes, every object compiled from the copies goes.
mkdir -p "$dest"
changed=0
for f in "${!seen[@]}"; do
  mkdir -p "$dest/$(dirname "$f")"
  cmp -s "$root/$f" "$dest/$f" || { cp "$root/$f" "$dest/$f"; changed=1; }
done
printf '%s\n' "${!seen[@]}" | sort > "$dest/FILES.new"
stale=$(cd "$dest" && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
        comm -23 - FILES.new)
for f in $stale; do rm -f "$dest/$f"; changed=1; done
mv "$dest/FILES.new" "$dest/FILES"
# The glue in src/ includes the library header too.
[ $changed -eq 0 ] || find "$root/r/orvith/src" -name "*.o" -delete
# The version orvith::version() reports, from the project's CMakeLists.txt.
sed -n 's/^project(orvith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" > "$dest/VERSION"
echo "r_sources.sh: ${#seen[@]} files in r/orvith/src/core"
