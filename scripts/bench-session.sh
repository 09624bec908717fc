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
# Usage: scripts/bench-session.sh [path-to-cuchilla] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/src/cuchilla}
rounds=${2:-40}
[ -x "$bin" ] || { echo "no program at $bin (build the release preset first)" >&2; exit 2; }
bin=$(realpath "$bin")
session=tests/e2e/every-choice.keys
example=examples/worked-example.keys
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int main() {}\n' > "$work/nothing.cpp"
g++ -O2 -o "$work/nothing" "$work/nothing.cpp"
g++ -O2 -std=c++20 -o "$work/run-alternating" bench/session/run-alternating.cpp
snaps=$(grep -o '{snap [^}]*}' "$example" | wc -l)
sed 's/{snap [^}]*}//g' "$example" > "$work/example-without-snaps.keys"

"$work/run-alternating" "$rounds" \
  nothing "$work/nothing" \
  --- session "$bin" --headless --keys "$session" --out "$work/session-{round}" \
  --- example "$bin" --headless --keys "$example" --out "$work/example-{round}" \
  --- example-without-snaps "$bin" --headless --keys "$work/example-without-snaps.keys" \
      --out "$work/example-without-snaps-{round}" \
  --- example-replacing "$bin" --headless --keys "$example" --out "$work/example-again" \
  > "$work/results"

value() { awk -v name="$1" -v field="$2" '$1 == name { print $field }' "$work/results"; }
nothing=$(value nothing 2)
report() {  # name, description
  awk -v ms="$(value "$1" 2)" -v kib="$(value "$1" 3)" -v base="$nothing" -v what="$2" \
    'BEGIN { printf "%-44s %7.2f ms  %5.1f x empty  peak RSS %6.1f MB\n", what, ms, ms / base, kib / 1024 }'
}
echo "median of $rounds alternating runs each; $(basename "$bin") is $bin"
report nothing "empty program (int main(){}, g++ -O2)"
report session "every-choice.keys, headless, no snapshots"
report example "worked example with its $snaps snapshots"
report example-replacing "  the same, replacing its last run's files"
report example-without-snaps "worked example without its snapshots"
awk -v with="$(value example 2)" -v without="$(value example-without-snaps 2)" -v n="$snaps" \
  'BEGIN { printf "%-44s %7.2f ms\n", "per snapshot (640 x 480 PNG + text)", (with - without) / n }'
