// SPDX-License-Identifier: GPL-3.0-or-later
// The ghost reflection found beside the disc in a reference picture, and light that only
// rings the disc (the rim's glow and fringes) not taken for one.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Analysis.h"
#include "analysis/StrayLight.h"
#include "images/Images.h"

namespace cuchilla::analysis {
namespace {

TEST(StrayLight, GhostFoundBesideTheDiscAndNothingElse) {
  struct Case {
    const char* what;
    double ghost, ghostX, ghostY;  // the simulator's: share and offset in disc radii
    double glow, fringes, blur;
    Tone tone;
    double radius = 250;  // the disc's, pixels
  } cases[] = {
      {"no ghost", 0, 0.12, 0.08, 0, 0, 0, Tone::Linear},
      {"3 % ghost", 0.03, 0.12, 0.08, 0, 0, 0, Tone::Linear},
      {"8 % ghost up and left", 0.08, -0.10, -0.15, 0, 0, 0, Tone::Linear},
      {"5 % ghost in sRGB, blurred", 0.05, 0.15, 0.0, 0, 0, 1.5, Tone::Srgb},
      {"rim glow 10 %", 0, 0.12, 0.08, 0.10, 0, 0, Tone::Linear},
      {"rim fringes", 0, 0.12, 0.08, 0, 0.3, 0, Tone::Linear},
      // On a small disc the fringes' rings reach as far as a ghost's crescent would.
      {"rim fringes, small disc", 0, 0.12, 0.08, 0, 0.3, 0, Tone::Linear, 150},
      {"blur 5 px", 0, 0.12, 0.08, 0, 0, 5, Tone::Linear},
  };
  const Optics optics(Surface{2000, -1, {}, {}}, Source::Moving);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.width = static_cast<int>(2.7 * c.radius), scene.height = static_cast<int>(2.4 * c.radius);
    scene.disc = {scene.width / 2 + 4.3, scene.height / 2 - 2.4, c.radius};
    scene.noise = 4;
    scene.gradient = 0.2;
    scene.gradientAngle = 0.7;
    scene.brightness = 160;
    scene.camera.ghost = c.ghost;
    scene.camera.ghostX = c.ghostX, scene.camera.ghostY = c.ghostY;
    scene.camera.rimGlow = c.glow;
    scene.camera.rimFringes = c.fringes;
    scene.camera.blur = c.blur;
    scene.camera.tone = c.tone;
    const Raster reference = images::decodeImage(
        images::encodeJpeg(simulate(optics, scene, 0, true), 85), "reference", true);
    Disc disc = findDisc(reference, -1, ToneCurve{c.tone});
    const Ghost g = findGhost(reference, lightTable(ToneCurve{c.tone}), disc);
    if (c.ghost == 0) {
      EXPECT_EQ(g.share, 0);
      continue;
    }
    EXPECT_NEAR(g.x, c.ghostX * scene.disc.radius, 1.0);
    EXPECT_NEAR(g.y, c.ghostY * scene.disc.radius, 1.0);
    EXPECT_NEAR(g.share, c.ghost, 0.15 * c.ghost);
  }
}

}  // namespace
}  // namespace cuchilla::analysis
