// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every phase works on: the one MirrorTest and the screen it draws on.
#include <functional>

#include "display/GraphicsScreen.h"
#include "display/TextConsole.h"
#include "session/MirrorTest.h"

namespace cuchilla {

// Where the program is, as the screens publish it for those beside the program (the web
// page's camera panel) that act by where it waits: which screen, which prompt on it, which
// zone the prompt is for. Nothing in the program reads it.
struct ProgramPlace {
  enum class Screen { Other, MainMenu, Readings };
  enum class Prompt { None, Choice, Reading, AnyKey };  // AnyKey: whatever key goes on
  Screen screen = Screen::Other;
  Prompt prompt = Prompt::None;
  int zone = 0;  // the zone the prompt is for (1 on), 0 for none
};

struct Session {
  MirrorTest& test;
  TextConsole& console;
  GraphicsScreen& graphics;
  // Called after every reduction with the test as it now stands (the journal's test record
  // listens here); may be empty.
  std::function<void(const FoucaultTest&)> reduced = {};
  // Where the program is; each screen that publishes it sets it as it waits.
  ProgramPlace place = {};
};

// Waits for any key, the place published as such while it waits.
inline void waitAnyKey(Session& session) {
  session.place = {ProgramPlace::Screen::Other, ProgramPlace::Prompt::AnyKey, 0};
  session.console.waitKey();
  session.place = {};
}

}  // namespace cuchilla
