# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the scripted window runs (sourced): a virtual display, waiting with a generous
# time-out, starting the program and finding its window, closing it, cleaning up.
# The sourcing script sets `name` (for messages), `work` (its folder for logs; each *.err
# in it is shown on failure) and `program`.
# shellcheck disable=SC2154  # name, work and program are the sourcing script's

readonly timeoutSeconds=${WINDOW_TEST_TIMEOUT:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
xvfbPid=
programPid=

skip() {
  echo "$name skipped: $*"
  exit 77
}
needTools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
}

# Says what failed, how the program's last run ended (its exit status, or that it still
# runs) and what it wrote on standard error, the other logs, what the sourcing script's
# failureDetails (when it has one) adds and, while the display runs, saves it as failure.png.
fail() {
  echo "$name FAILED: $*" >&2
  if [[ -n $programLog ]]; then
    if programRunning; then
      echo "  the run of $(basename "$programLog" .err): still running" >&2
    elif [[ -n $programPid ]]; then
      reapProgram
      echo "  the run of $(basename "$programLog" .err): exit status $status" >&2
    fi
    [[ -s $programLog ]] || echo "  $(basename "$programLog"): (empty)" >&2
  fi
  local log
  for log in "$work"/*.err; do
    [[ -s $log ]] && sed "s|^|  $(basename "$log"): |" "$log" >&2
  done
  if declare -F failureDetails >/dev/null; then failureDetails >&2; fi
  if [[ -n $xvfbPid ]] && command -v import >/dev/null 2>&1; then
    import -window root "$work/failure.png" 2>/dev/null
  fi
  exit 1
}

cleanup() {
  [[ -z $programPid ]] || kill -KILL "$programPid" 2>/dev/null
  [[ -z $xvfbPid ]] || kill "$xvfbPid" 2>/dev/null
}
trap cleanup EXIT

# Runs a condition every 0.2 s until it holds, for up to $timeoutSeconds.
waitFor() {
  local what=$1 deadline=$((SECONDS + timeoutSeconds))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out after ${timeoutSeconds} s waiting for $what"
    sleep 0.2
  done
}

# waitWhileRunning WHAT CONDITION...: waitFor, failing at once should the program end first.
waitWhileRunning() {
  local what=$1
  shift
  waitFor "$what" holdsWhileRunning "$what" "$@"
}
holdsWhileRunning() {
  local what=$1
  shift
  "$@" && return 0
  programRunning || fail "the program ended while waiting for $what"
  return 1
}

# startDisplay WxH: an Xvfb of that size, on a free display number; exports DISPLAY.
displayKnown() { [[ -s $work/display.txt ]]; }
startDisplay() {
  rm -f "$work/display.txt"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display.txt" 2>"$work/xvfb.log" &
  xvfbPid=$!
  waitFor "Xvfb to start" displayKnown
  DISPLAY=":$(head -n1 "$work/display.txt")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_RENDER_DRIVER
}

# privateHome: a home of the run's own, WORKDIR/home, made anew: the program's journals,
# records and pictures go there, never to the user's.
privateHome() {
  rm -rf "${work:?}/home"
  mkdir -p "$work/home"
  export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_PICTURES_DIR="$work/home/pictures"
}

programRunning() { [[ -n $programPid ]] && kill -0 "$programPid" 2>/dev/null; }

# startProgram LOG ARGS...: runs the program in the background (stderr to LOG), with
# SIGINT at its default even though this shell runs it in the background. A key left held
# down on the display by an earlier run (the X server keeps it, and repeats it, for the next
# window to get the focus) fails the test here rather than reaching the new program.
programLog=
startProgram() {
  local log=$1 held
  shift
  held=$(python3 "$here/held-keys.py") || fail "cannot read which keys are held down"
  [[ -z $held ]] || fail "keys held down on the display before the program starts (keycodes $held)"
  env --default-signal=INT,TERM "$program" "$@" </dev/null >/dev/null 2>"$log" &
  programPid=$!
  programLog=$log
}

# The program's window once it is shown ("" when the program ended first). With a TITLE,
# only a window of that title counts.
window=
findWindow() {
  window=$(xdotool search --onlyvisible --pid "$programPid" ${1:+--name "^$1\$"} 2>/dev/null | head -n1)
  [[ -n $window ]] || ! programRunning
}
waitForWindow() {
  waitFor "the window${1:+ titled $1}" findWindow "$@"
  [[ -n $window ]]
}
windowSize() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'; }
# The window's width over 640, at least 1: screen pixels a pixel of the emulated screen,
# each way. Fails, saying nothing, when the window's size cannot be read.
windowScale() {
  local size scale
  size=$(windowSize 2>/dev/null)
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || return 1
  scale=$((${size%%x*} / 640))
  echo $((scale >= 1 ? scale : 1))
}
# The pointer in the window and the keyboard's focus on it (no window manager gives it).
focusWindow() {
  xdotool mousemove --window "$window" 20 20
  xdotool windowfocus --sync "$window"
}

# waitForEnd [WHAT]: waits for the program to end and sets `status`.
status=
programEnded() { ! programRunning; }
# The ended program's exit status into `status`.
reapProgram() {
  wait "$programPid"
  status=$?
  programPid=
}
waitForEnd() {
  waitFor "${1:-the program to end}" programEnded
  reapProgram
}

# endingKey KEY: types a key the program ends on. It goes to the focused window as a key
# pressed and released on the display (XTEST): xdotool's --window would send the release to
# the window itself, gone by then, and so leave the key held down.
endingKey() { xdotool key "$1"; }

closeWindow() { python3 "$here/close-window.py" "$window" || fail "could not close the window"; }
