#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every include between folders of src/ points down the layers.

A folder may include its own headers and those of the folders listed for it below;
anything else (a lower layer reaching up, or a device reaching into the core) fails,
naming the file, the line and the include. Both "..." and <...> includes are read; a <...>
include is held to the layers when it names a folder of src/. The program at the top
(main.cpp) may include any folder; so may the web page (page/), which no folder includes.

SDL is included under platform/sdl/ alone, and there not by the part linked into the
program (Window.h, WindowModule.cpp); Emscripten's headers under platform/web/ (the page's
device) and page/ alone.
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
    "analysis": set(),
    "images": {"analysis", "common"},
    "report/model": {"reduction", "common", "analysis"},
    "report/messages": {"analysis"},
    "report/readers": {"report/model", "reduction", "common"},
    "report/writers": {"report/model", "report/messages", "reduction", "platform", "common",
                       "analysis"},
    "report/drawing": {"report/model", "report/messages", "report/writers", "reduction", "platform",
                       "platform/snapshot", "common"},
    "report/cli": {"report/readers", "report/writers", "report/drawing", "report/model",
                   "report/messages", "reduction", "common", "analysis", "images"},
    "report": {"report/cli", "report/messages"},  # main.cpp
}
# The web page: on top of the program, the report's libraries, the analysis and its device.
ALLOWED["page"] = set(ALLOWED) - {"platform/sdl", "platform/headless", "report/cli", "report"}

# The libraries only some files may include: a pattern of the include's name, and who may.
SDL_IN_PROGRAM = {"Window.h", "WindowModule.cpp"}  # platform/sdl/'s part of the program
ONLY = [
    ("SDL", re.compile(r"^(SDL2?/|SDL[_.])"),
     lambda folder, name: folder == "platform/sdl" and name not in SDL_IN_PROGRAM),
    ("Emscripten", re.compile(r"^emscripten[/.]"),
     lambda folder, name: folder in {"platform/web", "page"}),
]

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
faults = []
for path in sorted(src.rglob("*")):
    if path.suffix not in {".h", ".cpp", ".in"}:
        continue
    top = path.parent == src
    folder = "" if top else path.parent.relative_to(src).as_posix()
    if top and not path.name.startswith("main"):
        faults.append(f"{path}: only the programs (main*.cpp) lie at the top of {src}")
        continue
    if not top and folder not in ALLOWED:
        faults.append(f"{path}: folder {folder!r} has no place in the layers")
        continue
    allowed = set(ALLOWED) - {"page"} if top else ALLOWED[folder] | {folder}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = include.match(line)
        if not match:
            continue
        quoted, name = match.group(1) == '"', match.group(2)
        for library, pattern, may in ONLY:
            if pattern.match(name) and not may(folder, path.name):
                faults.append(f"{path}:{number}: {library} may not be included here: {name}")
        if "/" not in name:
            continue
        target = name.rsplit("/", 1)[0]
        if (quoted or target in ALLOWED) and target not in allowed:
            faults.append(f"{path}:{number}: {folder + '/' if folder else 'the top'} may not include {name}")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"layers: every include under {src} points down")
