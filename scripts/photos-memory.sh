#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The memory and time of `cuchilla-report photos` on a whole series of 12-megapixel
# pictures: the worked example's mirror drawn by `cuchilla-report simulate` at 4000 x 3000,
# every 0.1 mm from -0.2 to 2.3 mm with a reference (26 pictures, JPEG, sRGB), then read
# back once, its peak resident memory and wall time printed.
# Usage: scripts/photos-memory.sh [BUILD_DIR] (default build/release).
set -eu
build=${1:-build/release}
report=$build/bin/cuchilla-report
if [ ! -x "$report" ]; then
  echo "photos-memory: $report is missing (build it first)" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test=$here/examples/photos/test.toml
camera="--camera tone=srgb --camera noise=2"
{
  cat "$test"
  printf '\n[[pictures]]\nfile = "ref.jpg"\nreference = true\n'
} >"$work/pictures.toml"
"$report" simulate "$test" --withdrawn --size 4000x3000 $camera --output "$work/ref.jpg"
i=0
for position in -0.2 -0.1 0.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0 1.1 1.2 1.3 1.4 1.5 \
  1.6 1.7 1.8 1.9 2.0 2.1 2.2 2.3; do
  i=$((i + 1))
  "$report" simulate "$test" --position "$position" --size 4000x3000 $camera \
    --output "$work/p$i.jpg"
  printf '\n[[pictures]]\nfile = "p%d.jpg"\nposition = %s\n' "$i" "$position" \
    >>"$work/pictures.toml"
done
/usr/bin/time -f '%M %e' -o "$work/time" "$report" photos "$work/pictures.toml" >"$work/out"
read -r kilobytes seconds <"$work/time"
grep -A4 'Readings found' "$work/out"
echo "26 pictures of 12 megapixels: peak memory $((kilobytes / 1024)) MB, $seconds s" \
  "($(echo "$seconds" | awk '{printf "%.0f", $1 * 1000 / 27}') ms a picture, the reference included)"
