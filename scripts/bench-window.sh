#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the window from the program's start to its first frame, its CPU while it waits at
# a prompt and its peak memory, under Xvfb. For each program named (default: the release
# build, and with --smallest the smallest SDL program with the same renderer settings,
# bench/window/smallest-sdl.c, built here), in alternating runs:
#   first frame  wall time from exec to the first present of a picture the program drew
#                (measured by bench/window/first-frame.c, preloaded)
#   waiting      the share of one core the process uses over IDLE seconds once a key has
#                led to the first prompt, where the cursor blinks (its own CPU time, in
#                nanoseconds, from /proc/PID/schedstat; the X server's is not counted)
#   peak RSS     VmHWM after that
# and prints the median and the range of each.
# Usage: scripts/bench-window.sh [PROGRAM...] [--smallest] [-n RUNS] [-i IDLE]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=15
idle=5
smallest=no
programs=()
while (($#)); do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -i) idle=$2; shift 2 ;;
    --smallest) smallest=yes; shift ;;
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
if [[ $smallest == yes ]]; then
  # shellcheck disable=SC2046  # sdl2-config's flags are words
  cc -O2 -o "$work/smallest-sdl" bench/window/smallest-sdl.c $(sdl2-config --cflags --libs)
  programs+=("$work/smallest-sdl")
fi

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfbPid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "bench-window: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The process's CPU time so far, in nanoseconds.
cpuNs() { awk '{print $1}' "/proc/$1/schedstat"; }

# One run: prints "MILLISECONDS PERCENT-OF-A-CORE KIB".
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
  local rss cpu0 cpu1 w0 w1
  w0=$EPOCHREALTIME
  cpu0=$(cpuNs "$programPid")
  sleep "$idle"
  cpu1=$(cpuNs "$programPid")
  w1=$EPOCHREALTIME
  rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$programPid/status")
  kill -TERM "$programPid"
  wait "$programPid" 2>/dev/null || true
  programPid=
  echo "$(echo "($(cat "$mark") - $t0) * 1000" | bc -l)" \
    "$(echo "($cpu1 - $cpu0) / (($w1 - $w0) * 10000000)" | bc -l)" "$rss"
}

for program in "${programs[@]}"; do : >"$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)"; done
for _ in $(seq "$runs"); do
  for program in "${programs[@]}"; do
    measure "$program" >>"$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)"
  done
done

# Median and range of column $1 of file $2, with $3 decimals (1 unless given).
stats() {
  sort -g -k"$1" "$2" | awk -v c="$1" -v d="${3:-1}" '{v[NR]=$c} END {
    f = "%." d "f"; printf "median " f " (" f " to " f ")", v[int((NR+1)/2)], v[1], v[NR]}'
}
for program in "${programs[@]}"; do
  results=$work/results.$(basename "$program").$(cksum <<<"$program" | cut -d' ' -f1)
  echo "$program, $runs runs:"
  echo "  first frame: $(stats 1 "$results") ms"
  echo "  waiting:     $(stats 2 "$results" 3) % of a core"
  echo "  peak RSS:    $(stats 3 "$results" | sed 's/\([0-9]\)\.0/\1/g') KiB"
done
