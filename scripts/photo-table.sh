#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The accuracy tables of the analysis of pictures.
#   accuracy: 100 random simulated mirrors, with noise and compression and without (ctest
#     runs a sample of 12 and 6); fails where a zone misses its tolerance or the
#     uncertainties cover fewer than 95 % of the zones.
#   camera: bench/photo_table, every camera condition (each effect a phone at a test stand
#     adds, alone, and a mild and a strong phone combined) over 20 random mirrors, seeded:
#     the error's median, 95th percentile and worst, the refusals with their causes and the
#     share of zones within two stated standard uncertainties (a Markdown table).
# Usage: scripts/photo-table.sh [BUILD_DIR] [accuracy|camera|both] [photo_table options...]
# (default build/release and both; photo_table takes --mirrors N --seed S --jobs J
# --only TEXT --pictures DIR).
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
which=${1:-both}
[ $# -gt 0 ] && shift
status=0
if [ "$which" = accuracy ] || [ "$which" = both ]; then
  binary=$build/tests/test_analysis
  if [ ! -x "$binary" ]; then
    echo "photo-table: $binary is missing (build the tests first)" >&2
    exit 2
  fi
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  CUCHILLA_PHOTO_MIRRORS=100 "$binary" --gtest_filter='Accuracy.*' >"$log" 2>&1 || status=$?
  grep -E -A2 'mirrors|Failure' "$log" || true
fi
if [ "$which" = camera ] || [ "$which" = both ]; then
  table=$build/bench/photo_table
  if [ ! -x "$table" ]; then
    echo "photo-table: $table is missing (build with CUCHILLA_BUILD_BENCH=ON)" >&2
    exit 2
  fi
  "$table" "$@" || status=$?
fi
exit "$status"
