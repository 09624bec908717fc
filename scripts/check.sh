#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds cuchilla and runs every check: the tests of the release build (warnings as
# errors, including the real window under Xvfb), the web page built with Emscripten and
# tested in headless Chromium against the headless run, the tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, one whole session under valgrind's
# memcheck, each fuzz target for a short fixed time (FUZZ_SECONDS, default 20), and the
# Debian package built, checked, installed, run and removed (as root only; skipped
# otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== formatting (clang-format, the project's .clang-format)"
./scripts/check-format.sh

echo "== the page's JavaScript (ESLint, tests/web/eslint.config.mjs)"
./scripts/check-js.sh

echo "== release build, warnings as errors"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== web page: the wasm build, its size, then the page, camera panel and Map view tests in Chromium"
# Emscripten builds its system libraries into build/wasm/ the first time (about a minute
# on 4 cores); later builds take seconds.
cmake --preset wasm >/dev/null
cmake --build --preset wasm
[ -d tests/web/node_modules ] || npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
node tests/web/size.test.mjs
node tests/web/map-size.test.mjs
node tests/web/manifest.test.mjs
CUCHILLA=build/ci/src/cuchilla node tests/web/page.test.mjs
CUCHILLA=build/ci/src/cuchilla node tests/web/camera.test.mjs
CUCHILLA=build/ci/src/cuchilla node tests/web/map.test.mjs

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs" -E '^window_'

echo "== valgrind memcheck of a whole session"
./scripts/valgrind-session.sh build/ci/src/cuchilla

echo "== fuzz targets, ${FUZZ_SECONDS:-20} s each"
./scripts/fuzz.sh "${FUZZ_SECONDS:-20}"

echo "== the Debian package: build, lintian, dpkg -i, a session, dpkg -r"
status=0
./tests/package/deb-roundtrip.sh build/package || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then exit "$status"; fi

echo "== all checks passed"
