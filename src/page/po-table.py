#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the web page's copy of a gettext catalog (report/po/LANG.po) as a C++ table, so
that the page says the program's messages in the words of the same catalog the command
line reads (page/PageMessages.cpp looks them up; the page has no file system to read a .mo
from).

    po-table.py LANG.po NAME OUT.cpp [SOURCE...]

Every translated entry is kept, its msgid and its msgstr (the singular and plural forms of
an entry with a plural); the strings are written as the catalog writes them (C escapes).
Given the page's sources, only the entries they use are kept: the texts xgettext finds in
the C++ sources (tr, trn, N_, counted, as the catalog check extracts them) and the quoted
texts of the JavaScript sources (the words a panel asks the catalog for), so that the
command line's own messages (its options, the history, the map) take no room in the page.
The catalog's plural rule must be n != 1, the one PageMessages.cpp applies."""
import re
import sys

import subprocess

po, name, out = sys.argv[1:4]
sources = sys.argv[4:]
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

def msgids_of(pot):
    """The msgids of a catalog's text, their continuation lines joined."""
    found, current = [], None
    for line in pot.splitlines():
        match = re.match(r'^msgid\s+"(.*)"$', line)
        if match:
            current = match.group(1)
            found.append(current)
            continue
        match = re.match(r'^"(.*)"$', line)
        if match and current is not None:
            current += match.group(1)
            found[-1] = current
            continue
        current = None
    return set(found)


if sources:
    cpp_sources = [path for path in sources if path.endswith(".cpp")]
    used = msgids_of(subprocess.run(
        ["xgettext", "--from-code=UTF-8", "-C", "--keyword=tr", "--keyword=trn:1,2", "--keyword=N_",
         "--keyword=counted:1,2", "-o", "-"] + cpp_sources,
        check=True, capture_output=True, text=True).stdout)
    for path in sources:
        if path.endswith(".js"):
            text = open(path, encoding="utf-8").read()
            used.update(re.findall(r"'((?:[^'\\\n]|\\.)*)'", text))
            used.update(re.findall(r'"((?:[^"\\\n]|\\.)*)"', text))
    entries = [entry for entry in entries if entry["msgid"] in used]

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
