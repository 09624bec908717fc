#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scripted headless runs under the faults of the machine around the program: a key script
# without bound, memory running out, a run stopped by a signal while it saves, two runs
# on one output folder, a full disk, a file size limit. Each case is a ctest test of its
# own; one that the machine cannot stage (a tmpfs that cannot be mounted, a memory limit under the
# sanitizers) is skipped with status 77 and the reason.
#
# Usage: faults.sh CUCHILLA WORKDIR CASE [SANITIZED]
#   CASE: size-limit | out-of-memory | signals | lock | full-disk | file-size |
#         missing-libpng
#   SANITIZED: 1 when CUCHILLA is built with AddressSanitizer (no address-space limit then)
set -euo pipefail
set -m  # background runs in their own process group, with SIGINT not ignored

self=$(realpath "$0")
bin=$(realpath "$1")
mkdir -p "$2"
top=$(realpath "$2")
case=$3
sanitized=${4:-0}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
example=$source_dir/examples/worked-example.keys
limit=$((16 * 1024 * 1024))

fail() {
  echo "FAIL ($case): $*" >&2
  exit 1
}
skip() {
  echo "SKIPPED ($case): $*"
  exit 77
}

work=$top/$case
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# run KEYS DIR [extra shell redirections...]: the run's status in $status, its standard
# error in $err.
run() {
  local keys=$1 dir=$2
  status=0
  "$bin" --headless --keys "$keys" --out "$dir" >/dev/null 2>"$work/stderr" || status=$?
  err=$(cat "$work/stderr")
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: status $status, expected $1 (stderr: $err)"
}

expect_message() {
  case "$err" in
    *"$1"*) ;;
    *) fail "$2: standard error lacks \"$1\": $err" ;;
  esac
}

# No temporary file and no lock file left in DIR.
expect_clean() {
  local left
  left=$(find "$1" -maxdepth 1 -name '.cuchilla*' -printf '%f ')
  [ -z "$left" ] || fail "$2: left behind in $1: $left"
}

# Every NAME.png in DIR is a whole PNG (every chunk's CRC right, the pixels all there) and
# every NAME.txt a whole text screen (25 or 30 lines of 80 characters).
expect_whole_files() {
  python3 - "$1" "$2" <<'EOF'
import pathlib, struct, sys, zlib
folder, what = pathlib.Path(sys.argv[1]), sys.argv[2]
def fail(message):
    sys.exit(f"FAIL: {what}: {message}")
for png in folder.glob("*.png"):
    data = png.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{png.name} is not a PNG ({len(data)} bytes)")
    pos, idat, width, height, chunks = 8, b"", 0, 0, []
    while pos < len(data):
        if pos + 12 > len(data):
            fail(f"{png.name} is cut inside a chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            fail(f"{png.name}: chunk {kind!r} broken")
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        if kind == b"IDAT":
            idat += body
        chunks.append(kind)
        pos += 12 + length
    if chunks[-1:] != [b"IEND"]:
        fail(f"{png.name} has no IEND")
    if len(zlib.decompress(idat)) != height * (1 + 3 * width):
        fail(f"{png.name}: pixels missing")
for txt in folder.glob("*.txt"):
    if txt.name == "tones.txt":
        continue
    lines = txt.read_text(encoding="utf-8").split("\n")
    if lines[-1] != "" or len(lines) - 1 not in (25, 30) or any(len(l) != 80 for l in lines[:-1]):
        fail(f"{txt.name} is not a whole screen")
EOF
}

# A snapshot loop: the diameter prompt, then COUNT times a snap, a digit and its erasure.
snap_loop() {
  python3 -c "import sys; sys.stdout.write('\n' + '{snap s}1{Backspace}' * $1)"
}

# The same with a new name for every snap: s0, s1, ...
new_snap_loop() {
  python3 -c "import sys; sys.stdout.write('\n' + ''.join('{snap s%d}1{Backspace}' % i for i in range($1)))"
}

# Every snapshot in DIR is a pair: no NAME.txt without its NAME.png, nor the other way.
expect_pairs() {
  local file
  for file in "$1"/s*.txt "$1"/s*.png; do
    [ -e "$file" ] || continue
    [ -e "${file%.*}.txt" ] && [ -e "${file%.*}.png" ] || fail "$2: ${file##*/} without its pair"
  done
}

# The lowest address-space limit (KiB) under which a short run works.
base_memory_limit() {
  printf '\n' >"$work/short.keys"
  local kb
  for kb in $(seq 8192 2048 409600); do
    if (ulimit -v "$kb" && "$bin" --headless --keys "$work/short.keys" --out "$work/probe" \
        >/dev/null 2>&1) || [ $? -eq 3 ]; then
      echo "$kb"
      return
    fi
  done
  fail "no address-space limit up to 400 MiB lets a short run work"
}

# A script of exactly the size limit: the worked example (which ends through menu choice
# 5) and keys never read after it.
script_at_limit() {
  python3 - "$example" "$limit" <<'EOF'
import sys
text = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(text + b"x" * (int(sys.argv[2]) - len(text)))
EOF
}

case "$case" in
size-limit)
  # One byte over the limit, a device without end, and standard input without end: each
  # refused with status 2, the limit named, nothing written.
  head -c $((limit + 1)) /dev/zero | tr '\0' x >over.keys
  for keys in over.keys /dev/zero; do
    run "$keys" out
    expect_status 2 "$keys"
    expect_message "pasa del límite de 16 MB (16777216 bytes)" "$keys"
    [ ! -e out ] || fail "$keys: the output folder was made"
  done
  status=0
  timeout 60 "$bin" --headless --keys - --out out </dev/zero >/dev/null 2>stderr || status=$?
  err=$(cat stderr)
  expect_status 2 "standard input from /dev/zero"
  expect_message "pasa del límite" "standard input from /dev/zero"
  [ ! -e out ] || fail "standard input from /dev/zero: the output folder was made"

  # A script of exactly the limit runs, in a small fraction of the memory one record per
  # key would take (about 96 bytes a key: 1.5 GiB here).
  script_at_limit >limit.keys
  [ "$(stat -c %s limit.keys)" -eq "$limit" ] || fail "the generated script is not at the limit"
  if [ "$sanitized" = 1 ]; then
    run limit.keys out
  else
    room=$(($(base_memory_limit) + 64 * 1024))
    status=0
    (ulimit -v "$room" && exec "$bin" --headless --keys limit.keys --out out) \
      >/dev/null 2>stderr || status=$?
    err=$(cat stderr)
  fi
  expect_status 0 "a script at the limit"
  cmp -s out/menu-again.txt out/menu.txt || fail "a script at the limit: the menu snaps differ"
  expect_whole_files out "a script at the limit"
  ;;

