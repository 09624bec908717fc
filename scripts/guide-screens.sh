#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the screenshots of the user guide (docs/guide.md, docs/guide.en.md) from the key
# scripts docs/guide/*.keys: each script is run headless and every `{snap NAME}` in it
# becomes NAME.png.
#
#   scripts/guide-screens.sh --update       rewrites docs/guide/img/ from the program as it
#                                           draws now (PNGs no script makes any more are
#                                           removed); builds the release preset first
#   scripts/guide-screens.sh --out DIR      renders into DIR and leaves docs/ alone (the
#                                           test that compares them with docs/guide/img/)
#   --binary PATH                           uses that cuchilla instead of building one
#
# A key script must end the program by itself (menu choice 5, exit status 0), and a snap
# name may be used by one script only, since both name one image of the guide.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  echo "usage: $0 (--update | --out DIR) [--binary PATH]" >&2
  exit 2
}

update=0
out=""
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --update) update=1 ;;
    --out) [ $# -ge 2 ] || usage; out="$2"; shift ;;
    --binary) [ $# -ge 2 ] || usage; binary="$2"; shift ;;
    *) usage ;;
  esac
  shift
done
if [ "$update" -eq 1 ]; then
  [ -z "$out" ] || usage
  out="$root/docs/guide/img"
fi
[ -n "$out" ] || usage

if [ -z "$binary" ]; then
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target cuchilla -j4 >/dev/null)
  binary="$root/build/release/src/cuchilla"
fi
[ -x "$binary" ] || { echo "guide-screens: no program at $binary" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

shopt -s nullglob
scripts=("$root"/docs/guide/*.keys)
[ ${#scripts[@]} -gt 0 ] || { echo "guide-screens: no key scripts in docs/guide/" >&2; exit 1; }

mkdir -p "$scratch/all"
for keys in "${scripts[@]}"; do
  name="$(basename "$keys" .keys)"
  run="$scratch/run-$name"
  status=0
  "$binary" --headless --keys "$keys" --out "$run" 2>"$scratch/$name.stderr" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "guide-screens: docs/guide/$name.keys ended with status $status (0 expected)" >&2
    cat "$scratch/$name.stderr" >&2
    exit 1
  fi
  for png in "$run"/*.png; do
    shot="$(basename "$png")"
    if [ -e "$scratch/all/$shot" ]; then
      echo "guide-screens: $shot is made by docs/guide/$name.keys and by another script" >&2
      exit 1
    fi
    cp "$png" "$scratch/all/$shot"
  done
done

mkdir -p "$out"
if [ "$update" -eq 1 ]; then
  for old in "$out"/*.png; do
    [ -e "$scratch/all/$(basename "$old")" ] || { rm "$old"; echo "guide-screens: removed $(basename "$old")"; }
  done
fi
count=0
for png in "$scratch/all"/*.png; do
  cp "$png" "$out/"
  count=$((count + 1))
done
echo "guide-screens: $count screens in $out"
