#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a staging folder: every file by the usual layout under the
# prefix and nothing outside it (DESTDIR honoured), every link of the installed documents
# leading to an installed file, the menu entry and the AppStream
# description valid, the icons at their sizes (transparent outside the mirror, opaque
# inside), the man pages readable in both languages.
#
# cuchilla-report likewise: it reduces the installed examples, speaks Spanish from the
# catalog under the prefix, and both its man pages have every option of its --help.
#
#   install-tree.sh BUILD_DIR WORK_DIR
set -euo pipefail
# shellcheck source=tests/package/report-checks.sh
. "$(dirname "$0")/report-checks.sh"
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
prefix=/opt/cuchilla-test
dest=$work/dest

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# Nothing outside DESTDIR/prefix.
outside=$(cd "$dest" && { find . -mindepth 1 \( -type f -o -type l \) | grep -v "^\.$prefix/" || true; })
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
# Every line of the install log names a file under DESTDIR/prefix.
if grep -E '^-- (Installing|Up-to-date): ' "$work/install.log" | grep -v -- "$dest$prefix/"; then
  fail "cmake --install wrote outside DESTDIR/prefix"
fi

root=$dest$prefix
app=$(cd "$root/share/applications" && ls ./*.desktop)
app=${app#./}
id=${app%.desktop}
expected=(
  bin/cuchilla
  bin/cuchilla-report
  share/locale/es/LC_MESSAGES/cuchilla-report.mo
  share/man/man1/cuchilla-report.1.gz
  share/man/es/man1/cuchilla-report.1.gz
  share/doc/cuchilla/examples/report.toml
  share/doc/cuchilla/examples/published/sphere-6in-f12.toml
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  share/icons/hicolor/scalable/apps/cuchilla.svg
  share/man/man1/cuchilla.1.gz
  share/man/es/man1/cuchilla.1.gz
  share/doc/cuchilla/README.md
  share/doc/cuchilla/key-scripts.md
  share/doc/cuchilla/test-record.schema.json
  share/doc/cuchilla/copyright
  share/doc/cuchilla/changelog.gz
  share/doc/cuchilla/examples/worked-example.keys
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/cuchilla.png")
done
# Every document of docs/ is installed beside the README: the guide that --help names
# among them, once it is written.
for doc in "$(dirname "$0")"/../../docs/*.md; do
  expected+=("share/doc/cuchilla/$(basename "$doc")")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "missing $file"
done
# Every picture an installed document of docs/ shows is installed beside it, so that the
# guide --help names reads whole from /usr/share/doc.
for doc in "$(dirname "$0")"/../../docs/*.md; do
  while read -r picture; do
    [ -f "$root/share/doc/cuchilla/$picture" ] ||
      fail "$(basename "$doc") shows $picture, which is not installed"
  done < <(grep -o '](\([^)]*\.png\))' "$doc" | sed 's/^](//; s/)$//')
done
# Every relative link and picture of every installed document (the README included, as it
# is installed) leads to an installed file.
while IFS= read -r doc; do
  while read -r target; do
    target=${target%%#*}
    [ -z "$target" ] && continue
    [ -e "$(dirname "$doc")/$target" ] ||
      fail "${doc#"$root/"} links to $target, which is not installed beside it"
  done < <(grep -oE '\]\([^) ]+' "$doc" | sed 's/^](//' | grep -vE '^[a-z]+:' || true)
done < <(find "$root/share/doc/cuchilla" -name '*.md')
grep -q '](guide.md)' "$root/share/doc/cuchilla/README.md" || fail "the README does not link the guide"
[ -x "$root/bin/cuchilla" ] || fail "bin/cuchilla is not executable"

# The menu entry and the AppStream description pass Debian's validators.
# Not even a hint (such as two main categories, which would show the program twice).
hints=$(desktop-file-validate "$root/share/applications/$id.desktop") || fail "desktop-file-validate"
[ -z "$hints" ] || fail "desktop-file-validate: $hints"
for key in "Name" "Name\[es\]" "Comment" "Comment\[es\]"; do
  grep -q "^$key=" "$root/share/applications/$id.desktop" || fail "desktop entry lacks $key"
done
grep -qx "Terminal=false" "$root/share/applications/$id.desktop" || fail "Terminal=false"
grep -qx "Categories=Science;Astronomy;" "$root/share/applications/$id.desktop" ||
  fail "desktop entry categories"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "<screenshot" "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo has no screenshot"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo does not launch $id.desktop"

# Icons: each PNG its size, with an alpha channel, clear in the corners and opaque in the
# middle; the SVG is the title picture and renders to the same picture as the largest PNG.
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/cuchilla.png
  read -r w h corner middle < <(convert "$png" -format "%w %h %[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]\n" info:)
  [ "$w x $h" = "$size x $size" ] || fail "icon $size is $w x $h"
  [ "$corner" = 0 ] || fail "icon $size: corner alpha $corner"
  [ "$middle" = 1 ] || fail "icon $size: middle alpha $middle"
done
# The SVG is the title picture as the readings screen shows it, pixel for pixel: on black
# it is that screen's golden image from (170, 50), 301 pixels square.
svg=$root/share/icons/hicolor/scalable/apps/cuchilla.svg
rsvg-convert -w 301 -h 301 -b black "$svg" -o "$work/svg-301.png" || fail "the SVG icon does not render"
convert "$(dirname "$0")/../golden/readings.png" -crop 301x301+170+50 +repage "$work/title.png"
pixels=$(compare -metric AE "$work/svg-301.png" "$work/title.png" null: 2>&1 || true)
[ "$pixels" = 0 ] || fail "the SVG icon differs from the title picture in $pixels pixels"
rsvg-convert -w 256 -h 256 "$root/share/icons/hicolor/scalable/apps/cuchilla.svg" -o "$work/svg.png" ||
  fail "the SVG icon does not render"
difference=$(compare -metric RMSE "$work/svg.png" "$root/share/icons/hicolor/256x256/apps/cuchilla.png" \
  null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true)
python3 -c "import sys; sys.exit(0 if float('$difference') < 0.08 else 1)" ||
  fail "the SVG icon differs from the 256-pixel PNG (RMSE $difference)"

# The man pages: every option, the sections asked for, in English and Spanish.
MANWIDTH=100 man -l "$root/share/man/man1/cuchilla.1.gz" >"$work/man-en.txt" 2>/dev/null
MANWIDTH=100 man -l "$root/share/man/es/man1/cuchilla.1.gz" >"$work/man-es.txt" 2>/dev/null
for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" "KEY SCRIPTS" FILES ENVIRONMENT; do
  grep -q "^$section" "$work/man-en.txt" || fail "English man page lacks $section"
done
for section in NOMBRE SINOPSIS OPCIONES "ESTADO DE SALIDA" "GUIONES DE TECLAS" FICHEROS ENTORNO; do
  grep -q "^$section" "$work/man-es.txt" || fail "Spanish man page lacks $section"
done
options=$("$root/bin/cuchilla" --help | grep -oE -- '^ +(-h, )?--[a-z]+' | sed 's/.*--/--/')
[ -n "$options" ] || fail "no option found in --help"
for option in $options; do
  grep -q -- "$option" "$work/man-en.txt" || fail "English man page lacks $option"
  grep -q -- "$option" "$work/man-es.txt" || fail "Spanish man page lacks $option"
done
# The Spanish synopsis has each usage form of --help, whole, one a line, and every option
# they name; the description starts after them, with none of their lines.
usage=$("$root/bin/cuchilla" --help | awk 'NR == 1 || (/^ / && !/^ +--/ && go) { go = 1; print; next } { exit }')
forms=$(grep -c -e '^Modo de empleo: ' -e '^ *o: ' <<<"$usage")
sed -n '/^SINOPSIS/,/^DESCRIPCIÓN/{/^[A-Z]/d;p}' "$work/man-es.txt" >"$work/synopsis-es.txt"
[ "$(grep -c '^ *cuchilla ' "$work/synopsis-es.txt")" = "$forms" ] ||
  fail "the Spanish synopsis does not have the $forms usage forms of --help: $(cat "$work/synopsis-es.txt")"
for option in $(grep -oE -- '--[a-z]+' <<<"$usage" | sort -u); do
  grep -q -- "$option\b" "$work/synopsis-es.txt" || fail "the Spanish synopsis lacks $option"
done
sed -n '/^DESCRIPCIÓN/,/^OPCIONES/p' "$work/man-es.txt" >"$work/description-es.txt"
! grep -qE -- '(^ *o: |\[--)' "$work/description-es.txt" ||
  fail "the Spanish description holds usage lines: $(head -5 "$work/description-es.txt")"

# cuchilla-report, run from the staging folder: it finds its catalog beside itself.
check_installed_report "$root/bin/cuchilla-report" "$root/share/doc/cuchilla" "$work"
check_report_man_pages "$root/bin/cuchilla-report" "$root/share/man/man1/cuchilla-report.1.gz" \
  "$root/share/man/es/man1/cuchilla-report.1.gz" "$work"
for language in "" es; do
  page=$(MANPATH=$root/share/man man -w ${language:+-L "$language"} cuchilla-report)
  [ "$page" = "$root/share/man/${language:+$language/}man1/cuchilla-report.1.gz" ] ||
    fail "man -w ${language:+-L $language }cuchilla-report: $page"
done
echo "install tree: ${#expected[@]} files checked under $prefix"
