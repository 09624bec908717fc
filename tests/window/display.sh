#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on a small display, under Xvfb (skipped without it):
#   - --scale 5 on a 1024 x 768 display makes a 640 x 480 window, with one note saying so
#   - the window asks for a minimum size of 640 x 480, and made smaller still (no window
#     manager here enforces the minimum) the picture keeps its whole scale: cut, not
#     blurred (graphics mode shows no colour beyond the 16 of the palette)
#   - a tone with no sound device (ALSA asked for a device that does not exist, which
#     the ALSA library complains of on standard error) costs one line there, the
#     program's own: "cuchilla: sin sonido: ...", and no "ALSA lib ..." line
#   - SIGTERM and SIGINT end the program with 143 and 130
#   - the display going away (Xvfb killed) ends it with one line and status 2, not with
#     Xlib's status 1
#
# Usage: display.sh PROGRAM WORKDIR
set -uo pipefail
program=${1:?usage: display.sh PROGRAM WORKDIR}
work=${2:?}
name=window_display
mkdir -p "$work" && rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"
needTools Xvfb xdotool xprop import python3
startDisplay 1024x768

# --- the scale that does not fit
export SDL_AUDIODRIVER=alsa AUDIODEV=cuchilla-no-such-device
startProgram "$work/scale.err" --scale 5
waitForWindow || fail "the program ended without a window"
[[ $(windowSize) == 640x480 ]] || fail "window of $(windowSize) on a 1024 x 768 display, expected 640x480"
noteShown() { grep -q "escala 5 no cabe en la pantalla" "$work/scale.err"; }
waitFor "the note on the reduced scale" noteShown
grep -q "se usa la escala 1$" "$work/scale.err" || fail "the note names no scale 1: $(cat "$work/scale.err")"
echo "$name: --scale 5: $(windowSize), $(cat "$work/scale.err")"

# --- the minimum size, and a window below it
xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size: 640 by 480" ||
  fail "no minimum size of 640 x 480: $(xprop -id "$window" WM_NORMAL_HINTS)"
xdotool windowfocus --sync "$window"
xdotool key space  # the introduction ends: the first prompt is in graphics mode
sleep 1
xdotool windowsize --sync "$window" 500 400
colours() { import -window "$window" -depth 8 "$work/small.png" 2>/dev/null && convert "$work/small.png" -format %k info:; }
smallDrawn() {
  local n
  n=$(colours) || return 1
  [[ $(identify -format %wx%h "$work/small.png") == 500x400 ]] && ((n >= 3))
}
waitFor "the window to be drawn at 500 x 400" smallDrawn
(($(colours) <= 16)) || fail "the picture below 640 x 480 shows $(colours) colours: scaled by a fraction"
echo "$name: at 500 x 400 the picture shows $(colours) colours (whole scale, cut)"

# --- a tone: a wrong key at the menu
xdotool windowsize --sync "$window" 640 480
for line in 200 1000 3 -1 40 70 100 0 1.2 2.6 ''; do
  xdotool type --delay 60 -- "$line"
  xdotool key Return
  sleep 0.5
done
sleep 2
xdotool type --delay 60 'x'
toneTried() { grep -q "^cuchilla: sin sonido: " "$work/scale.err"; }
waitFor "the notice of no sound after a wrong key at the menu" toneTried
grep -v '^cuchilla: ' "$work/scale.err" && fail "lines on standard error that are not the program's"
(($(wc -l <"$work/scale.err") == 2)) || fail "standard error is not the scale's note and one line on sound"
echo "$name: standard error after a tone: $(wc -l <"$work/scale.err") lines, each the program's"

# --- the signals
kill -TERM "$programPid"
waitForEnd
((status == 143)) || fail "status $status after SIGTERM, expected 143"
startProgram "$work/int.err"
waitForWindow || fail "the program ended without a window"
kill -INT "$programPid"
waitForEnd
((status == 130)) || fail "status $status after SIGINT, expected 130"
echo "$name: SIGTERM ends with 143, SIGINT with 130"

# --- the display lost
startProgram "$work/lost.err"
waitForWindow || fail "the program ended without a window"
kill "$xvfbPid"
wait "$xvfbPid" 2>/dev/null
xvfbPid=
waitForEnd
((status == 2)) || fail "status $status after the display went away, expected 2"
[[ $(cat "$work/lost.err") == "cuchilla: se perdió la conexión con la pantalla $DISPLAY" ]] ||
  fail "after the display went away: $(cat "$work/lost.err")"
echo "$name: the display lost: status 2, $(cat "$work/lost.err")"
echo "$name: passed"
