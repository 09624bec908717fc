#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A journal that cannot be written: on a full disk and in a read-only folder the program
# goes on to the same screens, says so once for the journal and once for the record, and
# ends with its usual status. Both folders are small tmpfs mounts in a mount namespace of
# this test's own (unshare), so nothing outside it sees them.
#
# Usage: disk.sh PROGRAM SOURCE_DIR WORKDIR
# Exit status 77 (skipped, with the reason) where no mount namespace can be made.
set -uo pipefail

program=${1:?usage: disk.sh PROGRAM SOURCE_DIR WORKDIR}
source=${2:?usage: disk.sh PROGRAM SOURCE_DIR WORKDIR}
work=${3:?usage: disk.sh PROGRAM SOURCE_DIR WORKDIR}

if [[ ${DISK_TEST_INSIDE:-} != 1 ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  # As root a mount namespace of its own; otherwise one with a user namespace, where allowed.
  for flags in "--mount" "--mount --map-root-user"; do
    # shellcheck disable=SC2086
    if unshare $flags true 2>/dev/null && unshare $flags sh -c "mount -t tmpfs -o size=4k tmpfs '$work'" 2>/dev/null; then
      # shellcheck disable=SC2086
      DISK_TEST_INSIDE=1 exec unshare $flags "$0" "$@"
    fi
  done
  echo "journal_disk skipped: no mount namespace with a tmpfs can be made here (unshare --mount refused)"
  exit 77
fi

fail() {
  echo "journal_disk FAILED: $*" >&2
  exit 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME" "$work/reference"
keys="$source/examples/worked-example.keys"
"$program" --headless --keys "$keys" --out "$work/reference" 2>/dev/null ||
  fail "the worked example without a journal failed"

# Runs the worked example with its journal in FOLDER and checks the run and its messages.
check() {
  local what=$1 folder=$2
  local out="$work/out-$what"
  "$program" --headless --keys "$keys" --out "$out" --journal "$folder/test.keys" 2>"$work/$what.stderr"
  local status=$?
  ((status == 0)) || fail "$what: exit status $status"
  for snap in menu.txt menu.png table.png graph.png tones.txt; do
    cmp -s "$out/$snap" "$work/reference/$snap" || fail "$what: $snap differs from the run without a journal"
  done
  local journalLines recordLines allLines
  journalLines=$(grep -c "no se puede escribir el diario $folder/test.keys" "$work/$what.stderr")
  recordLines=$(grep -c "no se puede escribir el registro $folder/test.keys.json" "$work/$what.stderr")
  allLines=$(wc -l <"$work/$what.stderr")
  ((journalLines == 1 && recordLines == 1 && allLines == 2)) ||
    fail "$what: expected one message for the journal and one for the record, got: $(cat "$work/$what.stderr")"
  echo "journal_disk: $what: the run went on; $(head -n1 "$work/$what.stderr")"
}

# --- a full disk: a one-page tmpfs filled to the last byte
mkdir -p "$work/full"
mount -t tmpfs -o size=4k tmpfs "$work/full" || fail "cannot mount the small tmpfs"
dd if=/dev/zero of="$work/full/filler" bs=1k count=64 2>/dev/null
# An inode is still free: the journal (a new file, as --journal asks) opens, its writes fail.
check full "$work/full"
grep -q "No space left on device" "$work/full.stderr" || fail "full: the reason is not the full disk"

# --- a read-only folder
mkdir -p "$work/readonly"
mount -t tmpfs -o ro,size=4k tmpfs "$work/readonly" || fail "cannot mount the read-only tmpfs"
check readonly "$work/readonly"
grep -q "Read-only file system" "$work/readonly.stderr" || fail "readonly: the reason is not the read-only folder"

echo "journal_disk: passed"
