#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The section of a help2man include file that tells of one subcommand, made from the page
# help2man wrote of that subcommand's --help: its synopsis, its description and its
# options (as a subsection), under the heading SECTION.
#
#   h2m-subcommand.sh PAGE SECTION OPTIONS_HEADING FRAGMENT.h2m
set -eu
page=$1
section=$2
options=$3
fragment=$4
{
printf '[%s]\n' "$section"
awk -v options="$options" '
  /^\.SH / {
    mode = ""
    if (n++ == 1) mode = "synopsis"          # NAME, then SYNOPSIS, DESCRIPTION, OPTIONS
    else if (n == 3) { mode = "text"; print ".PP" }
    else if (n == 4) { mode = "text"; printf ".SS \"%s\"\n", options }
    next
  }
  mode != "" { print }
' "$page"
} >"$fragment"
