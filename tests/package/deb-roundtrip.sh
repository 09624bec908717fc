#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package from end to end, on this machine: builds it (scripts/build-deb.sh),
# checks it with lintian (no error, no warning), desktop-file-validate and appstreamcli,
# installs it with dpkg -i, runs /usr/bin/cuchilla --version and a whole headless session
# from the example installed in /usr/share/doc/cuchilla, finds the man pages with man -w,
# runs /usr/bin/cuchilla-report on the installed examples in English and Spanish, checks
# that both its man pages have every option of its --help, removes the package with
# dpkg -r and checks that none of its files is left.
#
# Needs root (it installs into /usr). Exits with 77 (skipped) and says why when it is not
# root, or when cuchilla is already installed (removing it would undo someone's install).
#
#   deb-roundtrip.sh [BUILD_DIR]     (default build/package of the source tree; a relative
#                                     BUILD_DIR is relative to the current folder)
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m -- "${1:-$source/build/package}")
cd "$source"
# shellcheck source=tests/package/report-checks.sh
. tests/package/report-checks.sh

skip() { echo "SKIPPED: $*" >&2; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing the package needs root (dpkg -i into /usr)"
if dpkg-query -W -f='${Status}' cuchilla 2>/dev/null | grep -q "ok installed"; then
  skip "a cuchilla package is already installed; this test would remove it"
fi

# The build folder named relative to another folder than the source tree, then by its
# absolute path (the build is done by then: only the package is made again).
mkdir -p "$(dirname "$build")"
deb=$(cd "$(dirname "$build")" && "$source/scripts/build-deb.sh" "$(basename "$build")" | tail -n 1)
[ "$deb" = "$(./scripts/build-deb.sh "$build" | tail -n 1)" ] ||
  fail "scripts/build-deb.sh made $deb from a relative build folder, another package from $build"
[ "$(dirname "$deb")" = "$build" ] || fail "scripts/build-deb.sh made $deb, not in $build"
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "cuchilla_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
# From the libraries the two programs link: cuchilla's SDL and PNG, cuchilla-report's cairo.
for library in libc6 libsdl2 libpng16 libcairo2; do
  grep -qE "(^|, )${library}[ ,-]" <<<"$depends, " || fail "Depends lacks $library: $depends"
done
# The snapshots' fast compressor, opened at need, is suggested, not pulled in: zlib serves
# by default, and the description says what libisal2 is for.
grep -qE "(^|, )libisal2([ ,]|$)" <<<"$(dpkg-deb -f "$deb" Suggests)" ||
  fail "Suggests lacks libisal2: $(dpkg-deb -f "$deb" Suggests)"
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -f "$deb" Description | grep -q "libisal2" || fail "the description does not explain libisal2"

work=$(mktemp -d)
installed=no
cleanup() {
  rm -rf "$work"
  if [ "$installed" = yes ]; then dpkg -r cuchilla >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
echo "== lintian"
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1; then
  cat "$work/lintian.txt" >&2
  fail "lintian reports an error or a warning"
fi
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"

echo "== dpkg -i"
# Minimal images may exclude documentation and translations from every install; this
# package's own are asked for explicitly, since the test runs its examples, reads its man
# pages and speaks Spanish.
installed=yes
dpkg --path-include='/usr/share/man/*' --path-include='/usr/share/doc/cuchilla/*' \
  --path-include='/usr/share/locale/*/LC_MESSAGES/cuchilla-report.mo' -i "$deb"
files=$(dpkg-query -L cuchilla)

[ "$(/usr/bin/cuchilla --version | head -n 1)" = "cuchilla $version" ] || fail "--version"
out=$work/session
keys=/usr/share/doc/cuchilla/examples/worked-example.keys
[ -f "$keys" ] || fail "the example $keys is not installed"
status=0
/usr/bin/cuchilla --headless --keys "$keys" --out "$out" </dev/null || status=$?
[ "$status" -eq 0 ] || fail "the headless session of $keys ended with status $status"
# The worked example's third zone, as the results table shows it.
grep -q "100.000     85.000     30.000      1.806      1.706      2.600" "$out/table.txt" ||
  fail "the session's results table is not the worked example's"
[ -s "$out/graph.png" ] || fail "no graph.png"
man -w cuchilla | grep -qx "/usr/share/man/man1/cuchilla.1.gz" || fail "man -w cuchilla: $(man -w cuchilla)"
man -w -L es cuchilla | grep -qx "/usr/share/man/es/man1/cuchilla.1.gz" || fail "man -w -L es cuchilla"
for language in "" es; do
  page=$(man -w ${language:+-L "$language"} cuchilla-report)
  [ "$page" = "/usr/share/man/${language:+$language/}man1/cuchilla-report.1.gz" ] ||
    fail "man -w ${language:+-L $language }cuchilla-report: $page"
done
check_installed_report /usr/bin/cuchilla-report /usr/share/doc/cuchilla "$work"
check_report_man_pages /usr/bin/cuchilla-report /usr/share/man/man1/cuchilla-report.1.gz \
  /usr/share/man/es/man1/cuchilla-report.1.gz "$work"
for path in /usr/bin/cuchilla-report /usr/share/locale/es/LC_MESSAGES/cuchilla-report.mo \
  /usr/share/doc/cuchilla/report.md /usr/share/doc/cuchilla/examples/report.toml \
  /usr/share/doc/cuchilla/examples/published/sphere-6in-f12.toml; do
  grep -qx "$path" <<<"$files" || fail "the package does not carry $path"
done
grep -qE '^/usr/share/applications/[^/]+\.desktop$' <<<"$files" || fail "no menu entry installed"
grep -qE '^/usr/share/metainfo/[^/]+\.metainfo\.xml$' <<<"$files" || fail "no metainfo installed"
[ -f /usr/share/icons/hicolor/48x48/apps/cuchilla.png ] || fail "no 48-pixel icon installed"

echo "== dpkg -r"
dpkg -r cuchilla
installed=no
if dpkg-query -W -f='${Status}' cuchilla 2>/dev/null | grep -qv "not-installed"; then
  fail "dpkg still knows cuchilla: $(dpkg-query -W -f='${Status}' cuchilla)"
fi
left=()
while IFS= read -r path; do
  [ -z "$path" ] && continue
  [ -d "$path" ] && continue   # shared folders such as /usr/share/man stay
  [ -e "$path" ] && left+=("$path")
done <<<"$files"
[ -d /usr/share/doc/cuchilla ] && left+=(/usr/share/doc/cuchilla)
[ ${#left[@]} -eq 0 ] || fail "left after dpkg -r: ${left[*]}"
echo "deb round trip: $(basename "$deb") installed, ran, removed; $(wc -l <<<"$files") paths checked"
