#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cursor's blink in the real window: at the first prompt the window shows two pictures
# in turn, cursor on and cursor off, which differ in the cursor's cell alone (8 screen
# pixels wide, as wide as the window's scale makes them); and after the window is drawn
# anew whole (hidden and shown again, which exposes it), it shows only those two pictures,
# so that a blink drawn at a wrong place, or leaving anything behind, is seen.
#
# Usage: blink.sh PROGRAM WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick's import or python3 is missing.
set -uo pipefail

program=${1:?usage: blink.sh PROGRAM WORKDIR}
work=${2:?usage: blink.sh PROGRAM WORKDIR}
name=window_blink
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
needTools Xvfb xdotool import python3

mkdir -p "$work"
rm -rf "${work:?}"/*

# A display where the window's scale is 2, so that a cell drawn unscaled is seen.
startDisplay 1600x1200
privateHome
startProgram "$work/program.err"
waitForWindow cuchilla || fail "the program ended without a window titled cuchilla"
scale=$(windowScale) || fail "cannot read the size of the window"
((scale == 2)) || fail "the window's scale is $scale on a 1600x1200 display, expected 2"

# The introduction does not blink; a key leads to the first prompt, where the cursor does.
sleep 1
focusWindow
xdotool key space
sleep 3

# shots PREFIX: 16 screenshots of the window, 110 ms apart and more (the cursor changes
# every 250).
shots() {
  local i
  for i in $(seq -w 1 16); do
    import -window "$window" -depth 8 rgb:"$work/$1-$i.rgb" 2>>"$work/import.err" ||
      fail "cannot take a screenshot of the window"
    sleep 0.11
  done
}
shots before
xdotool windowunmap --sync "$window" && sleep 0.3 && xdotool windowmap --sync "$window" ||
  fail "cannot hide and show the window again"
sleep 0.5
shots after

size=$(windowSize)
python3 - "$work" "${size%%x*}" "${size##*x}" "$scale" <<'PYTHON' || fail "the blink is wrong (above)"
import glob, sys
work, width, height, scale = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def pictures(prefix):
    return [open(f, 'rb').read() for f in sorted(glob.glob(f'{work}/{prefix}-*.rgb'))]
before, after = pictures('before'), pictures('after')
kinds = []
for picture in before:
    if picture not in kinds:
        kinds.append(picture)
if len(kinds) != 2:
    sys.exit(f'{len(kinds)} different pictures while the cursor blinks, expected 2')
on, off = kinds
changed = [i // 3 for i in range(0, len(on), 3) if on[i:i + 3] != off[i:i + 3]]
xs = [p % width for p in changed]
ys = [p // width for p in changed]
wide, high = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
print(f'the blink changes {len(changed)} pixels in {wide} x {high} at {min(xs)},{min(ys)}')
if wide != 8 * scale or high > 4 * scale:
    sys.exit(f'the blink changes {wide} x {high} window pixels, expected the cursor: '
             f'{8 * scale} wide, at most {4 * scale} high')
strange = [i for i, picture in enumerate(after) if picture not in kinds]
if strange:
    sys.exit(f'after the window was drawn anew, {len(strange)} of {len(after)} screenshots '
             'are neither blink picture')
PYTHON

closeWindow
waitForEnd "the program to end after the window was closed"
((status == 0)) || fail "exit status $status after closing the window, expected 0"
echo "$name: passed"
