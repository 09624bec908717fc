#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include check catches what it is there for: a tree of planted includes, each of
which it must name, beside includes it must let pass."""
import pathlib
import subprocess
import sys
import tempfile

check = pathlib.Path(__file__).with_name("check-includes.py")

# file: (its includes, the faults the check must name for them, in order)
PLANTS = {
    "display/Font.cpp": (['<SDL.h>', '"app/Run.h"', '<app/Run.h>', '<nlohmann/json.hpp>',
                          '"platform/Device.h"'],
                         ["SDL may not be included here: SDL.h",
                          "display/ may not include app/Run.h",
                          "display/ may not include app/Run.h"]),
    "platform/sdl/WindowModule.cpp": (['<SDL2/SDL_audio.h>', '<dlfcn.h>'],
                                      ["SDL may not be included here: SDL2/SDL_audio.h"]),
    "platform/sdl/SdlDevice.cpp": (['<SDL.h>', '"platform/sdl/Window.h"'], []),
    "platform/headless/HeadlessRun.cpp": (['<emscripten.h>'],
                                          ["Emscripten may not be included here: emscripten.h"]),
    "platform/web/PageStorage.cpp": (['<emscripten.h>', '"platform/KeyValueStorage.h"'], []),
    "main.cpp": (['<emscripten/html5.h>', '"app/Run.h"', '"platform/sdl/Window.h"',
                  '"page/PageRun.h"'],
                 ["Emscripten may not be included here: emscripten/html5.h",
                  "the top may not include page/PageRun.h"]),
    "main_web.cpp": (['<emscripten.h>'], ["Emscripten may not be included here: emscripten.h"]),
    "page/PageMain.cpp": (['<emscripten.h>', '<SDL.h>', '"journal/JournalRun.h"',
                           '"platform/web/WebDevice.h"', '"report/readers/Readers.h"',
                           '"platform/headless/HeadlessRun.h"'],
                          ["SDL may not be included here: SDL.h",
                           "page/ may not include platform/headless/HeadlessRun.h"]),
    "app/Run.cpp": (['"page/PageRun.h"'], ["app/ may not include page/PageRun.h"]),
    "journal/JournalRun.cpp": (['"app/Run.h"', '"reduction/FoucaultTest.h"'],
                               ["journal/ may not include app/Run.h"]),
}

with tempfile.TemporaryDirectory() as tree:
    root = pathlib.Path(tree)
    expected = []
    for name, (includes, faults) in PLANTS.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f"#include {i}\n" for i in includes))
        lines = {i: n for n, i in enumerate(includes, 1)}
        for fault in faults:
            target = fault.rsplit(" ", 1)[1]
            number = next(n for i, n in lines.items() if target in i and n > 0)
            lines = {i: (0 if n == number else n) for i, n in lines.items()}
            expected.append(f"{path}:{number}: {fault}")
    run = subprocess.run([sys.executable, str(check), str(root)], capture_output=True, text=True)
    found = run.stdout.splitlines()
    if run.returncode != 1 or sorted(found) != sorted(expected):
        print("the include check missed or made up faults")
        print("expected:\n  " + "\n  ".join(sorted(expected)))
        print("found (status %d):\n  %s" % (run.returncode, "\n  ".join(sorted(found))))
        sys.exit(1)
print(f"layers: the check names all {len(expected)} planted includes, and only those")
