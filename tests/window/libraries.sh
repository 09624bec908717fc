#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A process without a window loads no SDL: --help, --version and a headless run map only
# the C runtime (and the C++ one, where it is not linked in), and the PNG and compression
# libraries once a screen is saved, never before (the dynamic loader's own list of what
# it loads, LD_DEBUG=files, checked).
# The window does load SDL, from its module: under Xvfb
# (left out without it) the same list shows cuchilla-window.so and libSDL2.
#
# Usage: libraries.sh PROGRAM SOURCE-DIR WORKDIR
set -uo pipefail
program=${1:?usage: libraries.sh PROGRAM SOURCE-DIR WORKDIR}
source_dir=${2:?}
work=${3:?}
name=window_libraries
mkdir -p "$work" && rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"

readonly allowed='^(ld-linux[-a-z0-9_]*\.so\.[0-9]+|libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libpng16\.so\.16|libspng\.so\.0|libz\.so\.1|libisal\.so\.2)$'

# loaded LOG: the base names of the objects the loader opened, one a line.
loaded() { grep -o 'file=[^ ]*' "$1" | sed 's|^file=||; s|.*/||' | sort -u; }

checkLean() {
  local what=$1 log=$work/$2.ld
  shift 2
  LD_DEBUG=files "$program" "$@" >/dev/null 2>"$log" </dev/null
  local objects extra
  objects=$(loaded "$log")
  [[ -n $objects ]] || fail "$what: the loader listed nothing (LD_DEBUG not honoured?)"
  extra=$(grep -Ev "$allowed" <<<"$objects")
  [[ -z $extra ]] || fail "$what loads more than the runtimes, PNG and compression: $(echo $extra)"
  echo "$name: $what loads $(echo $objects)"
}

checkLean "--help" help --help
checkLean "--version" version --version
checkLean "a headless run without snapshots" no-snapshot --headless \
  --keys "$source_dir/tests/e2e/every-choice.keys" --out "$work/out-none"
# libpng and the compressors are opened when a screen is saved, never before.
for log in help version no-snapshot; do
  if loaded "$work/$log.ld" | grep -Eq '^(libpng|libspng|libz|libisal)'; then
    fail "$log loads $(loaded "$work/$log.ld" | grep -E '^(libpng|libspng|libz|libisal)' |
      tr '\n' ' ')which only a saved screen needs"
  fi
done
checkLean "a headless run with snapshots" headless --headless \
  --keys "$source_dir/examples/worked-example.keys" --out "$work/out"
[[ -s $work/out/menu.png ]] || fail "the headless run wrote no snapshot"
loaded "$work/headless.ld" | grep -q '^libpng16' || fail "the run that saved screens loaded no libpng"

# The window, for contrast: SDL comes with its module, and only then.
for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$name: passed; the window's own libraries not checked: $tool is not installed"
    exit 0
  fi
done
startDisplay 1024x768
LD_DEBUG=files env --default-signal=INT,TERM "$program" </dev/null >/dev/null 2>"$work/window.ld" &
programPid=$!
waitForWindow || fail "the program ended without a window"
closeWindow
waitForEnd
((status == 0)) || fail "status $status after closing the window, expected 0"
objects=$(loaded "$work/window.ld")
grep -qx 'cuchilla-window.so' <<<"$objects" || fail "the window did not load cuchilla-window.so"
grep -q '^libSDL2' <<<"$objects" || fail "the window did not load libSDL2"
echo "$name: the window loads cuchilla-window.so and $(grep -c . <<<"$objects") objects in all"
echo "$name: passed"
