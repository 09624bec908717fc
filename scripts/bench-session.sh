#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole scripted headless sessions against a C++ program that does nothing
# (`int main(){}` built with g++ -O2), all run in turn round after round so that the
# machine's changing load falls on each alike, and reports for each the median wall time,
# its ratio to the empty program and the peak resident memory:
#   - the session through every menu choice (tests/e2e/every-choice.keys), no snapshots;
#   - the worked example (examples/worked-example.keys) with its snapshots, and the same
#     keys without them, whose difference gives the cost of one snapshot (PNG + text).
# Each run writes into a new folder, as a new run of a script does; the worked example is
# also run into the folder of its last run, where every snapshot replaces a file of the same
# name (which costs the file system more: ext4 writes a replaced file's data out at once).
# Several programs (a build before and after a change) are timed side by side: their runs
# alternate within the same rounds, against the same empty program.
# Usage: scripts/bench-session.sh [PROGRAM...] [-n ROUNDS]
#        scripts/bench-session.sh PROGRAM ROUNDS   (the same, one program)
# PROGRAM defaults to build/release/src/cuchilla, ROUNDS to 40.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=40
programs=()
if [ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]]; then
  programs=("$1")
  rounds=$2
else
  while [ $# -gt 0 ]; do
    case $1 in
      -n) rounds=$2; shift 2 ;;
      *) programs+=("$1"); shift ;;
    esac
  done
fi
[ ${#programs[@]} -gt 0 ] || programs=(build/release/src/cuchilla)
for i in "${!programs[@]}"; do
  [ -x "${programs[$i]}" ] || { echo "no program at ${programs[$i]} (build the release preset first)" >&2; exit 2; }
  programs[$i]=$(realpath "${programs[$i]}")
done
session=tests/e2e/every-choice.keys
example=examples/worked-example.keys
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program is timed as a copy in the work folder: a file written in one go (as cp and an
# install write it) sits in the page cache in larger pieces than the linker's many small
# writes leave, and starts some 4 % faster (fewer, cheaper page faults); copied, a build's
# program and another's compare alike, and as installed.
names=("${programs[@]}")
for i in "${!programs[@]}"; do
  cp "${programs[$i]}" "$work/program-$i"
  programs[$i]=$work/program-$i
done

printf 'int main() {}\n' > "$work/nothing.cpp"
g++ -O2 -o "$work/nothing" "$work/nothing.cpp"
g++ -O2 -std=c++20 -o "$work/run-alternating" bench/session/run-alternating.cpp
snaps=$(grep -o '{snap [^}]*}' "$example" | wc -l)
sed 's/{snap [^}]*}//g' "$example" > "$work/example-without-snaps.keys"

commands=(nothing "$work/nothing")
for i in "${!programs[@]}"; do
  bin=${programs[$i]}
  commands+=(--- "session-$i" "$bin" --headless --keys "$session" --out "$work/session-$i-{round}"
    --- "example-$i" "$bin" --headless --keys "$example" --out "$work/example-$i-{round}"
    --- "example-without-snaps-$i" "$bin" --headless --keys "$work/example-without-snaps.keys"
        --out "$work/example-without-snaps-$i-{round}"
    --- "example-replacing-$i" "$bin" --headless --keys "$example" --out "$work/example-again-$i")
done
"$work/run-alternating" "$rounds" "${commands[@]}" > "$work/results"

value() { awk -v name="$1" -v field="$2" '$1 == name { print $field }' "$work/results"; }
nothing=$(value nothing 2)
report() {  # name, description
  awk -v ms="$(value "$1" 2)" -v kib="$(value "$1" 3)" -v base="$nothing" -v what="$2" \
    'BEGIN { printf "%-44s %7.2f ms  %5.1f x empty  peak RSS %6.1f MB\n", what, ms, ms / base, kib / 1024 }'
}
echo "median of $rounds alternating runs each"
report nothing "empty program (int main(){}, g++ -O2)"
for i in "${!programs[@]}"; do
  echo "${names[$i]}:"
  report "session-$i" "every-choice.keys, headless, no snapshots"
  report "example-$i" "worked example with its $snaps snapshots"
  report "example-replacing-$i" "  the same, replacing its last run's files"
  report "example-without-snaps-$i" "worked example without its snapshots"
  awk -v with="$(value "example-$i" 2)" -v without="$(value "example-without-snaps-$i" 2)" -v n="$snaps" \
    'BEGIN { printf "%-44s %7.2f ms\n", "per snapshot (640 x 480 PNG + text)", (with - without) / n }'
done
