#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the surface map as a user runs it: two series of 26 pictures of 12 megapixels
# (4000 x 3000 JPEGs drawn by cuchilla-report simulate: a 300 mm f/5 mirror with
# astigmatism and coma, the knife upright and turned, every 0.3 mm) mapped by
# `cuchilla-report map` on one core, three times; prints each run's time and peak memory.
# Usage: scripts/bench-map.sh [BUILD_DIR] (default build/release).
set -eu
build=${1:-build/release}
bin=$build/bin/cuchilla-report
if [ ! -x "$bin" ]; then
  echo "bench-map: $bin is missing (build it first)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/test.toml" <<'TEST'
units = "mm"
diameter = 300
radius_of_curvature = 3000
conic = -1
source = "moving"
edges = [75, 106, 130, 150]

[surface]
zernike = [{noll = 5, nm = 20}, {noll = 6, nm = -10}, {noll = 8, nm = 8}]
TEST
{
  head -6 "$work/test.toml"
  printf '\n[[pictures]]\nfile = "ref.jpg"\nreference = true\n'
} > "$work/pictures.toml"
echo "simulate $work/test.toml --withdrawn --size 4000x3000 --output $work/ref.jpg" > "$work/commands"
for k in $(seq 0 25); do
  p=$(awk "BEGIN { printf \"%.1f\", -0.3 + 0.3 * $k }")
  for knife in 0 90; do
    echo "simulate $work/test.toml --position $p --knife-angle $knife --size 4000x3000 --output $work/k${knife}_$k.jpg" >> "$work/commands"
    printf '\n[[pictures]]\nfile = "k%s_%s.jpg"\nposition = %s\nknife = %s\n' "$knife" "$k" "$p" "$knife" >> "$work/pictures.toml"
  done
done
xargs -P 4 -L 1 "$bin" < "$work/commands"
for run in 1 2 3; do
  /usr/bin/time -f "run $run: %e s, peak memory %M KB" taskset -c 0 "$bin" map "$work/pictures.toml" > /dev/null
done
