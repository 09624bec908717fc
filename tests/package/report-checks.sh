# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The checks of an installed cuchilla-report, for install-tree.sh and deb-roundtrip.sh
# (sourced; they define fail()).

# check_installed_report BIN DOC WORK
#   BIN the installed program, DOC the installed share/doc/cuchilla: the program reduces the
#   installed examples, and speaks Spanish from the catalog installed beside it.
check_installed_report() {
  local bin=$1 doc=$2 work=$3 status
  local english=(env LANGUAGE= LC_ALL= LC_MESSAGES= LANG=C)
  local spanish=(env LANGUAGE= LC_ALL= LC_MESSAGES= LANG=es_ES.UTF-8)
  [ -x "$bin" ] || fail "$bin is not executable"
  [ -f "$doc/report.md" ] || fail "$doc/report.md is not installed"

  status=0
  "${english[@]}" "$bin" "$doc/examples/report.toml" >"$work/report.txt" 2>"$work/report.err" ||
    status=$?
  [ "$status" -eq 0 ] || fail "cuchilla-report $doc/examples/report.toml: status $status: $(cat "$work/report.err")"
  # The three evenings averaged: 1/13.3 of a surface wave about the best parabola.
  grep -qE '^P-V about the best parabola +42\.2 +0\.0753 +1/13\.3 +84\.4 +0\.1506 +1/6\.6$' \
    "$work/report.txt" || fail "the report of examples/report.toml: $(head -n 12 "$work/report.txt")"
  # The published case: a sphere read against a paraboloid, 1/12.6 wave of 548.64 nm.
  "${english[@]}" "$bin" "$doc/examples/published/sphere-6in-f12.toml" --format json \
    >"$work/published.json" || fail "cuchilla-report examples/published/sphere-6in-f12.toml"
  python3 - "$work/published.json" <<'EOF' || fail "the published case is not 1/12.6 about the best parabola"
import json, sys
report = json.load(open(sys.argv[1]))
sys.exit(0 if abs(1 / report["best_parabola"]["wavefront_pv_waves"] - 12.6) < 0.05 else 1)
EOF

  # The history of the three evenings, in date order.
  "${english[@]}" "$bin" history "$doc"/examples/history/evening-{3,1,2}.toml \
    >"$work/history.txt" 2>"$work/history.err" ||
    fail "cuchilla-report history: $(cat "$work/history.err")"
  [ "$(grep -oE '^2026-12-[0-9]+' "$work/history.txt" | tr '\n' ' ')" = "2026-12-06 2026-12-13 2026-12-20 " ] ||
    fail "the history of examples/history: $(cat "$work/history.txt")"

  # The drawings, from the module installed under LIBDIR/cuchilla.
  "${english[@]}" "$bin" "$doc/examples/report.toml" --plot "$work/plot.png" >/dev/null \
    2>"$work/plot.err" || fail "cuchilla-report --plot: $(cat "$work/plot.err")"
  [ "$(head -c 4 "$work/plot.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
    fail "cuchilla-report --plot wrote no PNG"
  "${english[@]}" "$bin" mask --diameter 400 --focal-length 2000 --output "$work/mask.pdf" \
    2>"$work/mask.err" || fail "cuchilla-report mask: $(cat "$work/mask.err")"
  [ "$(grep -ac '/Type /Page %' "$work/mask.pdf")" -eq 4 ] ||
    fail "the 400 mm mask is not 4 pages of A4"

  # Spanish, from the catalog under the installed prefix (the program looks in
  # ../share/locale beside its bin/).
  [ -f "$(dirname "$bin")/../share/locale/es/LC_MESSAGES/cuchilla-report.mo" ] ||
    fail "no Spanish catalog beside $bin"
  "${spanish[@]}" "$bin" "$doc/examples/report.toml" >"$work/report-es.txt" ||
    fail "cuchilla-report in Spanish"
  grep -qE '^Lecturas: la media de 3 series$' "$work/report-es.txt" ||
    fail "the report is not in Spanish: $(head -n 6 "$work/report-es.txt")"
  "${spanish[@]}" "$bin" --help >"$work/help-es.txt" || fail "cuchilla-report --help in Spanish"
  for heading in "Modo de empleo: cuchilla-report" "Opciones:" "Estado de salida:" \
    "Informar de errores a:"; do
    grep -q "^$heading" "$work/help-es.txt" || fail "the Spanish --help lacks \"$heading\""
  done
}

# check_report_man_pages BIN MAN_EN MAN_ES WORK
#   Every option of `BIN --help` and of each subcommand's --help has its entry in the English and the
#   Spanish page (the man pages at MAN_EN and MAN_ES), and the sections asked for are there.
check_report_man_pages() {
  local bin=$1 en=$2 es=$3 work=$4 options option section
  MANWIDTH=200 man -l "$en" >"$work/report-man-en.txt" 2>/dev/null
  MANWIDTH=200 man -l "$es" >"$work/report-man-es.txt" 2>/dev/null
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "THE MASK SUBCOMMAND" \
    "THE HISTORY SUBCOMMAND" "THE COMPARE SUBCOMMAND" INPUT "EXIT STATUS" \
    FILES ENVIRONMENT "REPORTING BUGS" "SEE ALSO"; do
    grep -q "^$section" "$work/report-man-en.txt" || fail "cuchilla-report(1) lacks $section"
  done
  for section in NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES "ORDEN MASK" "ORDEN HISTORY" \
    "ORDEN COMPARE" "FORMATOS DE ENTRADA" \
    "ESTADO DE SALIDA" FICHEROS ENTORNO "INFORMAR DE ERRORES" "VÉASE TAMBIÉN"; do
    grep -q "^$section" "$work/report-man-es.txt" || fail "the Spanish cuchilla-report(1) lacks $section"
  done
  grep -q "LC_MESSAGES" "$work/report-man-en.txt" || fail "cuchilla-report(1) does not name LC_MESSAGES"
  grep -q "LC_MESSAGES" "$work/report-man-es.txt" || fail "the Spanish cuchilla-report(1) does not name LC_MESSAGES"
  options=$({ LANG=C "$bin" --help && LANG=C "$bin" mask --help &&
    LANG=C "$bin" history --help && LANG=C "$bin" compare --help; } |
    grep -oE -- '^ +(-h,)?--[a-z][a-z-]*' | sed 's/.*--/--/' | sort -u)
  # Both helps were read: an option of each.
  grep -qx -- --zone-radius <<<"$options" || fail "no --zone-radius in cuchilla-report --help"
  grep -qx -- --focal-length <<<"$options" || fail "no --focal-length in cuchilla-report mask --help"
  for option in $options; do
    grep -qE -- "^ +(-h, ?)?$option( |$)" "$work/report-man-en.txt" ||
      fail "cuchilla-report(1) has no entry for $option"
    grep -qE -- "^ +(-h, ?)?$option( |$)" "$work/report-man-es.txt" ||
      fail "the Spanish cuchilla-report(1) has no entry for $option"
  done
}
