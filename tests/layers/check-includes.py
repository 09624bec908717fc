#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every include between folders of src/ points down the layers.

A folder may include its own headers and those of the folders listed for it below;
anything else (a lower layer reaching up, or a device reaching into the core) fails,
naming the file, the line and the include. main.cpp, at the top, may include anything.
"""
import pathlib
import re
import sys

DEVICE = {"platform", "platform/snapshot", "common"}
ALLOWED = {
    "common": set(),
    "platform": {"common"},
    "platform/snapshot": {"platform", "common"},
    "platform/headless": DEVICE,
    "platform/sdl": DEVICE,
    "platform/web": DEVICE,
    "display": {"platform", "common"},
    "reduction": {"common"},
    "session": {"display", "reduction", "platform", "common"},
    "entry": {"session", "display", "reduction", "platform", "common"},
    "present": {"session", "display", "reduction", "platform", "common"},
    "journal": {"reduction", "platform", "common"},
    "app": {"entry", "present", "session", "display", "journal", "reduction", "platform", "common"},
    "report/model": {"reduction", "common"},
    "report/messages": set(),
    "report/readers": {"report/model", "reduction", "common"},
    "report/writers": {"report/model", "report/messages", "reduction", "common"},
    "report/drawing": {"report/model", "report/messages", "reduction", "platform",
                       "platform/snapshot", "common"},
    "report/cli": {"report/readers", "report/writers", "report/drawing", "report/model",
                   "report/messages", "reduction", "common"},
    "report": {"report/cli", "report/drawing", "report/messages"},  # main.cpp
}

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
faults = []
for path in sorted(src.rglob("*")):
    if path.suffix not in {".h", ".cpp", ".in"} or path.parent == src:
        continue
    folder = path.parent.relative_to(src).as_posix()
    if folder not in ALLOWED:
        faults.append(f"{path}: folder {folder!r} has no place in the layers")
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = include.match(line)
        if not match or "/" not in match.group(1):
            continue
        target = match.group(1).rsplit("/", 1)[0]
        if target != folder and target not in ALLOWED[folder]:
            faults.append(f"{path}:{number}: {folder}/ may not include {match.group(1)}")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"layers: every include under {src} points down")
