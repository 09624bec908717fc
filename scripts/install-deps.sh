#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian 12 package cuchilla needs to build, run and be tested, when it is
# missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang-format           # the formatting check
  libsdl2-dev            # the window, keyboard and audio
  libx11-dev             # the window's X errors (headers; Xlib itself is opened at run time)
  console-setup-linux    # the 8 x 16 console font embedded at build time
  libpng-dev             # the headless run's screenshots
  libisal-dev            # their fast compressor (ISA-L's igzip)
  libtomlplusplus-dev nlohmann-json3-dev libcli11-dev   # cuchilla-report's inputs and options
  libcairo2-dev gettext  # cuchilla-report's plots and masks; its translations (msgfmt)
  libjpeg62-turbo-dev libexif-dev   # the pictures of the shadows: JPEG and its orientation
  poppler-utils          # the mask test renders its pages (pdftoppm)
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev   # libFuzzer with AddressSanitizer and UBSan
  valgrind
  xvfb xfonts-base xauth xdotool imagemagick x11-utils python3   # the window smoke test
  libcairo2-dev          # the icon, drawn from the title picture at build time
  pandoc help2man locales   # the man pages (help2man compiles an es_ES locale for itself)
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin man-db   # the package's checks
  emscripten             # the web page (the wasm preset)
  brotli                 # its files precompressed for serving
  zopfli                 # its icons' PNGs compressed again (zopflipng)
  chromium               # the page test drives it headless
  nlohmann-json3-dev     # the test record
  python3-jsonschema     # the records checked against their schema
  util-linux             # unshare and mount for the full-disk and read-only checks
)
# Node and npm (the page test, Emscripten's tools) may come from elsewhere than Debian,
# and Debian's npm then conflicts with them: the packages only when the commands are
# missing.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The page test's npm packages, exactly as package-lock.json has them.
install_npm_packages() {
  echo "install-deps: npm ci in tests/web"
  npm ci --prefix "$(dirname "$0")/../tests/web" --no-audit --no-fund --loglevel=error
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  install_npm_packages
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_npm_packages
