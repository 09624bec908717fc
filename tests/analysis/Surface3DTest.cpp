// SPDX-License-Identifier: GPL-3.0-or-later
// The surface traced in three dimensions: the Zernike terms, the exact reflection against
// the meridional trace and known tilts and focus, and the pictures with the knife turned.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/MapSimulator.h"
#include "analysis/Surface3D.h"
#include "analysis/Zernike.h"

namespace cuchilla::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Zernike, NollsOrderAndNames) {
  struct Case {
    int j, n, m;
    const char* name;
  } cases[] = {{1, 0, 0, "piston"},
               {2, 1, 1, "tilt x"},
               {3, 1, -1, "tilt y"},
               {4, 2, 0, "focus"},
               {5, 2, -2, "astigmatism 45°"},
               {6, 2, 2, "astigmatism 0°"},
               {7, 3, -1, "coma y"},
               {8, 3, 1, "coma x"},
               {9, 3, -3, "trefoil 30°"},
               {10, 3, 3, "trefoil 0°"},
               {11, 4, 0, "spherical"},
               {12, 4, 2, "secondary astigmatism 0°"},
               {13, 4, -2, "secondary astigmatism 45°"},
               {16, 5, 1, "secondary coma x"},
               {22, 6, 0, "secondary spherical"},
               {28, 6, 6, "hexafoil 0°"},
               {29, 7, -1, "tertiary coma y"},
               {37, 8, 0, "tertiary spherical"}};
  for (const Case& c : cases) {
    const ZernikeIndex z = nollIndex(c.j);
    EXPECT_EQ(z.n, c.n) << c.j;
    EXPECT_EQ(z.m, c.m) << c.j;
    EXPECT_EQ(zernikeName(c.j), c.name) << c.j;
  }
  EXPECT_THROW(nollIndex(0), std::invalid_argument);
  EXPECT_THROW(zernike(38, 0, 0), std::invalid_argument);
}

TEST(Zernike, TermsAreOrthonormalOverTheDiscAndTheirGradientIsTheirDerivative) {
  // The mean over a fine polar grid (midpoints in r^2 and in angle) of Z_i Z_j is the identity.
  constexpr int kRings = 200, kSpokes = 256;
  double gram[kMaxNoll + 1][kMaxNoll + 1] = {};
  for (int a = 0; a < kRings; ++a) {
    const double r = std::sqrt((a + 0.5) / kRings);
    for (int b = 0; b < kSpokes; ++b) {
      const double phi = 2 * kPi * (b + 0.5) / kSpokes;
      double value[kMaxNoll + 1];
      for (int j = 1; j <= kMaxNoll; ++j)
        value[j] = zernike(j, r * std::cos(phi), r * std::sin(phi)).value;
      for (int i = 1; i <= kMaxNoll; ++i)
        for (int j = i; j <= kMaxNoll; ++j) gram[i][j] += value[i] * value[j] / (kRings * kSpokes);
    }
  }
  for (int i = 1; i <= kMaxNoll; ++i)
    for (int j = i; j <= kMaxNoll; ++j)
      EXPECT_NEAR(gram[i][j], i == j ? 1 : 0, 2e-3) << i << "," << j;
  // Astigmatism's forms, and every gradient against a central difference (the centre too).
  EXPECT_NEAR(zernike(5, 0.6 * std::cos(0.3), 0.6 * std::sin(0.3)).value,
              std::sqrt(6.0) * 0.36 * std::sin(0.6), 1e-12);
  EXPECT_NEAR(zernike(6, 0.6 * std::cos(0.3), 0.6 * std::sin(0.3)).value,
              std::sqrt(6.0) * 0.36 * std::cos(0.6), 1e-12);
  for (int j = 1; j <= kMaxNoll; ++j) {
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.31, -0.52}, {-0.7, 0.6}}) {
      const ZernikeValue v = zernike(j, x, y);
      const double h = 1e-6;
      EXPECT_NEAR(v.dx, (zernike(j, x + h, y).value - zernike(j, x - h, y).value) / (2 * h), 1e-5)
          << j;
      EXPECT_NEAR(v.dy, (zernike(j, x, y + h).value - zernike(j, x, y - h).value) / (2 * h), 1e-5)
          << j;
    }
  }
}

TEST(Trace3D, OnASurfaceOfRevolutionIsTheMeridionalTraceTurnedAboutTheAxis) {
  std::vector<double> radii, heights;
  for (int i = 0; i <= 10; ++i) {
    radii.push_back(10.0 * i);
    heights.push_back(150e-6 * std::exp(-std::pow((10.0 * i - 60) / 15, 2)));
  }
  for (Source source : {Source::Moving, Source::Fixed}) {
    for (double conic : {-1.0, 0.0, -0.6}) {
      const Surface surface{1600, conic, radii, heights};
      const Optics optics(surface, source);
      const Trace3D trace(Surface3D{surface, 100, {}}, source);
      for (double r : {5.0, 37.0, 72.0, 99.0}) {
        for (double phi : {0.0, 0.7, 2.0, 4.1}) {
          for (double position : {-0.5, 0.8, 2.4}) {
            const Offset t = trace.offset(r * std::cos(phi), r * std::sin(phi), position);
            const double rho = optics.rho(r, position);
            EXPECT_NEAR(t[0], rho * std::cos(phi), 1e-10);
            EXPECT_NEAR(t[1], rho * std::sin(phi), 1e-10);
          }
        }
      }
    }
  }
}

