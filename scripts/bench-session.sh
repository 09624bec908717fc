#!/usr/bin/env bash
# Times whole scripted headless sessions (introduction to exit through every menu choice)
# against a C++ program that does nothing, and reports the ratio and the peak memory.
# Usage: scripts/bench-session.sh [path-to-cuchilla] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/src/cuchilla}
runs=${2:-20}
keys=tests/e2e/every-choice.keys
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int main() { return 0; }\n' > "$work/nothing.cpp"
g++ -O2 -o "$work/nothing" "$work/nothing.cpp"

time_runs() {  # prints seconds per run
  local start end
  start=$(date +%s.%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1 || true; done
  end=$(date +%s.%N)
  echo "($end - $start) / $runs" | bc -l
}

session=$(time_runs "$bin" --headless --keys "$keys" --out "$work/out")
nothing=$(time_runs "$work/nothing")
peak=$(/usr/bin/time -f '%M' "$bin" --headless --keys "$keys" --out "$work/out" 2>&1 >/dev/null | tail -1)
peakNothing=$(/usr/bin/time -f '%M' "$work/nothing" 2>&1 >/dev/null | tail -1)
printf 'session: %.2f ms per run, do-nothing program: %.2f ms, ratio %.1f\n' \
  "$(echo "$session * 1000" | bc -l)" "$(echo "$nothing * 1000" | bc -l)" "$(echo "$session / $nothing" | bc -l)"
printf 'peak memory: session %s KiB, do-nothing program %s KiB\n' "$peak" "$peakNothing"
