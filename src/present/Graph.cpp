// SPDX-License-Identifier: GPL-3.0-or-later
#include "present/Graph.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Single.h"
#include "display/NumberFormat.h"
#include "reduction/FocalRatio.h"
#include "session/InputRow.h"

namespace cuchilla {

namespace {

constexpr float kCenterLevel = 80;  // graph height of the mirror's center
constexpr float kHatchStep = 1.998f;

// The lambda drawn with the pen at pixel (x, y), and recorded as U+03BB in the text grid's
// cell under its middle, pixel (x + 1, y + 4), where a blank was printed for it.
void drawLambda(Session& session, int x, int y) {
  session.graphics.drawString("BM " + std::to_string(x) + "," + std::to_string(y) + lambdaGlyph);
  session.console.recordDrawnCharacter((y + 4) / kCellHeight + 1, (x + 1) / kCellWidth + 1, U'λ');
}

void drawHeader(Session& session) {
  TextConsole& console = session.console;
  const MirrorTest& test = session.test;
  const MirrorSetup& setup = test.setup;

  // Rows 3 to 7 from column 5, each ended.
  const auto line = [&](int row, const std::string& label, std::optional<float> value) {
    console.locate(row, 5);
    console.printText(label);
    if (value) console.printNumber(*value);
    console.lineEnd();
  };
  const float ratio = focalRatioCut(setup.focalLength, setup.diameter);
  line(3, "D = mm.", setup.diameter);
  line(4, "F = mm.", setup.focalLength);
  line(5, "(F/" + compactNumber(ratio) + ")", std::nullopt);
  line(6, "Y =", test.yMagnification);
  line(7, "b = ", setup.conicConstant);
  console.spaces(6);
  console.printText("= 5600 Å", true);

  drawLambda(session, 35, 114);
  session.graphics.drawString(scaleArrow);
  console.recordDrawnCharacter(11, 5, U'↕');
  drawLambda(session, 50, 162);
  console.locate(11, 9);
  console.printText("/");
  console.printNumber(toSingle(static_cast<Extended>(test.yMagnification) / 10));
  console.lineEnd();
}

Extended onGraph(float radius, float graphXScale) {
  return static_cast<Extended>(radius) * graphXScale;
}

void drawGrid(Session& session) {
  GraphicsScreen& graphics = session.graphics;
  const MirrorTest& test = session.test;
  session.console.setColor(7);
  for (float y = 120; y >= 0; y -= 10) graphics.drawLine({0, y}, {256, y});
  graphics.drawLine({0, kCenterLevel}, {255, kCenterLevel}, 14);
  graphics.drawLine({0, 0}, {0, 160}, 7);
  for (int i = 1; i <= test.zoneCount(); ++i) {
    const float x = toSingle(onGraph(test.zones(i, OuterRadius), test.graphXScale) - 1);
    graphics.drawLine({x, 0}, {x, 160}, 7);
  }
}

void drawLabels(Session& session) {
  TextConsole& console = session.console;
  const MirrorTest& test = session.test;
  console.setColor(14);
  console.locate(2, 1);
  console.printText("0", true);
  for (int i = 1; i <= test.zoneCount(); ++i) {
    const float radius = test.zones(i, OuterRadius);
    console.locate(2, labelColumn(radius, test.graphXScale));
    console.printCompactNumber(radius);
  }
}

void drawProfile(Session& session) {
  GraphicsScreen& graphics = session.graphics;
  MirrorTest& test = session.test;
  graphics.pset({0, kCenterLevel});
  session.console.setColor(10);
  for (int i = 1; i <= test.zoneCount(); ++i) {
    const float x = toSingle(onGraph(test.zones(i, OuterRadius), test.graphXScale) - 0.3f);
    graphics.drawLineTo({x, test.zones(i, PlotHeight)}, 10);
  }
}

// Vertical lines every 1.998 units under the profile, each rising from y = 0 to the height
// interpolated across its zone (PlotHeight serves as the running level), rounded down.
void drawHatch(Session& session) {
  GraphicsScreen& graphics = session.graphics;
  MirrorTest& test = session.test;
  ZoneTable& zones = test.zones;
  session.console.setColor(9);
  for (int i = 1; i <= test.zoneCount(); ++i) {
    float& level = zones(i, PlotHeight);
    level = i == 1 ? kCenterLevel : toSingle(static_cast<Extended>(zones(i - 1, Height)) + 80);
    const Extended outer = onGraph(zones(i, OuterRadius), test.graphXScale);
    const Extended width = onGraph(zones(i, ZoneWidth), test.graphXScale);
    float x = toSingle(outer - width);
    // The rise of the level per line, HeightStep / width * 1.998, is the same for every
    // line of the zone. A zone of width 0 would make it 0 / 0; such a zone ends after its
    // first line, before the level is used again, so its level is left as it is.
    const Extended rise = width != 0 ? quotient(zones(i, HeightStep), width) * kHatchStep : 0;
    for (;;) {
      // A line left of the screen shows nothing; the level still runs on through it.
      if (x > -1 && graphics.toPixel({x, 0}).x >= 0)
        graphics.drawLine({x, 0}, {x, toSingle(std::floor(static_cast<Extended>(level)))}, 9);
      const float next = toSingle(static_cast<Extended>(x) + kHatchStep);
      if (width != 0) level = toSingle(level + rise);
      // Far from the origin a float step of 1.998 no longer moves x: the zone ends there.
      if (next == x) break;
      x = next;
      if (!(x < outer)) break;
      if (x >= 255) return;
    }
  }
}

void showErrorLine(Session& session) {
  TextConsole& console = session.console;
  const MirrorTest& test = session.test;
  if (test.yMagnification == 0) return;
  if (!(std::fabs(static_cast<Extended>(test.runningHeight) / test.yMagnification) < 0.015f))
    return;

  const auto part = [&](int color, const char* text) {
    console.setColor(color);
    console.printText(text);
  };
  part(14, "Max.");
  part(15, " surface");
  part(14, " error for   = 5600 Å:   /");
  console.printNumber(std::fabs(test.lambdaFraction));
  console.tabTo(48);
  part(14, "(");
  part(15, " wavefront");
  part(14, " error:   /");
  const Extended wavefront = std::floor(static_cast<Extended>(test.lambdaFraction) * 100 / 2) / 100;
  console.printNumber(toSingle(std::fabs(wavefront)));
  console.printText(")", true);

  for (const int x : {190, 285, 533}) drawLambda(session, x, 434);
  for (int twice = 0; twice < 2; ++twice)
    for (float hz = 1000; hz <= 3000; hz += 500) console.sound(hz, 1);
}

}  // namespace

int labelColumn(float outerRadius, float graphXScale) {
  const Extended x = onGraph(outerRadius, graphXScale);
  const auto length = static_cast<Extended>(formatNumber(outerRadius).size());
  const Extended wanted = roundHalfEven(x / 3.2f - length + 2);
  // The label printed (without the sign blank) must stand whole on row 2.
  const auto labelLength = static_cast<Extended>(compactNumber(outerRadius).size());
  const Extended lastStart = kColumns + 1 - labelLength;
  return static_cast<int>(std::clamp<Extended>(wanted, 1, lastStart));
}

void showGraph(Session& session) {
  TextConsole& console = session.console;
  console.clearScreen();
  session.test.onGraphScreen = true;
  console.setColor(14);
  drawHeader(session);
  drawGrid(session);
  drawLabels(session);
  drawProfile(session);
  drawHatch(session);
  clearInputLine(console, session.test.onGraphScreen);
  console.setColor(14);
  showErrorLine(session);
  waitAnyKey(session);
}

}  // namespace cuchilla
