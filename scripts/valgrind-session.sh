#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one whole scripted session, the worked example and then every menu choice
# (tests/e2e/every-choice.keys), headless under valgrind's memcheck, and fails on any
# error: an invalid read or write, a use of an uninitialised value, a leak, or a session
# that does not end through menu choice 5. The session keeps its journal and test record, and
# is then resumed from its journal cut at the graph and damaged, so that the journal's code runs
# under memcheck too.
#
# Usage: scripts/valgrind-session.sh [path-to-cuchilla]   (default: builds the debug preset)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  bin=$1
else
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j "$(nproc)" --target cuchilla
  bin=build/debug/src/cuchilla
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
valgrind --error-exitcode=1 --leak-check=full --log-file="$work/valgrind.log" \
  "$bin" --headless --keys tests/e2e/every-choice.keys --out "$work/out" --journal "$work/journal.keys" || status=$?
if [ "$status" -eq 0 ]; then
  head -c 40 "$work/journal.keys" >"$work/cut.keys"
  printf '{Backsp' >>"$work/cut.keys"
  printf '\n\n5' >"$work/rest.keys"
  valgrind --error-exitcode=1 --leak-check=full --log-file="$work/valgrind-resume.log" \
    "$bin" --headless --keys "$work/rest.keys" --out "$work/resumed" --resume "$work/cut.keys" \
    2>/dev/null || status=$?
  cat "$work/valgrind-resume.log" >>"$work/valgrind.log"
fi
grep -E 'in use at exit|All heap blocks|definitely lost|indirectly lost|possibly lost|ERROR SUMMARY' "$work/valgrind.log" || true
if [ "$status" -ne 0 ]; then
  cat "$work/valgrind.log"
  echo "valgrind session: FAILED (status $status)"
  exit 1
fi
echo "valgrind session: clean"
