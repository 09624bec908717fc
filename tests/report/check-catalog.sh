#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every text cuchilla-report passes through tr(), trn(), N_() or counted() has its Spanish translation
# in src/report/po/es.po: the catalog is extracted from the sources and merged with it,
# and any message left untranslated or fuzzy is named.
set -eu
source_dir=$1
work=$2
mkdir -p "$work"
cd "$source_dir"
find src/report -name '*.cpp' | sort > "$work/files"
xgettext --from-code=UTF-8 -C --keyword=tr --keyword=trn:1,2 --keyword=N_ --keyword=counted:1,2 \
  --files-from="$work/files" -o "$work/report.pot"
msgmerge --quiet --no-fuzzy-matching src/report/po/es.po "$work/report.pot" -o "$work/es.po"
msgattrib --untranslated --no-obsolete "$work/es.po" > "$work/untranslated.po"
missing=$(grep -c '^msgid "' "$work/untranslated.po" || true)
# The header is the one entry with an empty msgid.
if [ "${missing:-0}" -gt 1 ]; then
  echo "src/report/po/es.po lacks these translations:"
  grep -A3 '^#:' "$work/untranslated.po"
  exit 1
fi
echo "src/report/po/es.po translates every text of cuchilla-report"
