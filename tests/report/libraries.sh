#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cuchilla-report loads its drawing libraries only to draw: --help, --version and a text
# report map the C and C++ runtimes, toml++ and the image libraries alone (the dynamic loader's own list,
# LD_DEBUG=files, checked), --plot and mask open cuchilla-report-drawing.so and cairo with
# it, and a program whose module is missing still writes text reports, and refuses to draw
# with one message and status 1.
#
# Usage: libraries.sh PROGRAM SOURCE-DIR WORKDIR
set -uo pipefail
program=${1:?usage: libraries.sh PROGRAM SOURCE-DIR WORKDIR}
source_dir=${2:?}
work=${3:?}
mkdir -p "$work" && rm -rf "${work:?}"/*
example=$source_dir/examples/report.toml

fail() {
  echo "report_libraries FAILED: $*" >&2
  exit 1
}

# The photos' image libraries (PNG, JPEG, EXIF, zlib) are linked into the program; the
# sanitizers' run times too, in a build with them.
readonly lean='^(ld-linux[-a-z0-9_]*\.so\.[0-9]+|libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libtomlplusplus\.so\.[0-9]+|libpng16\.so\.16|libz\.so\.1|libjpeg\.so\.[0-9]+|libexif\.so\.[0-9]+|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+)$'

# loaded LOG: the base names of the objects the loader opened, one a line.
loaded() { grep -o 'file=[^ ]*' "$1" | sed 's|^file=||; s|.*/||' | sort -u; }

run() {
  local log=$work/$1.ld
  shift
  LD_DEBUG=files LANG=C "$program" "$@" >"$work/out" 2>"$log" </dev/null ||
    fail "cuchilla-report $*: status $?"
  loaded "$log"
}

for what in "--help" "--version" "$example" "$example --format json"; do
  # shellcheck disable=SC2086  # the words of $what are the arguments
  objects=$(run lean $what)
  [[ -n $objects ]] || fail "$what: the loader listed nothing (LD_DEBUG not honoured?)"
  extra=$(grep -Ev "$lean" <<<"$objects")
  [[ -z $extra ]] || fail "cuchilla-report $what loads more than the runtimes: $(echo $extra)"
  echo "report_libraries: $what loads $(echo $objects)"
done

for what in "$example --plot $work/plot.png" "mask --diameter 200 --focal-length 1000 --output $work/mask.pdf"; do
  # shellcheck disable=SC2086
  objects=$(run drawing $what)
  for needed in cuchilla-report-drawing.so libcairo.so.2; do
    grep -qx "$needed" <<<"$objects" || fail "cuchilla-report $what did not load $needed"
  done
done
[[ -s $work/plot.png && -s $work/mask.pdf ]] || fail "no plot or mask was written"

# The program alone, without its module: text still, drawings refused.
mkdir -p "$work/alone/bin"
cp "$program" "$work/alone/bin/"
alone=$work/alone/bin/$(basename "$program")
LANG=C "$alone" "$example" >"$work/alone.txt" 2>"$work/alone.err" ||
  fail "without the module, the text report fails: $(cat "$work/alone.err")"
grep -q "P-V about the best parabola" "$work/alone.txt" || fail "without the module, no report"
status=0
LANG=C "$alone" "$example" --plot "$work/alone.png" >/dev/null 2>"$work/alone.err" || status=$?
((status == 1)) || fail "without the module, --plot ends with status $status, not 1"
grep -q "^cuchilla-report: cannot draw: the drawing module cuchilla-report-drawing.so is neither in" \
  "$work/alone.err" || fail "without the module: $(cat "$work/alone.err")"
[[ $(wc -l <"$work/alone.err") -eq 1 ]] || fail "more than one line: $(cat "$work/alone.err")"
[[ ! -e $work/alone.png ]] || fail "without the module a plot was written"
echo "report_libraries: passed"
