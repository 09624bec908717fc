#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A program's --help (or --version) for help2man, with each usage form on one line: the
# usage ("Usage:" or "Modo de empleo:", then "or:" or "o:" lines, as help2man reads them)
# may wrap a long form onto indented lines, which help2man would take for the start of the
# description, so each such line is joined to the form it continues. The rest of the
# output is passed on as it is.
#
#   h2m-help.sh PROGRAM ARGUMENTS...   (help2man runs "h2m-help.sh PROGRAM" as its program)
set -eu
program=$1
shift
"$program" "$@" | awk '
  /^(Usage|Modo de empleo): / && !done { usage = done = 1; printf "%s", $0; next }
  usage && /^ +(or|o): / { printf "\n%s", $0; next }
  usage && /^    +[^ ]/ { sub(/^ +/, " "); printf "%s", $0; next }  # a form wrapped
  usage { usage = 0; printf "\n" }
  { print }
  END { if (usage) printf "\n" }
'
