// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's camera: each effect a phone at a test stand adds does what it says, on a
// small picture of a sphere (whose rays all return to a moving source at P = 0, so that
// every point of the disc passes the same share of light).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/Simulator.h"

namespace cuchilla::analysis {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

const Optics& sphere() {
  static const Optics optics(Surface{2000, 0, {}, {}}, Source::Moving);
  return optics;
}

// A 160 x 120 picture, the disc of 40 pixels about its centre: lit 16 + 200 when withdrawn.
Scene small() {
  Scene scene;
  scene.width = 160;
  scene.height = 120;
  scene.disc = {80, 60, 40};
  return scene;
}

int at(const Raster& r, int x, int y, int c = 0) {
  return r.row(y)[x * r.channels + c];
}

// The lit pixels' extent along a row or a column through the disc's centre.
int extent(const Raster& r, bool alongRow, int threshold = 100) {
  int n = 0;
  const int length = alongRow ? r.width : r.height;
  for (int i = 0; i < length; ++i) {
    n += (alongRow ? at(r, i, 60) : at(r, 80, i)) > threshold;
  }
  return n;
}

double srgb(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

TEST(Camera, EachEffectDoesWhatItSays) {
  struct Case {
    std::string name;
    std::function<void(Scene&)> set;  // the effect
    bool withdrawn;
    // The picture with the effect and the same without it.
    std::function<void(const Raster& with, const Raster& without)> check;
    std::function<void(Scene&)> both = [](Scene&) {};  // the scene of both pictures
  };
  const Case cases[] = {
      {"sRGB tone: the disc and the ground on the curve",
       [](Scene& s) { s.camera.tone = Tone::Srgb; }, true,
       [](const Raster& with, const Raster&) {
         EXPECT_NEAR(at(with, 80, 60), 255 * srgb(216 / 255.0), 0.51);
         EXPECT_NEAR(at(with, 5, 5), 255 * srgb(16 / 255.0), 0.51);
       }},
      {"gamma 2.2",
       [](Scene& s) {
         s.camera.tone = Tone::Gamma;
         s.camera.gamma = 2.2;
       },
       true,
       [](const Raster& with, const Raster&) {
         EXPECT_NEAR(at(with, 80, 60), 255 * std::pow(216 / 255.0, 1 / 2.2), 0.51);
         EXPECT_NEAR(at(with, 5, 5), 255 * std::pow(16 / 255.0, 1 / 2.2), 0.51);
       }},
      {"S-curve: darker shadows and brighter highlights than sRGB",
       [](Scene& s) {
         s.camera.tone = Tone::SCurve;
         s.brightness = 60;  // the disc at 76, in the curve's upper half once encoded
       },
       true,
       [](const Raster& with, const Raster&) {
         EXPECT_LT(at(with, 5, 5), 255 * srgb(16 / 255.0) - 10);
         EXPECT_GT(at(with, 80, 60), 255 * srgb(76 / 255.0) + 10);
       }},
      {"exposure gain 1.25",
       [](Scene& s) {
         s.brightness = 100;
         s.camera.gain = 1.25;
       },
       true,
       [](const Raster& with, const Raster&) {
         EXPECT_EQ(at(with, 80, 60), 145);  // (16 + 100) x 1.25
         EXPECT_EQ(at(with, 5, 5), 20);
       }},
      {"exposure gain 0.9", [](Scene& s) { s.camera.gain = 0.9; }, true,
       [](const Raster& with, const Raster&) {
         EXPECT_EQ(at(with, 80, 60), 194);  // 216 x 0.9 = 194.4
         EXPECT_EQ(at(with, 5, 5), 14);     // 16 x 0.9 = 14.4
       }},
      {"white at 150: the disc clips, the ground scales", [](Scene& s) { s.camera.white = 150; },
       true,
       [](const Raster& with, const Raster&) {
         EXPECT_EQ(at(with, 80, 60), 255);
         EXPECT_EQ(at(with, 5, 5), 27);  // 16 x 255 / 150 = 27.2
       }},
      {"blur of 3 pixels widens the rim's edge to 2.56 sigma (10 % to 90 %)",
       [](Scene& s) { s.camera.blur = 3; }, true,
       [](const Raster& with, const Raster& without) {
         const auto width = [](const Raster& r) {
           int n = 0;
           for (int x = 80; x < 160; ++x) n += at(r, x, 60) > 36 && at(r, x, 60) < 196;
           return n;
         };
         EXPECT_LE(width(without), 1);
         EXPECT_NEAR(width(with), 2.56 * 3, 1.5);
         EXPECT_EQ(at(with, 80, 60), 216);  // far from the rim, unchanged
       }},
      {"vignette: the light falls with the distance from the picture's centre",
       [](Scene& s) { s.camera.vignette = 0.4; }, true,
       [](const Raster& with, const Raster&) {
         EXPECT_EQ(at(with, 80, 60), 216);
         // 30 pixels out of a half-diagonal of 100: 1 - 0.4 x 0.09 of the mirror's light.
         // The pixel's centre 30.5 pixels out, the half-diagonal 100: the mirror's light
         // (not the dark ground) times 1 - 0.4 (30.5 / 100)^2.
         EXPECT_NEAR(at(with, 110, 60), 16 + 200 * (1 - 0.4 * (30.5 * 30.5 + 0.25) / 10000), 0.51);
       }},
      {"hot spot of 50 % at its place, none far from it",
       [](Scene& s) {
         s.camera.hotSpot = 0.5;
         s.camera.hotSpotX = 0.5, s.camera.hotSpotY = 0, s.camera.hotSpotWidth = 0.1;
       },
       true,
       [](const Raster& with, const Raster& without) {
         EXPECT_NEAR(at(with, 100, 60) - 16, 1.5 * (at(without, 100, 60) - 16), 1.0);
         EXPECT_EQ(at(with, 60, 60), at(without, 60, 60));
       },
       [](Scene& s) { s.brightness = 100; }},
      {"dust darkens specks of the disc only", [](Scene& s) { s.camera.dust = 10; }, true,
       [](const Raster& with, const Raster& without) {
         int darker = 0, outside = 0;
         for (int y = 0; y < 120; ++y) {
           for (int x = 0; x < 160; ++x) {
             const bool onDisc = std::hypot(x + 0.5 - 80, y + 0.5 - 60) < 40.5;
             if (at(with, x, y) < at(without, x, y) - 20) (onDisc ? darker : outside)++;
           }
         }
         EXPECT_GE(darker, 10);
         EXPECT_EQ(outside, 0);
       }},
      {"ghost of 5 %: a faint disc displaced, outside the disc",
       [](Scene& s) {
         s.camera.ghost = 0.05;
         s.camera.ghostX = 0.5, s.camera.ghostY = 0;
       },
       true,
       [](const Raster& with, const Raster& without) {
         EXPECT_EQ(at(with, 125, 60), 26);  // 16 + 0.05 x 200, where the ghost alone lies
         EXPECT_EQ(at(with, 30, 60), at(without, 30, 60));
         EXPECT_EQ(at(with, 90, 60), 226);
       }},
      {"rim glow: light beside the rim, not following the knife",
       [](Scene& s) { s.camera.rimGlow = 0.2; }, false,
       [](const Raster& with, const Raster& without) {
         // The knife at P = 0 passes half the light; the glow's 40 stays whole at the rim.
         EXPECT_EQ(at(without, 119, 60), 16 + 100);
         EXPECT_NEAR(at(with, 119, 60) - at(without, 119, 60), 40, 1.0);
         EXPECT_NEAR(at(with, 122, 60), 16 + 40 * std::exp(-0.5 * 2.5 * 2.5 / 9), 0.51);
         EXPECT_EQ(at(with, 80, 60), at(without, 80, 60));
         EXPECT_EQ(at(with, 150, 60), 16);
       }},
      {"rim fringes: the light ripples about its level inside the rim and rings outside",
       [](Scene& s) {
         s.camera.rimFringes = 0.3;
         s.camera.rimFringePeriod = 4;
       },
       true,
       [](const Raster& with, const Raster& without) {
         int above = 0, below = 0;
         for (int x = 100; x < 119; ++x) {
           above += at(with, x, 60) > at(without, x, 60) + 3;
           below += at(with, x, 60) < at(without, x, 60) - 3;
         }
         EXPECT_GE(above, 2);
         EXPECT_GE(below, 2);
         EXPECT_GT(at(with, 122, 60), 16 + 3);  // a bright ring just outside
         EXPECT_EQ(at(with, 80, 60), 216);
       }},
      {"tilt of 40 degrees about the horizontal: the disc an ellipse, squeezed vertically",
       [](Scene& s) { s.camera.tilt = 40 * kDegree; }, true,
       [](const Raster& with, const Raster& without) {
         EXPECT_EQ(extent(with, true), extent(without, true));
         EXPECT_NEAR(extent(with, false), 80 * std::cos(40 * kDegree), 1.0);
       }},
      {"tilt about the vertical: squeezed horizontally",
       [](Scene& s) {
         s.camera.tilt = 40 * kDegree;
         s.camera.tiltAxis = 90 * kDegree;
       },
       true,
       [](const Raster& with, const Raster& without) {
         EXPECT_EQ(extent(with, false), extent(without, false));
         EXPECT_NEAR(extent(with, true), 80 * std::cos(40 * kDegree), 1.0);
       }},
      {"tilt seen from 4 disc radii: the far side smaller, the ellipse off the centre",
       [](Scene& s) {
         s.camera.tilt = 40 * kDegree;
         s.camera.distance = 4;
       },
       true,
       [](const Raster& with, const Raster& without) {
         EXPECT_EQ(extent(with, true), extent(without, true));
         int above = 0, below = 0;
         for (int y = 0; y < 120; ++y) (y < 60 ? above : below) += at(with, 80, y) > 100;
         // The rim across the axis at R cos / (1 -+ sin / 4) from the centre's image.
         const double c = std::cos(40 * kDegree), s = std::sin(40 * kDegree);
         EXPECT_NEAR(above, 40 * c / (1 - s / 4), 1.0);
         EXPECT_NEAR(below, 40 * c / (1 + s / 4), 1.0);
       }},
      {"a pinhole passes the area of its disc beyond the knife",
       [](Scene& s) { s.sourceShape = SourceShape::Pinhole; }, false,
       [](const Raster& with, const Raster& without) {
         EXPECT_EQ(at(without, 80, 60), 16 + 150);  // the slit: 0.75
         const double t = 0.5;
         const double share = 1 - (std::acos(t) - t * std::sqrt(1 - t * t)) / M_PI;
         EXPECT_NEAR(at(with, 80, 60), 16 + 200 * share, 0.51);
       },
       [](Scene& s) { s.knifeLateral = -0.05; }},  // the image's centre s / 4 past the edge
      {"an LED passes the Gaussian's share beyond the knife",
       [](Scene& s) {
         s.sourceShape = SourceShape::Led;
         s.knifeLateral = -0.05;  // one standard deviation past the edge
       },
       false,
       [](const Raster& with, const Raster&) {
         EXPECT_NEAR(at(with, 80, 60), 16 + 200 * 0.841345, 0.51);
       }},
      {"a tint makes an RGB picture, each channel scaled",
       [](Scene& s) {
         s.camera.tint[1] = 0.5;
         s.camera.tint[2] = 0.25;
       },
       true,
       [](const Raster& with, const Raster&) {
         ASSERT_EQ(with.channels, 3);
         EXPECT_EQ(at(with, 80, 60, 0), 216);
         EXPECT_EQ(at(with, 80, 60, 1), 108);
         EXPECT_EQ(at(with, 80, 60, 2), 54);
       }},
      {"a frame that cuts the disc", [](Scene& s) { s.disc.x = 140; }, true,
       [](const Raster& with, const Raster&) {
         EXPECT_EQ(at(with, 159, 60), 216);
         EXPECT_EQ(extent(with, true), 60);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene = small();
    c.both(scene);
    const Raster without = simulate(sphere(), scene, 0, c.withdrawn);
    c.set(scene);
    const Raster with = simulate(sphere(), scene, 0, c.withdrawn);
    c.check(with, without);
  }
}

TEST(Camera, AKnifeTurnedTurnsTheShadow) {
  // 1 mm past the centre of curvature a sphere's shadow is a ramp across the knife's edge:
  // at 30.5 pixels either side of the centre along a direction at angle a to the edge's
  // normal, the light differs by 200 x 2 |rho| cos(a) / s.
  const double rho = std::abs(sphere().rho(30.5 / 40 * 100, 1));
  for (double angle : {0.0, 3.0, 20.0, 90.0}) {
    SCOPED_TRACE(angle);
    Scene scene = small();
    scene.knifeAngle = angle * kDegree;
    const Raster r = simulate(sphere(), scene, 1);
    const double step = 200 * 2 * rho / scene.sourceWidth;
    EXPECT_NEAR(std::abs(at(r, 110, 60) - at(r, 49, 60)), step * std::cos(angle * kDegree), 1.5);
    EXPECT_NEAR(std::abs(at(r, 80, 90) - at(r, 80, 29)), step * std::sin(angle * kDegree), 1.5);
  }
}

TEST(Camera, DustLiesInTheSamePlaceInEveryPicture) {
  // Dust darkens the mirror by the same factor whatever the knife passes; another seed
  // puts it elsewhere.
  Scene clean = small();
  Scene dusty = clean;
  dusty.camera.dust = 20;
  Scene elsewhere = dusty;
  elsewhere.camera.dustSeed = 8;
  const auto factor = [](const Raster& with, const Raster& without, int x, int y) {
    return (at(with, x, y) - 16.0) / (at(without, x, y) - 16.0);
  };
  const Raster litClean = simulate(sphere(), clean, 0, true),
               lit = simulate(sphere(), dusty, 0, true);
  const Raster halfClean = simulate(sphere(), clean, 0), half = simulate(sphere(), dusty, 0);
  const Raster moved = simulate(sphere(), elsewhere, 0, true);
  int specked = 0, differ = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (std::hypot(x + 0.5 - 80, y + 0.5 - 60) > 39) continue;
      const double f = factor(lit, litClean, x, y);
      specked += f < 0.9;
      EXPECT_NEAR(factor(half, halfClean, x, y), f, 0.02) << x << ", " << y;
      differ += (f < 0.9) != (factor(moved, litClean, x, y) < 0.9);
    }
  }
  EXPECT_GT(specked, 20);
  EXPECT_GT(differ, 20);
}

TEST(Camera, ToneCurvesRunFromBlackToWhiteAndRise) {
  for (Tone tone : {Tone::Linear, Tone::Srgb, Tone::Gamma, Tone::SCurve}) {
    Camera camera;
    camera.tone = tone;
    EXPECT_NEAR(toneCurve(camera, 0), 0, 1e-12);
    EXPECT_NEAR(toneCurve(camera, 1), 1, 1e-12);
    EXPECT_NEAR(toneCurve(camera, 1.3), 1, 1e-12);  // clipped at white
    for (double x = 0.01; x < 1; x += 0.01) {
      EXPECT_GT(toneCurve(camera, x), toneCurve(camera, x - 0.01)) << x;
    }
  }
}

}  // namespace
}  // namespace cuchilla::analysis
