// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include <string>

#include "app/MainMenu.h"
#include "app/RunReduction.h"
#include "common/Version.h"
#include "display/Artwork.h"
#include "entry/MirrorParameters.h"
#include "entry/Readings.h"
#include "entry/ZoneRadii.h"
#include "present/Graph.h"
#include "present/ResultsTable.h"

namespace cuchilla {

void showIntroduction(TextConsole& console) {
  const auto line = [&](std::string_view text) { console.printText(text, true); };
  console.setColor(10);
  line("");
  line("");
  line("        P R O G R A M A");
  line("");
  console.setColor(7);
  line("        para el control, en fase de «figurado» o a trabajo terminado,");
  line("        de espejos cóncavos objetivos,");
  line("        esféricos, elípticos, parabólicos e hiperbólicos,");
  line("        según el método de Foucault.");
  line("");
  line("        Este programa debe ser usado con aparatos de Foucault con estrella");
  line("        solidaria de cuchilla y pantallas de Couder hasta 10 zonas.");
  line("");
  line("        El mismo da la precisión del espejo por Lambda = 5600 Å,");
  line("        tanto sobre el vidrio, como sobre el frente de onda.");
  line("");
  line("        El valor mínimo sobre el vidrio debe ser de Lambda/8,");
  line("        correspondiente a Lambda/4 sobre el frente de onda.");
  line("");
  line("");
  console.setColor(14);
  console.tabTo(15);
  line(std::string("cuchilla, versión ") + kVersion);
  console.tabTo(20);
  line("reducción de la prueba de Foucault por zonas");
}

void runProgram(Session& session) {
  MirrorTest& test = session.test;
  showIntroduction(session.console);
  waitAnyKey(session);
  drawTitleArtwork(session.console, session.graphics, test.titleImage, test.lightCheckerTile);

  // Where the next pass through the phases starts.
  enum class Start { MirrorParameters, Readings, Reduction };
  Start start = Start::MirrorParameters;
  for (;;) {
    if (start == Start::MirrorParameters) {
      enterMirrorParameters(session);
      enterZoneRadii(session);
    }
    if (start != Start::Reduction) enterReadings(session);  // ends with the magnification
    runReduction(session);

    for (;;) {
      const int menuChoice = mainMenu(session);
      if (menuChoice == 1) {
        showResultsTable(session);
        continue;
      }
      if (menuChoice == 2) {
        showGraph(session);
        enterYMagnification(session);
        start = Start::Reduction;
      } else if (menuChoice == 3) {
        start = Start::Readings;
      } else if (menuChoice == 4) {
        start = Start::MirrorParameters;
      } else {
        return;  // 5: the program ends at once
      }
      break;
    }
  }
}

}  // namespace cuchilla