out-of-memory)
  [ "$sanitized" = 1 ] && skip "AddressSanitizer reserves more address space than any limit allows"
  # Under every address-space limit from too small to enough, a run ends with a status of
  # its own, never through a signal (an abort is 134).
  script_at_limit >limit.keys
  base=$(base_memory_limit)
  ends=""
  for kb in $(seq $((base - 4096)) 1024 $((base + 65536))); do
    status=0
    (ulimit -v "$kb" && exec "$bin" --headless --keys limit.keys --out "out-$kb") \
      >/dev/null 2>stderr || status=$?
    err=$(cat stderr)
    case $status in
      0) ;;
      5) expect_message "cuchilla: memoria agotada" "limit $kb KiB" ;;
      127) [ "$kb" -lt "$base" ] || fail "limit $kb KiB: the program could not even load" ;;
      *) fail "limit $kb KiB: status $status ($err)" ;;
    esac
    [ ! -d "out-$kb" ] || expect_clean "out-$kb" "limit $kb KiB"
    [ ! -d "out-$kb" ] || expect_whole_files "out-$kb" "limit $kb KiB"
    ends="$ends $status"
  done
  case "$ends" in *" 5"*) ;; *) fail "no limit ran the memory out:$ends" ;; esac
  case "$ends" in *" 0"*) ;; *) fail "no limit let the run end:$ends" ;; esac
  ;;

signals)
  # Stopped at a random moment of a run that saves snapshots without pause: status 143 for
  # SIGTERM and 130 for SIGINT, no temporary file, and s.png and s.txt whole.
  snap_loop 5000 >loop.keys
  for i in $(seq 1 16); do
    if [ $((i % 2)) -eq 0 ]; then signal=INT expected=130; else signal=TERM expected=143; fi
    rm -rf out
    "$bin" --headless --keys loop.keys --out out >/dev/null 2>stderr &
    pid=$!
    # Once the first snapshot is there, at a random moment within the next half second.
    for _ in $(seq 1 1200); do [ -e out/s.png ] && break; sleep 0.05; done
    sleep "$(printf '0.%03d' $((RANDOM % 500)))"
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    err=$(cat stderr)
    expect_status "$expected" "SIG$signal, run $i"
    [ -e out/s.png ] && [ -e out/s.txt ] || fail "SIG$signal, run $i: the snapshot is gone"
    expect_clean out "SIG$signal, run $i"
    expect_whole_files out "SIG$signal, run $i"
  done

  # Snapshots of new names, stopped at random: each one saved is a whole pair.
  new_snap_loop 3000 >new.keys
  for i in $(seq 1 16); do
    rm -rf out
    "$bin" --headless --keys new.keys --out out >/dev/null 2>stderr &
    pid=$!
    for _ in $(seq 1 1200); do [ -e out/s0.png ] && break; sleep 0.05; done
    sleep "$(printf '0.%03d' $((RANDOM % 500)))"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    err=$(cat stderr)
    expect_status 143 "new names, run $i"
    expect_pairs out "new names, run $i"
    expect_clean out "new names, run $i"
  done

  # Killed outright (SIGKILL, which nothing can hold back) in the middle of its writes: the
  # next run on the folder clears the temporary files and the lock the killed ones left.
  for i in $(seq 1 8); do
    "$bin" --headless --keys new.keys --out out >/dev/null 2>stderr &
    pid=$!
    for _ in $(seq 1 1200); do [ -e out/s0.png ] && break; sleep 0.05; done
    sleep "$(printf '0.%03d' $((RANDOM % 300)))"
    kill -KILL "$pid"
    wait "$pid" || true
  done
  : >out/".cuchilla-tmp-$pid-999999"  # as if cut at the kill, whatever the kills left
  run "$example" out
  expect_status 0 "a run after runs killed outright"
  expect_clean out "a run after runs killed outright"
  ;;

