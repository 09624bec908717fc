// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/Readings.h"

#include "display/Artwork.h"
#include "reduction/Reduction.h"
#include "session/InputRow.h"

namespace cuchilla {

void enterReadings(Session& session) {
  TextConsole& console = session.console;
  MirrorTest& test = session.test;
  console.clearScreen();
  drawReadingsArtwork(console, session.graphics, test.titleImage);
  for (int i = 1; i <= test.zoneCount(); ++i) {
    clearInputLine(console, test.onGraphScreen);
    console.printText("      DRO1 zona ");
    console.printNumber(static_cast<float>(i));
    console.printText("= mm. ");
    session.place = {ProgramPlace::Screen::Readings, ProgramPlace::Prompt::Reading, i};
    test.zones(i, ObservedReading) = console.inputNumber("");
  }
  session.place = {};
  test.wavesPerMm = kWavesPerMm;

  // A real switch to text mode and back clears the screen and restores the colors.
  console.setScreenMode(ScreenMode::Text);
  console.setScreenMode(ScreenMode::Graphics);
  console.setColor(7);
  // The results and graph screens: x 0..255 left to right, y -24..175 bottom to top.
  session.graphics.setWindow(0, -24, 255, 175, false);
  enterYMagnification(session);
}

void enterYMagnification(Session& session) {
  TextConsole& console = session.console;
  MirrorTest& test = session.test;
  clearInputLine(console, test.onGraphScreen);
  const float typed = console.inputNumber(" Aumento escala Y = ", false);
  if (typed != 0) test.yMagnification = typed;
  if (test.yMagnification == 0) test.yMagnification = 1;
}

}  // namespace cuchilla
