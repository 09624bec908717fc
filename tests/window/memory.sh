#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window under a memory limit (ulimit -v), on a display large enough for scale 8
# (5200 x 3900, under Xvfb; skipped without it). Every step of making the window is
# checked; one that fails tries the next smaller scale, and only when none can be made
# does the program give up, with one line and status 2. Never a crash, never status 1.
#   200 MB: --scale 7, 8 and 16 (16 does not fit the display: 8) open a window
#    60 MB: --scale 8 cannot be had; a smaller scale opens, with a note naming it
#    24 MB: no window at all: status 2 and one line
#
# Usage: memory.sh PROGRAM WORKDIR
set -uo pipefail
program=${1:?usage: memory.sh PROGRAM WORKDIR}
work=${2:?}
name=window_memory
mkdir -p "$work" && rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"
needTools Xvfb xdotool python3
startDisplay 5200x3900

# limited KIB LOG ARGS...: the program in the background under ulimit -v KIB.
limited() {
  local limit=$1 log=$2
  shift 2
  (ulimit -v "$limit" && exec env --default-signal=INT,TERM "$program" "$@") \
    </dev/null >/dev/null 2>"$log" &
  programPid=$!
}

# Every line of standard error is the program's own, and there is at most one.
ownLine() {
  local log=$1
  grep -v '^cuchilla: ' "$log" && fail "$(basename "$log"): lines that are not the program's"
  (($(wc -l <"$log") <= 1)) || fail "$(basename "$log"): more than one line"
}

# windowCase KIB SCALE EXPECTED-SCALE: the window opens at the expected scale, closes with 0.
windowCase() {
  local limit=$1 scale=$2 expected=$3 log=$work/limit-$1-scale-$2.err
  limited "$limit" "$log" --scale "$scale"
  waitForWindow || fail "$limit KiB, --scale $scale: no window"
  local size
  size=$(windowSize)
  # A key leaves the introduction (text mode) for the first prompt (graphics mode).
  xdotool windowfocus --sync "$window" key space
  sleep 1
  programRunning || fail "$limit KiB, --scale $scale: the program ended after a key"
  closeWindow
  waitForEnd
  ((status == 0)) || fail "$limit KiB, --scale $scale: status $status after closing, expected 0"
  ownLine "$log"
  if [[ $expected == smaller ]]; then
    grep -q "^cuchilla: la escala $scale no se puede usar (.*): se usa la escala [1-7]$" "$log" ||
      fail "$limit KiB, --scale $scale: no note of a smaller scale: $(cat "$log")"
  else
    [[ $size == "$((640 * expected))x$((480 * expected))" ]] ||
      fail "$limit KiB, --scale $scale: window of $size, expected scale $expected"
  fi
  echo "$name: $limit KiB, --scale $scale: window of $size${log:+ $(cat "$log")}"
}

windowCase 200000 7 7
windowCase 200000 8 8
windowCase 200000 16 8
windowCase 60000 8 smaller

log=$work/limit-24000.err
limited 24000 "$log" --scale 8
waitForEnd
((status == 2)) || fail "24000 KiB: status $status, expected 2"
ownLine "$log"
(($(wc -l <"$log") == 1)) || fail "24000 KiB: no line saying why"
echo "$name: 24000 KiB: status 2, $(cat "$log")"
echo "$name: passed"