lock)
  snap_loop 5000 >loop.keys
  wait_for() {
    for _ in $(seq 1 1200); do [ -e "$1" ] && return; sleep 0.05; done
    fail "$1 never appeared"
  }
  # A second run on a folder in use ends at once with status 2 and leaves the first one's
  # files alone.
  "$bin" --headless --keys loop.keys --out out >/dev/null 2>first.stderr &
  first=$!
  wait_for out/s.png
  tones=$(stat -c %i out/tones.txt)
  status=0
  timeout 20 "$bin" --headless --keys "$example" --out out >/dev/null 2>stderr || status=$?
  err=$(cat stderr)
  expect_status 2 "a second run on the folder"
  expect_message "la carpeta de salida out está en uso por otra ejecución" "a second run"
  [ "$(stat -c %i out/tones.txt)" = "$tones" ] || fail "the second run replaced the tone log"
  [ ! -e out/menu.txt ] || fail "the second run wrote a snapshot"
  kill -TERM "$first"
  status=0
  wait "$first" || status=$?
  expect_status 143 "the first run"
  expect_clean out "the first run, stopped"

  # Once the first has ended, the folder is free again; a lock file left by a run killed
  # outright holds nothing.
  run "$example" out
  expect_status 0 "a run after the first"
  : >out/.cuchilla.lock
  run "$example" out
  expect_status 0 "a run over a stale lock file"
  expect_clean out "a run over a stale lock file"

  # Two runs started together on a new folder: exactly one of them has it.
  for i in 1 2 3 4 5; do
    rm -rf both
    "$bin" --headless --keys loop.keys --out both >/dev/null 2>a.stderr &
    a=$!
    "$bin" --headless --keys loop.keys --out both >/dev/null 2>b.stderr &
    b=$!
    # The one refused ends by itself; then the other is stopped.
    ended=0 sa=0 sb=0
    wait -n -p ended "$a" "$b" || true
    # Only the one still running is signalled: the number of the one reaped may be reused.
    if [ "$ended" = "$a" ]; then other=$b; elif [ "$ended" = "$b" ]; then other=$a; else
      fail "two runs at once, try $i: none ended"
    fi
    kill -TERM "$other"
    wait "$a" || sa=$?
    wait "$b" || sb=$?
    { [ "$sa" -eq 2 ] && [ "$sb" -eq 143 ]; } || { [ "$sa" -eq 143 ] && [ "$sb" -eq 2 ]; } ||
      fail "two runs at once, try $i: statuses $sa and $sb, expected 2 and 143"
    expect_clean both "two runs at once, try $i"
    expect_whole_files both "two runs at once, try $i"
  done
  ;;

