#!/usr/bin/env bash
# Installs every Debian 12 package cuchilla needs to build, run and be tested, when it is
# missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev            # the window, keyboard and audio
  console-setup-linux    # the 8 x 16 console font embedded at build time
  libpng-dev             # the headless run's screenshots
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev   # libFuzzer with AddressSanitizer and UBSan
  valgrind
  xvfb xfonts-base xauth xdotool imagemagick x11-utils python3   # the window smoke test
  nlohmann-json3-dev     # the test record
  python3-jsonschema     # the records checked against their schema
  util-linux             # unshare and mount for the full-disk and read-only checks
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
