#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the window from the program's start to its first frame and notes its peak memory,
# under Xvfb. For each program named (default: the release build), in alternating runs:
#   first frame  wall time from exec to the first present of a picture the program drew
#                (measured by bench/window/first-frame.c, preloaded)
#   peak RSS     VmHWM once the introduction is shown and a key has led to the first
#                prompt
# and prints the median and the range of each.
# Usage: scripts/bench-window.sh [PROGRAM...] [-n RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=15
programs=()
while (($#)); do
  case $1 in
    -n) runs=$2; shift 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
((${#programs[@]})) || programs=(build/release/src/cuchilla)
for tool in Xvfb xdotool cc; do
  command -v "$tool" >/dev/null || { echo "bench-window: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfbPid=
programPid=
cleanup() {
  [[ -z $programPid ]] || kill "$programPid" 2>/dev/null || true
  [[ -z $xvfbPid ]] || kill "$xvfbPid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$work/first-frame.so" bench/window/first-frame.c -ldl

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfbPid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "bench-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# One run: prints "MILLISECONDS KIB".
measure() {
  local program=$1 mark=$work/frame t0 window
  rm -f "$mark"
  t0=$EPOCHREALTIME
  CUCHILLA_BENCH_FIRST_FRAME=$mark LD_PRELOAD=$work/first-frame.so "$program" \
    </dev/null >/dev/null 2>"$work/stderr" &
  programPid=$!
  for _ in $(seq 1000); do [[ -s $mark ]] && break; sleep 0.01; done
  [[ -s $mark ]] || { echo "bench-window: $program showed no frame" >&2; cat "$work/stderr" >&2; exit 1; }
  sleep 0.5
  window=$(xdotool search --onlyvisible --pid "$programPid" 2>/dev/null | head -n1 || true)
  if [[ -n $window ]]; then
    xdotool windowfocus --sync "$window" key space 2>/dev/null || true
  fi
  sleep 1
  local rss
  rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$programPid/status")
  kill -TERM "$programPid"
  wait "$programPid" 2>/dev/null || true
  programPid=
  echo "$(echo "($(cat "$mark") - $t0) * 1000" | bc -l) $rss"
}

for program in "${programs[@]}"; do : >"$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)"; done
for _ in $(seq "$runs"); do
  for program in "${programs[@]}"; do
    measure "$program" >>"$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)"
  done
done

# Median and range of column $1 of a file.
stats() { sort -g -k"$1" "$2" | awk -v c="$1" '{v[NR]=$c} END {printf "median %.1f (%.1f to %.1f)", v[int((NR+1)/2)], v[1], v[NR]}'; }
for program in "${programs[@]}"; do
  results=$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)
  echo "$program, $runs runs:"
  echo "  first frame: $(stats 1 "$results") ms"
  echo "  peak RSS:    $(stats 2 "$results" | sed 's/\([0-9]\)\.0/\1/g') KiB"
done