full-disk)
  # The disk is a small tmpfs mounted in a mount namespace of this test's own.
  if [ "${CUCHILLA_IN_NAMESPACE:-}" != 1 ]; then
    for prefix in "unshare --mount" "unshare --user --map-root-user --mount"; do
      if $prefix sh -c "mount -t tmpfs -o size=64k tmpfs '$work'" 2>/dev/null; then
        export CUCHILLA_IN_NAMESPACE=1
        exec $prefix "$self" "$bin" "$top" "$case" "$sanitized"
      fi
    done
    skip "no tmpfs can be mounted here (neither unshare --mount nor a user namespace works)"
  fi
  disk=$work/disk
  mkdir -p "$disk"
  # Room for two snapshots of the first screen (s and last: four files of whole pages).
  mount -t tmpfs -o size=48k tmpfs "$disk"
  fill_disk() { dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || true; }

  # Snapshots of new names until the disk is full: status 4 naming the file and the
  # reason; every file written before is whole, no temporary file is left.
  python3 -c "import sys; sys.stdout.write('\n' + ''.join('{snap s%d}1{Backspace}' % i for i in range(100)))" >fill.keys
  run fill.keys "$disk/out"
  expect_status 4 "snapshots on a filling disk"
  expect_message "no se puede escribir $disk/out/s" "snapshots on a filling disk"
  expect_message ": No space left on device" "snapshots on a filling disk"
  [ -e "$disk/out/s0.png" ] || fail "snapshots on a filling disk: none was written"
  expect_clean "$disk/out" "snapshots on a filling disk"
  expect_whole_files "$disk/out" "snapshots on a filling disk"
  rm -rf "$disk/out"

  # A snapshot of a name that exists, on a full disk: the earlier file stays as it was.
  printf '{snap s}' >first.keys
  run first.keys "$disk/out"
  expect_status 3 "the first snapshot"
  cp "$disk/out/s.png" "$disk/out/s.txt" .
  fill_disk
  printf '\n{snap s}1' >again.keys
  run again.keys "$disk/out"
  expect_status 4 "the snapshot again on a full disk"
  cmp -s s.png "$disk/out/s.png" && cmp -s s.txt "$disk/out/s.txt" ||
    fail "the snapshot again on a full disk: the earlier files changed"
  expect_clean "$disk/out" "the snapshot again on a full disk"

  # A tone on a full disk: status 4 naming the tone log.
  rm -rf "$disk/out"
  fill_disk
  head -n 12 "$example" >tone.keys
  printf 'x' >>tone.keys  # a wrong key at the menu sounds a tone
  run tone.keys "$disk/out"
  expect_status 4 "a tone on a full disk"
  expect_message "no se puede escribir $disk/out/tones.txt: No space left on device" "a tone"
  expect_clean "$disk/out" "a tone on a full disk"
  ;;

file-size)
  # Files past the size limit of the shell (ulimit -f, in blocks of 1024 bytes): a failed
  # write is reported as for a full disk, with status 4, no temporary file and no lock
  # left, and the files written before whole. The menu's snapshot fits (about 14 KB), a
  # tone log of 3000 tones (18 KB) does not; nor the title screen's picture (about 17 KB).
  head -n 12 "$example" >tones.keys
  printf '{snap m}' >>tones.keys
  python3 -c "import sys; sys.stdout.write('x' * 3000)" >>tones.keys
  printf '{snap a}\n' >title.keys
  for keys in title.keys tones.keys; do
    rm -rf out
    status=0
    (ulimit -f 16 && exec "$bin" --headless --keys "$keys" --out out) >/dev/null 2>stderr ||
      status=$?
    err=$(cat stderr)
    expect_status 4 "$keys past ulimit -f"
    expect_message ": File too large" "$keys past ulimit -f"
    expect_clean out "$keys past ulimit -f"
    expect_whole_files out "$keys past ulimit -f"
    if [ "$keys" = title.keys ]; then
      expect_message "no se puede escribir out/a.png: File too large" "$keys"
      [ ! -e out/a.txt ] || fail "$keys: the snapshot's text without its picture"
    else
      expect_message "no se puede escribir out/tones.txt: File too large" "$keys"
      [ -e out/m.png ] && [ -e out/m.txt ] || fail "$keys: the menu's snapshot is gone"
    fi
  done
  ;;

missing-libpng)
  # libpng is opened when the first screen is saved: a run that saves none runs without
  # it, and a snapshot without it ends the run with status 4 naming the file and why.
  mkdir -p broken
  : >broken/libpng16.so.16  # found first, and no library at all
  status=0
  LD_LIBRARY_PATH=$work/broken "$bin" --headless --keys "$source_dir/tests/e2e/every-choice.keys" \
    --out out-none >/dev/null 2>stderr || status=$?
  err=$(cat stderr)
  expect_status 0 "every choice, no snapshot, without libpng"
  printf '{snap s}' >snap.keys
  status=0
  LD_LIBRARY_PATH=$work/broken "$bin" --headless --keys snap.keys --out out-snap \
    >/dev/null 2>stderr || status=$?
  err=$(cat stderr)
  expect_status 4 "a snapshot without libpng"
  expect_message "cuchilla: no se puede escribir out-snap/s.png: no se puede cargar " "a snapshot"
  expect_message "libpng16.so.16" "a snapshot without libpng"
  # A snapshot is a pair: without its picture, its text is not written either.
  [ ! -e out-snap/s.txt ] || fail "a snapshot without libpng: its text without its picture"
  [ ! -e out-snap/s.png ] || fail "a snapshot without libpng: a picture was written"
  expect_clean out-snap "a snapshot without libpng"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "faults $case: passed"
