#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the keycodes held down on the display, one line, nothing when none is (the X
server's own keyboard state, which outlives the client that pressed a key). Usage:
held-keys.py, with DISPLAY set."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("held-keys.py: cannot open the display")
keys = (ctypes.c_char * 32)()
x11.XQueryKeymap(display, keys)
x11.XCloseDisplay(display)
held = [byte * 8 + bit for byte, bits in enumerate(keys.raw) for bit in range(8) if bits & (1 << bit)]
if held:
    print(" ".join(str(code) for code in held))
