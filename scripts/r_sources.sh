#!/usr/bin/env bash
# Copies the C++ sources the R package compiles into r/orvith/src/core/, so
# that the package directory, and the tarball R CMD build makes of it, is
# self-contained. The sources are the build's own list (orvith/sources.txt),
# with every header of the library (orvith/**.h). The copies are
# git-ignored; the package's configure runs this script whenever the package
# is installed from inside the repository, so they never go stale there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/r/orvith/src/core"

list="$root/orvith/sources.txt"
# In the list's order (the widest kernels first, as the build starts them).
files=$(grep -v '^#' "$list" | grep . ; cd "$root" && find orvith -name '*.h' | sort)
for f in $files; do
  if [ ! -f "$root/$f" ]; then
    echo "r_sources.sh: $f, listed in orvith/sources.txt, does not exist" >&2
    exit 1
  fi
done

# Unchanged copies keep their time stamps. make knows nothing of headers,
# so when any copy changes, every object compiled from the copies goes.
mkdir -p "$dest"
changed=0
for f in $files; do
  mkdir -p "$dest/$(dirname "$f")"
  cmp -s "$root/$f" "$dest/$f" || { cp "$root/$f" "$dest/$f"; changed=1; }
done
printf '%s\n' $files > "$dest/FILES.new"
stale=$(cd "$dest" && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort |
        comm -23 - <(sort FILES.new))
for f in $stale; do rm -f "$dest/$f"; changed=1; done
mv "$dest/FILES.new" "$dest/FILES"
# The glue in src/ includes the library header too.
[ $changed -eq 0 ] || find "$root/r/orvith/src" -name "*.o" -delete
# The version orvith::version() reports, from the project's CMakeLists.txt.
sed -n 's/^project(orvith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" > "$dest/VERSION"
echo "r_sources.sh: $(wc -l < "$dest/FILES") files in r/orvith/src/core"
