#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a fixed time over a temporary copy of
# its seed corpus and of the inputs kept from earlier findings, so that nothing new is
# written into the source tree. Fails when a target finds a crash, a sanitizer report, a
# broken property or an input slower than 10 s; the input is kept in
# build/fuzz/findings/<target>/ with the target's log.
#
# Usage: scripts/fuzz.sh [SECONDS]   (seconds per target; default FUZZ_SECONDS, else 20)
# FUZZ_TARGETS names the targets to run (all by default); FUZZ_RUNS=N runs each for N
# executions in each of FUZZ_JOBS processes (default 1) instead of for a time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-20}}
targets=${FUZZ_TARGETS:-"number_line number_format draw_string key_script program report_toml report_record image photos_analysis"}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in $targets; do
  corpus="$work/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp fuzz/corpus/"$target"/* "$corpus"/
  if [ -d fuzz/regress/"$target" ]; then cp fuzz/regress/"$target"/* "$corpus"/; fi
  log="$work/$target.log"
  jobs=${FUZZ_JOBS:-1}
  if [ -n "${FUZZ_RUNS:-}" ]; then
    limit=(-runs="$FUZZ_RUNS")
    # Each process of -jobs writes its own fuzz-N.log in the folder it is started in.
    if [ "$jobs" -gt 1 ]; then limit+=(-jobs="$jobs" -workers="$jobs"); fi
  else
    limit=(-max_total_time="$seconds")
  fi
  options=()
  # A whole session takes a hundred keys or so: let the program's inputs be that long
  # from the start.
  if [ "$target" = program ]; then options=(-len_control=0 -max_len=1024); fi
  logs="$work/$target-logs"
  mkdir -p "$logs"
  started=$SECONDS
  if (cd "$logs" && UBSAN_OPTIONS=print_stacktrace=1 "$OLDPWD"/build/fuzz/fuzz/fuzz_"$target" \
        "${options[@]}" "${limit[@]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$OLDPWD/$findings/" "$corpus" >"$log" 2>&1) &&
     ! cat "$logs"/fuzz-*.log 2>/dev/null |
       grep -a -q -E 'property failed|runtime error|ERROR:|SUMMARY'; then
    # The processes of -jobs each count their own (their parent repeats their logs).
    counted=$(ls "$logs"/fuzz-*.log 2>/dev/null || echo "$log")
    # shellcheck disable=SC2086
    runs=$(cat $counted | awk '/stat::number_of_executed_units/ { n += $2 } END { print n }')
    echo "fuzz_$target: $runs executions in $((SECONDS - started)) s, nothing found"
  else
    cat "$logs"/fuzz-*.log >>"$log" 2>/dev/null || true
    cp "$log" "$findings/log"
    echo "fuzz_$target: FOUND A FAULT (input and log in $findings/)"
    grep -a -E 'property failed|runtime error|ERROR:|SUMMARY|Test unit written' "$log" || tail -n 30 "$log"
    status=1
  fi
done
exit "$status"
