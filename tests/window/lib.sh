# Shared by the scripted window runs (sourced): a virtual display, waiting with a generous
# time-out, starting the program and finding its window, closing it.
# The sourcing script sets `name` (for messages) and `work` (its folder for logs).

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

fail() {
  echo "$name FAILED: $*" >&2
  local log
  for log in "$work"/*.err; do
    [[ -s $log ]] && sed "s|^|  $(basename "$log"): |" "$log" >&2
  done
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

# startDisplay WxH: an Xvfb of that size, on a free display number; exports DISPLAY.
startDisplay() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfbPid=$!
  displayKnown() { [[ -s $work/display ]]; }
  waitFor "Xvfb to start" displayKnown
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_RENDER_DRIVER
}

programRunning() { [[ -n $programPid ]] && kill -0 "$programPid" 2>/dev/null; }

# startProgram LOG ARGS...: runs the program in the background (stderr to LOG), with
# SIGINT at its default even though this shell runs it in the background.
startProgram() {
  local log=$1
  shift
  env --default-signal=INT,TERM "$program" "$@" </dev/null >/dev/null 2>"$log" &
  programPid=$!
}

# The program's window once it is shown ("" when the program ended first).
window=
findWindow() {
  window=$(xdotool search --onlyvisible --pid "$programPid" 2>/dev/null | head -n1)
  [[ -n $window ]] || ! programRunning
}
waitForWindow() {
  waitFor "the window" findWindow
  [[ -n $window ]]
}
windowSize() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'; }

# Waits for the program to end and sets `status`.
status=
programEnded() { ! programRunning; }
waitForEnd() {
  waitFor "the program to end" programEnded
  wait "$programPid"
  status=$?
  programPid=
}

closeWindow() { python3 "$here/close-window.py" "$window" || fail "could not close the window"; }
