#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the web page: the sizes of build/wasm/web/'s files (raw and brotli), the
# first-frame time in headless Chromium from a local server, and the idle CPU while the
# page waits at the introduction (IDLE_SECONDS, default 10); the journal's in the storage:
# a resume and 40 keys with a short journal and with journals of 4.5 MB (JOURNAL_RUNS,
# default 3); then the camera panel's: a 12-megapixel picture analysed in the page and the
# live view's frame rate at 1280 x 720 (LIVE_SECONDS, default 5; its pictures drawn by the
# ci build's cuchilla-report). Builds the page first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset wasm >/dev/null
cmake --build --preset wasm >/dev/null
[ -d tests/web/node_modules ] || npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
node tests/web/bench.mjs "${IDLE_SECONDS:-10}"
node tests/web/bench-journal.mjs "${JOURNAL_RUNS:-3}"
node tests/web/bench-camera.mjs "${LIVE_SECONDS:-5}"
node tests/web/bench-map.mjs
