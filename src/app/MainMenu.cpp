// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainMenu.h"

#include <cmath>

#include "common/Single.h"
#include "display/NumberFormat.h"
#include "reduction/FocalRatio.h"
#include "session/CenteredText.h"

namespace cuchilla {

namespace {

constexpr int kBaseRow = 3;
constexpr const char* kTitle = "Menú Principal";
constexpr const char* kChoices[] = {
    "1 - Resultados numéricos       ", "2 - Gráfico                    ",
    "3 - Nueva lectura datos        ", "4 - Parámetros iniciales       ",
    "5 - Exit                       "};
constexpr const char* kHint = "( Digitar número correspondiente )";
constexpr const char* kWrongKey = "(Debe ser un número entre 1 e 5)";
constexpr const char* kMenuFrame = "B  m100,10 c 10 nr 430 d 170 r430 u170  ";
constexpr const char* kPanelTitle = " DATOS GENERALES ";
constexpr const char* kPanelFrame = "B m100,275 c10 Nr430 d170 r430 u170";
const std::string kPad(20, ' ');

void drawPanel(Session& session) {
  TextConsole& console = session.console;
  const MirrorSetup& setup = session.test.setup;
  console.setColor(14);
  console.locate(19, 32);
  console.printText(kPanelTitle, true);
  console.printText("", true);
  console.setColor(7);
  console.printUsing(kPad + "   Diámetro del Espejo ...... #####", setup.diameter, true);
  console.printUsing(kPad + "   Distancia focal .......... #####", setup.focalLength, true);
  console.printUsing(kPad + "   Radio de curvatura ....... #####", setup.radiusOfCurvature, true);
  console.printText(kPad + "   Relación focal ........... ");
  console.printText(focalRatioText(setup.focalLength, setup.diameter), true);
  console.printUsing(kPad + "   Coef.de deformación ......   ###", setup.conicConstant, true);
  console.printUsing(kPad + "   Número de zonas ..........    ##", setup.zoneCount, true);
}

}  // namespace

std::string focalRatioText(float focalLength, float diameter) {
  const float ratio =
      toSingle(std::floor(quotient(static_cast<Extended>(focalLength) * 10, diameter) + 0.5f) / 10);
  std::string text = "f/" + compactNumber(ratio);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

int mainMenu(Session& session) {
  TextConsole& console = session.console;
  console.clearScreen();
  console.setColor(11);
  printCentered(console, kBaseRow, kTitle);
  console.setColor(10);
  for (int i = 0; i < 5; ++i) printCentered(console, kBaseRow + 2 + i, kChoices[i]);
  console.setColor(11);
  printCentered(console, kBaseRow + 10, kHint);
  session.graphics.drawString(kMenuFrame);
  console.lineEnd();
  drawPanel(session);
  session.graphics.drawString(kPanelFrame);
  console.setColor(12);

  session.place = {ProgramPlace::Screen::MainMenu, ProgramPlace::Prompt::Choice, 0};
  for (;;) {
    const Key key = console.readKey();
    const int value = key.code >= '0' && key.code <= '9' ? static_cast<int>(key.code - '0') : 0;
    if (value >= 1 && value <= 5) {
      session.place = {};
      return value;
    }
    printCentered(console, kBaseRow + 14, kWrongKey);
    console.sound(500, 4);
  }
}

}  // namespace cuchilla
