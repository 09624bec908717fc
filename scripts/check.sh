#!/usr/bin/env bash
# Builds cuchilla and runs every check: the tests of the release build (warnings as
# errors, including the real window under Xvfb), the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, one whole session under valgrind's memcheck, and each
# fuzz target for a short fixed time (FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== release build, warnings as errors"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs" -E '^window_'

echo "== valgrind memcheck of a whole session"
./scripts/valgrind-session.sh build/ci/src/cuchilla

echo "== fuzz targets, ${FUZZ_SECONDS:-20} s each"
./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"

echo "== all checks passed"
