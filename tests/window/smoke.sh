#!/usr/bin/env bash
# The real window, end to end: starts the program under Xvfb, checks the introduction's
# colors in a screenshot, ends the introduction with a key, types digits into the first
# prompt and sees them appear, closes the window and expects exit status 0.
#
# Usage: smoke.sh PROGRAM WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick's import or python3 (which
# sends the close button's message) is missing.
# Screenshots and the program's output stay in WORKDIR for inspection.
set -uo pipefail

program=${1:?usage: smoke.sh PROGRAM WORKDIR}
work=${2:?usage: smoke.sh PROGRAM WORKDIR}
readonly timeoutSeconds=30

for tool in Xvfb xdotool import python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_smoke skipped: $tool is not installed"
    exit 77
  fi
done

mkdir -p "$work"
rm -f "$work"/*.png "$work"/*.txt "$work"/*.log

xvfbPid=
programPid=
cleanup() {
  if [[ -n $programPid ]]; then kill "$programPid" 2>/dev/null; fi
  if [[ -n $xvfbPid ]]; then kill "$xvfbPid" 2>/dev/null; fi
}
trap cleanup EXIT

fail() {
  echo "window_smoke FAILED: $*" >&2
  if [[ -s $work/program.log ]]; then sed 's/^/  program: /' "$work/program.log" >&2; fi
  import -window root "$work/failure.png" 2>/dev/null
  exit 1
}

programRunning() { kill -0 "$programPid" 2>/dev/null; }

# Runs a condition every half second until it holds, for up to $timeoutSeconds.
waitFor() {
  local what=$1
  shift
  local deadline=$((SECONDS + timeoutSeconds))
  until "$@"; do
    if [[ -n $programPid ]] && ! programRunning; then fail "the program ended while waiting for $what"; fi
    ((SECONDS < deadline)) || fail "timed out after ${timeoutSeconds} s waiting for $what"
    sleep 0.5
  done
}

# The screen as text, one pixel a line ("x,y: (r,g,b)  #RRGGBB ..."), then pixel counts.
capture() { import -window root -depth 8 txt:"$work/screen.txt" 2>>"$work/import.log"; }
count() { grep -c -i -- "$1" "$work/screen.txt"; }
readonly lightGreen='#55FF55' yellow='#FFFF55' lightGrey='#AAAAAA'  # attributes 10, 14, 7

# --- the display: Xvfb picks a free display number and writes it to displayfd
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display.txt" \
  2>"$work/xvfb.log" &
xvfbPid=$!
displayNumberKnown() { [[ -s $work/display.txt ]]; }
waitFor "Xvfb to start" displayNumberKnown
DISPLAY=":$(head -n1 "$work/display.txt")"
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "window_smoke: Xvfb on $DISPLAY"

# --- the program and its window; its journal and pictures stay in WORKDIR
rm -rf "$work/home"
mkdir -p "$work/home"
HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_PICTURES_DIR="$work/home/pictures" \
  "$program" </dev/null >"$work/program.log" 2>&1 &
programPid=$!
window=$(timeout "$timeoutSeconds" xdotool search --sync --onlyvisible --name '^cuchilla$' | head -n1)
[[ -n $window ]] || fail "no window titled cuchilla appeared"
echo "window_smoke: window $window, $(xdotool getwindowgeometry "$window" | sed -n "s/^ *Geometry: //p")"

# --- the introduction: light green title, yellow credits
introductionShown() {
  capture && (($(count "$lightGreen") >= 50 && $(count "$yellow") >= 50))
}
waitFor "the introduction's light green and yellow text" introductionShown
cp "$work/screen.txt" "$work/introduction.txt"
import -window root "$work/introduction.png"
echo "window_smoke: introduction shows $(count "$lightGreen") light green and $(count "$yellow") yellow pixels"

# --- a key ends it (the introduction does not blink: any change is the program's answer)
xdotool mousemove --window "$window" 20 20
xdotool windowfocus --sync "$window"
xdotool key space
introductionGone() { capture && ! cmp -s "$work/screen.txt" "$work/introduction.txt"; }
waitFor "the introduction to end after a key" introductionGone

# --- digits typed into the first prompt are echoed in light grey. The cursor blinks on
# the input row (8 x 2 pixels a screen pixel), so the grey count must grow by more than
# it; three eights are far more than that.
pixelsPerPixel=$((($(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') / 640) ** 2))
((pixelsPerPixel >= 1)) || pixelsPerPixel=1
# The first screen is drawn when two captures agree on the grey count, but for the cursor.
greyBefore=-1000000
greySettled() {
  local previous=$greyBefore
  capture || return 1
  greyBefore=$(count "$lightGrey")
  ((greyBefore - previous <= 16 * pixelsPerPixel && previous - greyBefore <= 16 * pixelsPerPixel))
}
waitFor "the first prompt to be drawn" greySettled
xdotool type --delay 100 888
digitsEchoed() { capture && (($(count "$lightGrey") >= greyBefore + 48 * pixelsPerPixel)); }
waitFor "the typed digits to appear" digitsEchoed
import -window root "$work/typed.png"
echo "window_smoke: light grey pixels $greyBefore before typing, $(count "$lightGrey") after"

# --- the close button ends the program with status 0 (close-window.py sends the message a
# window manager's close button sends).
pressCloseButton() { python3 "$(dirname "$0")/close-window.py" "$1"; }
pressCloseButton "$window" || fail "could not send the close message"
programEnded() { ! programRunning; }
waitFor "the program to end after the window was closed" programEnded
wait "$programPid"
status=$?
programPid=
((status == 0)) || fail "exit status $status after closing the window, expected 0"
echo "window_smoke: passed"
