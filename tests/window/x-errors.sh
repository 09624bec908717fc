#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's handling of the X server's errors (test_sdl's XErrors tests), on a display of
# its own under Xvfb.
#
# Usage: x-errors.sh TEST_SDL WORKDIR
# Exit status 77 (skipped) when Xvfb is missing.
set -uo pipefail

program=${1:?usage: x-errors.sh TEST_SDL WORKDIR}
work=${2:?usage: x-errors.sh TEST_SDL WORKDIR}
name=window_x_errors
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
needTools Xvfb

rm -rf "$work"
mkdir -p "$work"
startDisplay 640x480
"$program" --gtest_filter='XErrors.*' >"$work/tests.err" 2>&1 ||
  fail "test_sdl's XErrors tests failed"
grep -q "^\[  PASSED  \] 2 tests" "$work/tests.err" || fail "the XErrors tests did not all run on $DISPLAY"
echo "$name: passed"
