#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The full accuracy table of the analysis of pictures: 100 random simulated mirrors, with
# noise and compression and without (ctest runs a sample of 12 and 6). Prints each table's
# figures; fails where a zone misses its tolerance or the uncertainties cover fewer than
# 95 % of the zones. Usage: scripts/photo-table.sh [BUILD_DIR] (default build/release).
set -eu
build=${1:-build/release}
binary=$build/tests/test_analysis
if [ ! -x "$binary" ]; then
  echo "photo-table: $binary is missing (build the tests first)" >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
CUCHILLA_PHOTO_MIRRORS=100 "$binary" --gtest_filter='Accuracy.*' >"$log" 2>&1 || status=$?
grep -E -A2 'mirrors|Failure' "$log" || true
exit "$status"
