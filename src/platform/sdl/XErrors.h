// SPDX-License-Identifier: GPL-3.0-or-later
// How the window takes the X server's errors: set before SDL opens the display.
#pragma once

namespace cuchilla {

// Where DISPLAY names an X display: a broken connection ends the process with one line and
// status 2; BadWindow for an event sent to a window already destroyed is ignored; every other
// error goes to Xlib's own handler. Without DISPLAY, or without Xlib, does nothing.
void takeXErrors();

}  // namespace cuchilla
