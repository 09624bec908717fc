#pragma once
// What every phase works on: the one MirrorTest and the screen it draws on.
#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "session/MirrorTest.h"

namespace cuchilla {

struct Session {
  MirrorTest& test;
  TextConsole& console;
  GraphicsScreen& graphics;
};

}  // namespace cuchilla
