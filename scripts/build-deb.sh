#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: build/package/cuchilla_<version>_amd64.deb, installed under
# /usr, compiled with Debian's hardening flags (dpkg-buildflags), its Depends computed by
# dpkg-shlibdeps. Prints the package's path on the last line.
#
#   scripts/build-deb.sh [BUILD_DIR]      (default build/package of the source tree)
#
# BUILD_DIR is absolute or relative to the current folder, as any path given to a command.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${1:-$source/build/package}")
cd "$source"

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS but not CPPFLAGS (_FORTIFY_SOURCE).
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCUCHILLA_BUILD_TESTS=OFF -DCUCHILLA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-4}"
rm -f "$build"/cuchilla_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/cuchilla_*_amd64.deb
