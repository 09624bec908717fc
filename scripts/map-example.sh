#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the surface map's worked example (examples/map/): its pictures, the knife upright
# and turned, with cuchilla-report simulate, and its pictures.toml.
# Usage: scripts/map-example.sh build/ci/bin/cuchilla-report examples/map
set -eu
bin=$1
dir=$2
size=640x480
{
  cat <<'HEAD'
# SPDX-License-Identifier: GPL-3.0-or-later
# The surface map's worked example (docs/map.md): the mirror of test.toml, the pictures
# cuchilla-report simulate drew for it every 0.2 mm with the knife upright (u01...) and
# turned 90° (t01...), and one reference.
units = "mm"
diameter = 200
radius_of_curvature = 2000
conic = -1
source = "moving"
inner_edge = 0
edges = [40, 70, 100]

[[pictures]]
file = "ref.jpg"
reference = true
HEAD
} > "$dir/pictures.toml"
"$bin" simulate "$dir/test.toml" --withdrawn --size $size --output "$dir/ref.jpg"
n=0
for p in -0.4 -0.2 0.0 0.2 0.4 0.6 0.8 1.0 1.2 1.4 1.6 1.8 2.0 2.2 2.4 2.6 2.8; do
  n=$((n + 1))
  i=$(printf %02d $n)
  for knife in 0 90; do
    name=$([ $knife = 0 ] && echo u$i || echo t$i)
    "$bin" simulate "$dir/test.toml" --position $p --knife-angle $knife --size $size --output "$dir/$name.jpg"
    printf '\n[[pictures]]\nfile = "%s.jpg"\nposition = %s\nknife = %s\n' $name $p $knife >> "$dir/pictures.toml"
  done
done
