#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the web page's copy of a gettext catalog (report/po/LANG.po) as a C++ table, so
that the page says the program's messages in the words of the same catalog the command
line reads (page/PageMessages.cpp looks them up; the page has no file system to read a .mo
from).

    po-table.py LANG.po NAME OUT.cpp

Every translated entry is kept, its msgid and its msgstr (the singular and plural forms of
an entry with a plural); the strings are written as the catalog writes them (C escapes).
The catalog's plural rule must be n != 1, the one PageMessages.cpp applies."""
import re
import sys

po, name, out = sys.argv[1:4]
entries = []
current = {}
key = None
header_plural = None


def finish():
    global current
    if "msgid" in current and current["msgid"] != "":
        forms = [current.get("msgstr", ""), current.get("msgstr[0]", ""), current.get("msgstr[1]", "")]
        if current.get("flags", "").find("fuzzy") < 0 and any(forms):
            entries.append(current)
    current = {}


with open(po, encoding="utf-8") as text:
    for line in text:
        line = line.rstrip("\n")
        if not line.strip():
            finish()
            key = None
            continue
        if line.startswith("#,"):
            current["flags"] = line
            continue
        if line.startswith("#"):
            continue
        match = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d\])?)\s+"(.*)"$', line)
        if match:
            if match.group(1) == "msgid" and "msgid" in current:
                finish()
            key = match.group(1)
            current[key] = match.group(2)
            continue
        match = re.match(r'^"(.*)"$', line)
        if match and key:
            current[key] += match.group(1)
            continue
        sys.exit(f"{po}: cannot read the line {line!r}")
    finish()

header = open(po, encoding="utf-8").read()
rule = re.search(r"Plural-Forms: nplurals=(\d+); plural=([^;]*);", header)
if not rule or rule.group(1) != "2" or rule.group(2).strip() != "(n != 1)":
    sys.exit(f"{po}: the page applies the plural rule n != 1 of two forms alone")

with open(out, "w", encoding="utf-8") as cpp:
    cpp.write(f"// Written by page/po-table.py from {po.split('/src/')[-1]}: edit the catalog, not this.\n")
    cpp.write('#include "page/PageMessages.h"\n\nnamespace cuchilla::page {\n\n')
    cpp.write(f"extern const CatalogEntry {name}[] = {{\n")
    for entry in entries:
        if "msgid_plural" in entry:
            one, many = entry.get("msgstr[0]", ""), entry.get("msgstr[1]", "")
        else:
            one = many = entry.get("msgstr", "")
        cpp.write(f'    {{"{entry["msgid"]}", "{one}", "{many}"}},\n')
    cpp.write("};\n")
    cpp.write(f"extern const std::size_t {name}Size = {len(entries)};\n\n}}  // namespace cuchilla::page\n")