TEST(Trace3D, ATiltThrowsTheLightTwiceItsAngleAndFocusMovesTheCentreOfCurvature) {
  // A sphere with the source at its centre sends every ray back to it; a tilt of slope g
  // along x (Z2 = 2 x / a) turns the reflected rays by 2g: T = -2 R g, the same everywhere
  // but for terms of order (r / R)^2.
  const double R = 2000, a = 100;
  const double g = 2e-6;  // the slope: 200 nm over the radius
  const Trace3D tilted(Surface3D{Surface{R, 0, {}, {}}, a, {{2, g * a / 2}}}, Source::Fixed);
  const Trace3D turned(Surface3D{Surface{R, 0, {}, {}}, a, {{3, g * a / 2}}}, Source::Fixed);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {40.0, -30.0}, {-90.0, 20.0}}) {
    const Offset t = tilted.offset(x, y, 0);
    EXPECT_NEAR(t[0], -2 * R * g, 5e-3 * 2 * R * g) << x << "," << y;
    EXPECT_NEAR(t[1], 0, 5e-3 * 2 * R * g);
    const Offset u = turned.offset(x, y, 0);
    EXPECT_NEAR(u[0], 0, 5e-3 * 2 * R * g);
    EXPECT_NEAR(u[1], -2 * R * g, 5e-3 * 2 * R * g);
  }
  // Focus c Z4 = c sqrt 3 (2 rho^2 - 1) deepens the sphere: 1/R' = 1/R + 4 sqrt 3 c / a^2,
  // so a moving source and knife meet every ray again at P = R' - R (but for the spherical
  // aberration of the surface, no longer quite a sphere).
  const double c = 100e-6;
  const Trace3D focused(Surface3D{Surface{R, 0, {}, {}}, a, {{4, c}}}, Source::Moving);
  const double shift = 1 / (1 / R + 4 * std::sqrt(3.0) * c / (a * a)) - R;
  for (double r : {10.0, 50.0, 95.0}) {
    const Offset at = focused.offset(r, 0, shift);
    const Offset before = focused.offset(r, 0, 0);
    EXPECT_LT(std::abs(at[0]), 1e-2 * std::abs(before[0])) << r;
  }
  EXPECT_THROW(Trace3D(Surface3D{Surface{R, 0, {}, {}}, a, {{38, c}}}, Source::Moving),
               std::invalid_argument);
}

Scene smallScene() {
  Scene scene;
  scene.width = scene.height = 120;
  scene.disc = {60, 60, 50};
  scene.mirrorRadius = 100;
  scene.sourceWidth = 0.2;
  scene.knifeLateral = 0.01;
  return scene;
}

TEST(MapSimulator, KnifeAtZeroDrawsTheMeridionalModelsPicture) {
  const Surface surface{2000, -1, {}, {}};
  const Optics optics(surface, Source::Moving);
  const Trace3D trace(Surface3D{surface, 100, {}}, Source::Moving);
  const Scene scene = smallScene();
  const MapSimulator simulator(trace, scene);
  for (double position : {0.5, 1.2}) {
    const Raster mine = simulator.picture(position, 0);
    const Raster plain = simulate(optics, scene, position);
    int worst = 0;
    for (std::size_t i = 0; i < mine.samples.size(); ++i)
      worst = std::max(worst, std::abs(mine.samples[i] - plain.samples[i]));
    EXPECT_LE(worst, 1) << position;
  }
}

TEST(MapSimulator, TheTurnedKnifeSeesASurfaceOfRevolutionMirroredAboutTheDiagonal) {
  // With n = (0, 1) (up in the map and the picture), the light at the map's (x, y) under the
  // turned knife is that at (y, x) under the upright one: pixel (px, py) is pixel
  // (w - 1 - py, w - 1 - px), the picture mirrored about its anti-diagonal.
  const Trace3D trace(Surface3D{Surface{1800, -0.8, {}, {}}, 100, {}}, Source::Fixed);
  const Scene scene = smallScene();
  const MapSimulator simulator(trace, scene);
  const Raster upright = simulator.picture(1.1, 0), turned = simulator.picture(1.1, 90);
  const int w = scene.width;
  int differ = 0;
  for (int py = 0; py < w; ++py)
    for (int px = 0; px < w; ++px)
      differ += turned.row(py)[px] != upright.row(w - 1 - px)[w - 1 - py];
  EXPECT_EQ(differ, 0);
  // An astigmatism along x is seen by the two knives at different positions: the pictures
  // are no longer each other's mirror images.
  const Trace3D astigmatic(Surface3D{Surface{1800, -0.8, {}, {}}, 100, {{6, 100e-6}}},
                           Source::Fixed);
  const MapSimulator other(astigmatic, scene);
  const Raster a0 = other.picture(1.1, 0), a90 = other.picture(1.1, 90);
  differ = 0;
  for (int py = 0; py < w; ++py)
    for (int px = 0; px < w; ++px) differ += a90.row(py)[px] != a0.row(w - 1 - px)[w - 1 - py];
  EXPECT_GT(differ, 100);
}

}  // namespace
}  // namespace cuchilla::analysis
