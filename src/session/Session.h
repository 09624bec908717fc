// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every phase works on: the one MirrorTest and the screen it draws on.
#include <functional>

#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "session/MirrorTest.h"

namespace cuchilla {

struct Session {
  MirrorTest& test;
  TextConsole& console;
  GraphicsScreen& graphics;
  // Called after every reduction with the test as it now stands (the journal's test record
  // listens here); may be empty.
  std::function<void(const FoucaultTest&)> reduced = {};
};

}  // namespace cuchilla
