#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The full accuracy table of the surface map: 40 random simulated mirrors (ctest runs a
# sample of 3), with noise, uneven light and JPEG. Prints the table's figures; fails where a
# map misses its bounds or covers less than 95 % of its disc, or the uncertainties cover
# fewer than 95 % of the Zernike terms, or, over 100 mirrors or more, fewer than 95 % of the
# astigmatisms' magnitudes or axes.
# Usage: scripts/map-table.sh [BUILD_DIR] [MIRRORS] (default build/release, 40);
# CUCHILLA_MAP_SEED chooses other mirrors, several seeds ("31 1 2 3") as many sets of MIRRORS
# each; CUCHILLA_MAP_VERBOSE=1 prints each mirror.
set -eu
build=${1:-build/release}
mirrors=${2:-40}
binary=$build/tests/test_analysis
if [ ! -x "$binary" ]; then
  echo "map-table: $binary is missing (build the tests first)" >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
CUCHILLA_MAP_MIRRORS=$mirrors "$binary" --gtest_filter='MapAccuracy.*' >"$log" 2>&1 || status=$?
grep -E -A2 '^mirror|mirrors|perfect|Failure' "$log" || true
exit "$status"
