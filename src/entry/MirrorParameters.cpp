// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/MirrorParameters.h"

#include <cmath>
#include <functional>

#include "common/Single.h"
#include "display/Artwork.h"
#include "display/NumberFormat.h"
#include "reduction/FocalRatio.h"
#include "session/EntryFrame.h"
#include "session/InputRow.h"

namespace cuchilla {

namespace {

constexpr const char* kDiameterPrompt = "      Diámetro espejo = mm. ";
constexpr const char* kDiameterMessage = "      Debe ser entre 50 e 1000 mm";
constexpr const char* kFocalLengthPrompt = "      Distancia focal = mm. ";
constexpr const char* kFocalLengthMessage = "      Debe ser entre ";
constexpr const char* kZoneCountPrompt = "      Cuántas zonas desea ";
constexpr const char* kConicPrompt = "      Coef. de deformación  (b) ";

// Asks on the input row until the value typed lies from low to high, both included; a
// refusal prints an empty line and then the message, which stands on row 27.
float askWithin(Session& session, const char* prompt, float low, float high,
                const std::function<void()>& printMessage) {
  TextConsole& console = session.console;
  for (;;) {
    clearInputLine(console, session.test.onGraphScreen);
    const float value = console.inputNumber(prompt);
    if (value >= low && value <= high) return value;
    console.lineEnd();
    printMessage();
  }
}

void askDiameter(Session& session) {
  TextConsole& console = session.console;
  session.test.setup.diameter = askWithin(session, kDiameterPrompt, 50, 1000,
                                          [&] { console.printText(kDiameterMessage, true); });
  console.lineEnd();
  console.printText(std::string(35, ' '));  // wipes a diameter message on row 27
}

// The accepted diameter drawn dotted, and the converging beam whose length is asked next.
void drawBeam(GraphicsScreen& graphics) {
  constexpr int kDotted = 21845;
  graphics.drawLine({170, 200}, {469, 200}, 0);
  graphics.drawLine({170, 200}, {469, 200}, 8, LineKind::Line, kDotted);
  graphics.drawLine({169, 195}, {220, -50}, 14, LineKind::Line, kDotted);
  graphics.drawLine({470, 195}, {420, -50}, 14, LineKind::Line, kDotted);
}

void askFocalLength(Session& session) {
  TextConsole& console = session.console;
  MirrorSetup& setup = session.test.setup;
  const float longest = toSingle(100 * static_cast<Extended>(setup.diameter));
  setup.focalLength = askWithin(session, kFocalLengthPrompt, setup.diameter, longest, [&] {
    console.printText(kFocalLengthMessage);
    console.printNumber(setup.diameter);
    console.printText("y");
    console.printNumber(longest);
    console.lineEnd();
  });
}

void showZoneSuggestion(Session& session) {
  TextConsole& console = session.console;
  MirrorSetup& setup = session.test.setup;
  console.clearScreen();
  setup.suggestedZones = suggestedZoneCount(setup.diameter, setup.focalLength);
  const Extended z = setup.suggestedZones;
  const float ratio = focalRatioCut(setup.focalLength, setup.diameter);
  const float shown = toSingle(std::floor((100 * z + 50) / 100));

  console.setColor(7);
  console.locate(8, 7);
  console.printText("Número de zonas aconsejado", true);
  console.lineEnd();
  console.locate(10, 7);
  console.printText("para espejo de");
  console.printNumber(setup.diameter);
  console.printText("mm.", true);
  console.lineEnd();
  console.locate(12, 7);
  console.printText("abierto a f/");
  console.printNumber(ratio);
  console.printText(" = ");
  console.printNumber(shown);
  console.lineEnd();
  console.lineEnd();
  console.lineEnd();
  console.locate(15, 10);
  console.printText("               (Max. 10 zonas)", true);
  console.locate(20, 10);
  console.printText("( para aceptar este valor apretar ENTER )", true);
}

void askZoneCount(Session& session) {
  TextConsole& console = session.console;
  MirrorSetup& setup = session.test.setup;
  float count = 0;
  do {
    clearInputLine(console, session.test.onGraphScreen);
    count = console.inputNumber(kZoneCountPrompt);
    if (count == 0) count = setup.suggestedZones;
    if (count > 10) count = 10;
  } while (count < 2);
  // The suggestion shown was rounded halves up; the count taken rounds halves to even.
  setup.zoneCount = zoneCountTaken(count);
}

void askConicConstant(Session& session) {
  TextConsole& console = session.console;
  console.clearScreen();
  console.setColor(14);
  console.locate(5, 10);
  console.printText("COEFICIENTES DE DEFORMACION", true);
  console.setColor(7);
  static constexpr struct {
    int row;
    const char* text;
  } kConics[] = {{8, "HYPERBOLA         b < -1"},
                 {10, "PARABOLA          b = -1"},
                 {12, "ELIPSE          -1 < b < 0"},
                 {14, "CIRCUNFER.        b =  0"},
                 {16, "ELIPSE            b >  0"}};
  for (const auto& conic : kConics) {
    console.locate(conic.row, 10);
    console.printText(conic.text, true);
  }
  drawEntryFrame(session.graphics);
  clearInputLine(console, session.test.onGraphScreen);
  session.test.setup.conicConstant = console.inputNumber(kConicPrompt);
  console.clearScreen();
}

}  // namespace

void enterMirrorParameters(Session& session) {
  session.test.onGraphScreen = false;
  drawSetupArtwork(session.console, session.graphics, session.test.lightCheckerTile);
  askDiameter(session);
  drawBeam(session.graphics);
  askFocalLength(session);
  showZoneSuggestion(session);
  drawEntryFrame(session.graphics);
  askZoneCount(session);
  askConicConstant(session);
}

}  // namespace cuchilla
