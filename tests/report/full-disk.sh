#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cuchilla-report's files on a full disk: every plot kind and the mask end with status 1, a
# message naming the file and the system's reason, no temporary file, and an earlier file
# of the name left as it was. The disk is a small tmpfs in a mount namespace of this
# test's own (unshare), so nothing outside it sees it.
#
# Usage: full-disk.sh CUCHILLA-REPORT SOURCE_DIR WORKDIR
# Exit status 77 (skipped, with the reason) where no mount namespace can be made.
set -uo pipefail

program=${1:?usage: full-disk.sh CUCHILLA-REPORT SOURCE_DIR WORKDIR}
source=${2:?usage: full-disk.sh CUCHILLA-REPORT SOURCE_DIR WORKDIR}
work=${3:?usage: full-disk.sh CUCHILLA-REPORT SOURCE_DIR WORKDIR}

if [[ ${DISK_TEST_INSIDE:-} != 1 ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  for flags in "--mount" "--mount --map-root-user"; do
    # shellcheck disable=SC2086
    if unshare $flags sh -c "mount -t tmpfs -o size=4k tmpfs '$work'" 2>/dev/null; then
      # shellcheck disable=SC2086
      DISK_TEST_INSIDE=1 exec unshare $flags "$0" "$@"
    fi
  done
  echo "report_full_disk skipped: no mount namespace with a tmpfs can be made here"
  exit 77
fi

fail() {
  echo "report_full_disk FAILED: $*" >&2
  exit 1
}

export LANG=C LANGUAGE= LC_ALL=
test_file="$source/tests/report/fixtures/two-sets.toml"
disk="$work/disk"
mkdir -p "$disk"
# Room for the earlier files (a page each) and not much more.
mount -t tmpfs -o size=64k tmpfs "$disk" || fail "the small disk cannot be mounted"

for file in plot.pdf plot.svg plot.png mask.pdf mask.svg; do
  rm -f "$disk"/* "$disk"/.cuchilla-tmp-* 2>/dev/null
  printf 'the earlier %s\n' "$file" >"$disk/$file"
  dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null
  case $file in
    plot.*) "$program" "$test_file" --plot "$disk/$file" >/dev/null 2>"$work/stderr" ;;
    mask.*) "$program" mask --diameter 200 --focal-length 1200 --output "$disk/$file" 2>"$work/stderr" ;;
  esac
  status=$?
  err=$(cat "$work/stderr")
  [ "$status" -eq 1 ] || fail "$file on a full disk: status $status, expected 1 ($err)"
  [ "$err" = "cuchilla-report: cannot write $disk/$file: No space left on device" ] ||
    fail "$file on a full disk: the message is \"$err\""
  [ "$(cat "$disk/$file")" = "the earlier $file" ] || fail "$file on a full disk: the earlier file changed"
  left=$(find "$disk" -name '.cuchilla-tmp-*' -printf '%f ')
  [ -z "$left" ] || fail "$file on a full disk: left behind: $left"
done
echo "report_full_disk: passed"
