#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The journal of the real window, end to end under Xvfb: digits typed into the window are
# journaled as they are typed; the window killed with SIGKILL in the middle of the readings
# loses nothing; `--resume` shows the same prompt with the same typed digits; the entry
# finished after it gives the menu panel of the typed mirror, saved with Print Screen, which
# never reaches the program; `--keys FILE` types a script and then hands over the keyboard.
#
# Usage: resume.sh PROGRAM WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or python3 is missing. Everything the
# program writes (journal, record, pictures) stays in WORKDIR/home.
set -uo pipefail

program=${1:?usage: resume.sh PROGRAM WORKDIR}
work=${2:?usage: resume.sh PROGRAM WORKDIR}
name=window_resume
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
needTools Xvfb xdotool import compare convert python3

rm -rf "${work:?}"
mkdir -p "$work"
privateHome
journals="$XDG_DATA_HOME/cuchilla/journal"

startDisplay 1024x768

# The headless run's snapshots of the same keys: the third reading begun, and the menu.
printf '\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2{snap reading}.6\n\n{snap menu}' >"$work/menu.keys"
"$program" --headless --keys "$work/menu.keys" --out "$work/headless" 2>/dev/null
[[ -s $work/headless/reading.png && -s $work/headless/menu.png ]] || fail "the headless run made no snapshots"

# shows PICTURE: the window shows that picture, but for the pixels of the line-input cursor,
# which blinks (8 x 2 screen pixels, scaled); the window's picture is left in shown.png.
# `scale` is the window's.
differing=
shows() {
  import -window "$window" "$work/shown.png" 2>/dev/null || return 1
  differing=$(compare -metric AE "$work/shown.png" "$1" null: 2>&1)
  [[ $differing =~ ^[0-9]+$ ]] && ((differing <= 16 * scale * scale))
}
# A headless snapshot (640 x 480) at the window's scale.
scaled() {
  convert "$work/headless/$1.png" -sample "$((640 * scale))x$((480 * scale))!" "$work/$1-scaled.png"
  echo "$work/$1-scaled.png"
}

# start LOG ARGS...: the program with those arguments, standard error to LOG.err; waits
# for its window, and focuses it.
start() {
  local log=$1
  shift
  startProgram "$work/$log.err" "$@"
  waitForWindow cuchilla || fail "the program ended without a window titled cuchilla ($log)"
  echo "$name: $log: window $window"
  focusWindow
}

