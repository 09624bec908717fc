// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen the drawing benchmarks draw on: a frame, a device that takes what it is given
// and does nothing with it, and the console and graphics screen over them, as the program
// has them.
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "platform/Framebuffer.h"
#include "platform/NullDevice.h"

namespace cuchilla::bench {

struct Screen {
  Framebuffer frame;
  NullDevice device;
  TextConsole console{frame, device};
  GraphicsScreen graphics{frame, console};
};

}  // namespace cuchilla::bench
