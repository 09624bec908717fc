#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Figures of the web page: the sizes of build/wasm/web/'s three files (raw and gzip), the
# first-frame time in headless Chromium from a local server, and the idle CPU while the
# page waits at the introduction (IDLE_SECONDS, default 10). Builds the page first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset wasm >/dev/null
cmake --build --preset wasm >/dev/null
[ -d tests/web/node_modules ] || npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
node tests/web/bench.mjs "${IDLE_SECONDS:-10}"