# The only journal, and whether it holds exactly the given text.
journal() {
  local all=("$journals"/*.keys)
  [[ -e ${all[0]} ]] && echo "${all[0]}"
}
journalHolds() { [[ -n $(journal) && "$(cat "$(journal)"; echo .)" == "$1." ]]; }
# On failure, the keys the program took.
failureDetails() {
  local file
  file=$(journal) && echo "  journal $(basename "$file"): $(printf %q "$(cat "$file")")"
  [[ -z $differing ]] || echo "  the last screenshot compared: $differing pixels differing"
}

# Types each argument (a text, or a key name after "key:"), waiting until the journal holds
# the keys so far: the program took them, and they are on the disk.
typed=
typeKeys() {
  local item
  for item in "$@"; do
    if [[ $item == key:Return ]]; then
      xdotool key --window "$window" Return
      typed+=$'\n'
    else
      xdotool type --window "$window" --delay 60 -- "$item"
      typed+=$item
    fi
    waitWhileRunning "the journal to hold $(printf %q "$typed")" journalHolds "$typed"
  done
}

# --- the first run: the mirror, the zones and two readings, then the third begun
start first
scale=$(windowScale) || fail "cannot read the size of the window"
typeKeys key:Return 200 key:Return 1000 key:Return 3 key:Return -1 key:Return \
  40 key:Return 70 key:Return 100 key:Return 0 key:Return 1.2 key:Return 2
waitWhileRunning "the window to show the third reading begun" shows "$(scaled reading)"
mv "$work/shown.png" "$work/before-kill.png"
kill -KILL "$programPid"
wait "$programPid" 2>/dev/null
programPid=
journalHolds $'\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2' || fail "the journal lost keys: $(cat "$(journal)")"
echo "$name: killed with the journal $(basename "$(journal)") holding every key"

# --- the resume: the same prompt with the same digits, past a newer journal of a run that
# took no key.
touch -d '+1 minute' "$journals/2099-01-01T00-00-00.keys"
start resumed --resume
waitWhileRunning "the resumed window to show the screen killed" shows "$work/before-kill.png"
mv "$work/shown.png" "$work/after-resume.png"
rm "$journals/2099-01-01T00-00-00.keys"
echo "$name: $differing pixels differ between the screen killed and the screen resumed"

# --- the entry finished; Print Screen saves the menu and never reaches the program (were it
# typed, the menu would show its wrong-key message on the second picture)
typed=$'\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2'
typeKeys .6 key:Return key:Return
pictures="$XDG_PICTURES_DIR/cuchilla"
# The pictures' text files, in the order of their names (their times).
pictureTexts=()
twoPictures() {
  pictureTexts=("$pictures"/*.txt)
  [[ -e ${pictureTexts[0]} ]] && ((${#pictureTexts[@]} == 2))
}
waitWhileRunning "the menu after the reduction" shows "$(scaled menu)"
xdotool key --window "$window" Print
sleep 1.1  # the second picture in another second, so that it gets a name of its own
xdotool key --window "$window" Print
waitWhileRunning "two pictures saved by Print Screen" twoPictures
first=${pictureTexts[0]}
second=${pictureTexts[1]}
cmp -s "$first" "$second" || fail "the menu changed after Print Screen: the key reached the program"
grep -q "Diámetro del Espejo ......   200" "$first" || fail "the menu panel lacks the diameter: $(cat "$first")"
grep -q "Distancia focal ..........  1000" "$first" || fail "the menu panel lacks the focal length"
grep -q "Número de zonas ..........     3" "$first" || fail "the menu panel lacks the zone count"
[[ -s ${first%.txt}.png ]] || fail "Print Screen saved no PNG"
grep -q "pantalla guardada en" "$work/resumed.err" || fail "no note of the saved screen"

# The picture is the headless run's snapshot of the same keys, byte for byte.
cmp -s "$first" "$work/headless/menu.txt" || fail "the saved text differs from the headless snapshot"
cmp -s "${first%.txt}.png" "$work/headless/menu.png" || fail "the saved PNG differs from the headless snapshot"

endingKey 5
waitForEnd "the program to end with choice 5"
((status == 0)) || fail "exit status $status after choice 5"
journalHolds $'\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n5' || fail "the resumed journal: $(cat "$(journal)")"
record="$XDG_DATA_HOME/cuchilla/records/$(basename "$(journal)" .keys).json"
grep -q '"readings"' "$record" || fail "no record $record"
echo "$name: resumed, finished and saved; record $(basename "$record")"

# --- --keys types a script into the window, then the keyboard goes on
rm -f "$journals"/*.keys
printf '\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n' >"$work/typed.keys"
start typed --keys "$work/typed.keys"
typed=$'\n200\n1000\n3\n-1\n40\n70\n100\n0\n1.2\n2.6\n\n'
waitWhileRunning "the typed script in the journal" journalHolds "$typed"
waitWhileRunning "the menu after the script's reduction" shows "$(scaled menu)"
endingKey 5
waitForEnd "the program to end with choice 5 after the script"
((status == 0)) || fail "exit status $status after --keys and choice 5"
journalHolds "${typed}5" || fail "the journal of --keys: $(cat "$(journal)")"

# --- past the file-size limit (ulimit -f 0): no journal or record can be written, and the
# window goes on to the end, saying so, rather than being killed by SIGXFSZ. Its standard
# error goes through a pipe, which the limit does not touch.
rm -f "$journals"/*.keys
(ulimit -f 0 && exec env --default-signal=INT,TERM "$program" --keys "$work/typed.keys") \
  </dev/null >/dev/null 2> >(cat >"$work/limited.err") &
programPid=$!
programLog=$work/limited.err
waitForWindow cuchilla || fail "no window under ulimit -f 0"
focusWindow
waitWhileRunning "the menu under ulimit -f 0" shows "$(scaled menu)"
endingKey 5
waitForEnd "the program to end with choice 5 under ulimit -f 0"
((status == 0)) || fail "exit status $status under ulimit -f 0, expected 0"
grep -q "^cuchilla: no se puede escribir el diario .*: File too large" "$work/limited.err" ||
  fail "no word of the journal past the limit: $(cat "$work/limited.err")"
echo "$name: under ulimit -f 0: $(head -n1 "$work/limited.err")"
echo "$name: passed"
