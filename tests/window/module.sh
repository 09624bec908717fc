#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window module and SDL, when they cannot be loaded: asking for the window ends with
# one Spanish line and status 2, while a headless run of the same program works.
#   - the program copied without its module (found neither next to it nor where it is
#     installed)
#   - the module beside it, but a libSDL2 that is no library (LD_LIBRARY_PATH)
# And installed (cmake --install into a folder of the test), the program finds its module.
# Needs no display: nothing is opened before the module is loaded.
#
# Usage: module.sh PROGRAM SOURCE-DIR BUILD-DIR WORKDIR
set -uo pipefail
program=${1:?usage: module.sh PROGRAM SOURCE-DIR BUILD-DIR WORKDIR}
source_dir=${2:?}
build_dir=${3:?}
work=${4:?}
name=window_module
mkdir -p "$work" && rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"
module=$(dirname "$program")/cuchilla-window.so
[[ -f $module ]] || fail "no $module beside $program"

# expectNoWindow WHAT PATTERN PROGRAM [env...]: status 2, one line, matching PATTERN.
expectNoWindow() {
  local what=$1 pattern=$2 copy=$3
  shift 3
  env DISPLAY=:99 "$@" "$copy" </dev/null >"$work/out.txt" 2>"$work/err.txt"
  local status=$?
  ((status == 2)) || fail "$what: status $status, expected 2"
  (($(wc -l <"$work/err.txt") == 1)) || fail "$what: standard error is not one line: $(cat "$work/err.txt")"
  grep -q "^cuchilla: no se puede abrir la ventana: $pattern" "$work/err.txt" ||
    fail "$what: unexpected message: $(cat "$work/err.txt")"
  [[ ! -s $work/out.txt ]] || fail "$what: wrote to standard output"
  echo "$name: $what: $(cat "$work/err.txt")"
}

headlessWorks() {
  "$1" --headless --keys "$source_dir/examples/worked-example.keys" --out "$work/out-$2" \
    </dev/null >/dev/null 2>"$work/headless.err"
  local status=$?
  ((status == 0)) || fail "$2: the headless run ended with $status"
}

mkdir -p "$work/alone"
cp "$program" "$work/alone/cuchilla"
expectNoWindow "without the module" "falta el módulo de la ventana" "$work/alone/cuchilla"
headlessWorks "$work/alone/cuchilla" alone

mkdir -p "$work/broken/sdl"
cp "$program" "$module" "$work/broken/"
echo "no library" >"$work/broken/sdl/libSDL2-2.0.so.0"
expectNoWindow "with an SDL that cannot be loaded" "no se puede cargar la biblioteca SDL2" \
  "$work/broken/cuchilla" LD_LIBRARY_PATH="$work/broken/sdl"
headlessWorks "$work/broken/cuchilla" broken

# Installed: the module where the install rule puts it is found relative to the program
# (which then fails only for want of a display).
cmake --install "$build_dir" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
installedModule=$(find "$work/installed" -name cuchilla-window.so)
[[ -n $installedModule ]] || fail "cmake --install put no cuchilla-window.so"
[[ $installedModule != "$work/installed/bin/"* ]] || fail "the module was installed into bin/"
mkdir -p "$work/installed/bin"
[[ -x $work/installed/bin/cuchilla ]] || cp "$program" "$work/installed/bin/cuchilla"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$work/installed/bin/cuchilla" \
  </dev/null >/dev/null 2>"$work/err.txt"
status=$?
((status == 2)) && grep -q "no hay pantalla" "$work/err.txt" ||
  fail "installed layout: status $status, $(cat "$work/err.txt")"
echo "$name: installed as ${installedModule#"$work/installed/"}: $(cat "$work/err.txt")"
echo "$name: passed"
