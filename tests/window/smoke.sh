#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
name=window_smoke
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
needTools Xvfb xdotool import python3

# WORKDIR holds the other window runs' folders: only this run's files go.
mkdir -p "$work"
rm -f "$work"/*.png "$work"/*.txt "$work"/*.log "$work"/*.err

# The screen as text, one pixel a line ("x,y: (r,g,b)  #RRGGBB ..."), then pixel counts.
capture() { import -window root -depth 8 txt:"$work/screen.txt" 2>>"$work/import.err"; }
count() { grep -c -i -- "$1" "$work/screen.txt"; }
readonly lightGreen='#55FF55' yellow='#FFFF55' lightGrey='#AAAAAA'  # attributes 10, 14, 7

startDisplay 1024x768
echo "$name: Xvfb on $DISPLAY"

# --- the program and its window; its journal and pictures stay in WORKDIR
privateHome
startProgram "$work/program.err"
waitForWindow cuchilla || fail "the program ended without a window titled cuchilla"
echo "$name: window $window, $(windowSize)"

# --- the introduction: light green title, yellow credits
introductionShown() {
  capture && (($(count "$lightGreen") >= 50 && $(count "$yellow") >= 50))
}
waitWhileRunning "the introduction's light green and yellow text" introductionShown
cp "$work/screen.txt" "$work/introduction.txt"
import -window root "$work/introduction.png"
echo "$name: introduction shows $(count "$lightGreen") light green and $(count "$yellow") yellow pixels"

# --- a key ends it (the introduction does not blink: any change is the program's answer)
focusWindow
xdotool key space
introductionGone() { capture && ! cmp -s "$work/screen.txt" "$work/introduction.txt"; }
waitWhileRunning "the introduction to end after a key" introductionGone

# --- digits typed into the first prompt are echoed in light grey. The cursor blinks on
# the input row (8 x 2 pixels a screen pixel), so the grey count must grow by more than
# it; three eights are far more than that.
scale=$(windowScale) || fail "cannot read the size of the window"
pixelsPerPixel=$((scale * scale))
# The first screen is drawn when two captures agree on the grey count, but for the cursor.
greyBefore=-1000000
greySettled() {
  local previous=$greyBefore
  capture || return 1
  greyBefore=$(count "$lightGrey")
  ((greyBefore - previous <= 16 * pixelsPerPixel && previous - greyBefore <= 16 * pixelsPerPixel))
}
waitWhileRunning "the first prompt to be drawn" greySettled
xdotool type --delay 100 888
digitsEchoed() { capture && (($(count "$lightGrey") >= greyBefore + 48 * pixelsPerPixel)); }
waitWhileRunning "the typed digits to appear" digitsEchoed
import -window root "$work/typed.png"
echo "$name: light grey pixels $greyBefore before typing, $(count "$lightGrey") after"

# --- the close button ends the program with status 0
closeWindow
waitForEnd "the program to end after the window was closed"
((status == 0)) || fail "exit status $status after closing the window, expected 0"
echo "$name: passed"
