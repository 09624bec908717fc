#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole runs of cuchilla-report, beside an empty program and, when given, another
# build of it (an earlier one, to compare): --version, the text report of the example, and
# the example with its PNG plot. Prints the median and the fastest of RUNS runs of each, in
# milliseconds of wall time, and the libraries each kind of run maps.
#
# Usage: bench/report-runs.sh PROGRAM [OTHER-PROGRAM] [RUNS]
set -euo pipefail
program=${1:?usage: report-runs.sh PROGRAM [OTHER-PROGRAM] [RUNS]}
other=${2:-}
runs=${3:-41}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
example=$source_dir/examples/report.toml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# time_runs COMMAND...: "median fastest" of the runs, ms.
time_runs() {
  local i start end
  local -a times=()
  "$@" >/dev/null 2>&1 || true
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {
    printf "%8.2f %8.2f", t[int((NR + 1) / 2)] / 1000, t[1] / 1000 }'
}

libraries() {
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sort -u | wc -l
}

printf '%-44s %8s %8s %10s\n' "run" "median" "fastest" "libraries"
row() {
  local label=$1
  shift
  printf '%-44s %s %10s\n' "$label" "$(time_runs "$@")" "$(libraries "$@")"
}
row "empty program (true)" /bin/true
for bin in "$program" ${other:+"$other"}; do
  name=$(basename "$(dirname "$(dirname "$bin")")")/$(basename "$bin")
  [[ $bin == "$other" ]] && name="other: $name"
  row "$name --version" "$bin" --version
  row "$name examples/report.toml" "$bin" "$example"
  row "$name examples/report.toml --plot x.png" "$bin" "$example" --plot "$work/plot.png"
done
