#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Serves the web page (build/wasm/web/, made by `cmake --build --preset wasm`) on
# 127.0.0.1 and prints its address; Ctrl+C stops it.
#   scripts/serve-web.sh [PORT]     (default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
dir=build/wasm/web
if [ ! -f "$dir/index.html" ]; then
  echo "serve-web: $dir/index.html is missing; build it first:" >&2
  echo "  cmake --preset wasm && cmake --build --preset wasm" >&2
  exit 2
fi
echo "serve-web: http://127.0.0.1:$port/  (Ctrl+C stops it)"
exec python3 "$(dirname "$0")/serve-web.py" "$port" "$dir"
