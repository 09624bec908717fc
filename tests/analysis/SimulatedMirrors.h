// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Random mirrors and the pictures of their test as the model draws them, for the tests and
// the benchmark of the analysis.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/Optics.h"
#include "analysis/Simulator.h"
#include "images/Images.h"

namespace cuchilla::analysis {

struct SimulatedMirror {
  double diameter = 0, R = 0;
  Source source = Source::Moving;
  Surface surface;
  Zones zones;
  std::vector<double> readings;  // the model's
};

// 150 to 300 mm at f/4 to f/8, 3 to 8 zones, either source; half the mirrors carry zonal
// errors (two smooth bumps of up to a tenth of a wave of 560 nm).
inline SimulatedMirror randomMirror(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  SimulatedMirror m;
  m.diameter = 150 + 150 * u(rng);
  const double focalRatio = 4 + 4 * u(rng);
  m.R = 2 * focalRatio * m.diameter;
  m.source = u(rng) < 0.5 ? Source::Moving : Source::Fixed;
  const int zones = 3 + static_cast<int>(6 * u(rng));
  const double rim = m.diameter / 2;
  m.zones.innerEdge = u(rng) < 0.7 ? 0 : 0.15 * rim * u(rng);
  // Edges of nearly equal area, shifted a little at random.
  for (int i = 1; i <= zones; ++i) {
    const double a2 = m.zones.innerEdge * m.zones.innerEdge;
    const double t = (i + (i < zones ? 0.3 * (u(rng) - 0.5) : 0)) / zones;
    m.zones.edges.push_back(std::sqrt(a2 + t * (rim * rim - a2)));
  }
  m.surface = Surface{m.R, -1, {}, {}};
  if (u(rng) < 0.5) {
    const double wave = 560e-6;
    const double c1 = rim * u(rng), c2 = rim * u(rng);
    const double h1 = wave * 0.1 * (2 * u(rng) - 1), h2 = wave * 0.1 * (2 * u(rng) - 1);
    const double w1 = rim * (0.1 + 0.2 * u(rng)), w2 = rim * (0.1 + 0.2 * u(rng));
    for (int i = 0; i <= 40; ++i) {
      const double r = rim * i / 40;
      m.surface.radii.push_back(r);
      m.surface.heights.push_back(h1 * std::exp(-std::pow((r - c1) / w1, 2)) +
                                  h2 * std::exp(-std::pow((r - c2) / w2, 2)));
    }
  }
  m.readings = Optics(m.surface, m.source).readings(m.zones);
  return m;
}

struct PictureConditions {
  double noise = 4;
  double gradient = 0.2;
  int jpegQuality = 85;  // 0: the raster as drawn
  double discDiameter = 800;
};

struct SimulatedSeries {
  std::vector<Raster> pictures;
  std::vector<double> positions;
  Raster reference;
  Disc disc;
};

// How a simulated series is taken, the same for every test and benchmark that draws one:
// the camera's frame, the disc in it and the mirror's radius (the test's unit), the slit's
// width, the knife edge's offset from the axis, the lighting's gradient across the disc and
// its direction, and the noise; the rest of the scene is Scene's own.
struct SeriesSetUp {
  int width = 0, height = 0;
  Disc disc;
  double mirrorRadius = 0;
  double sourceWidth = Scene{}.sourceWidth, knifeLateral = 0;
  double gradient = 0, gradientAngle = 0, noise = 0;
};

inline Scene sceneOf(const SeriesSetUp& s) {
  Scene scene;
  scene.width = s.width;
  scene.height = s.height;
  scene.disc = s.disc;
  scene.mirrorRadius = s.mirrorRadius;
  scene.sourceWidth = s.sourceWidth;
  scene.knifeLateral = s.knifeLateral;
  scene.gradient = s.gradient;
  scene.gradientAngle = s.gradientAngle;
  scene.noise = s.noise;
  return scene;
}

// The knife's positions of a series: every `step` from `first` to `last` (the last kept
// within rounding), each the one before plus the step, as a dial is read.
inline std::vector<double> positionsEvery(double first, double last, double step) {
  std::vector<double> out;
  for (double p = first; p <= last + 1e-9; p += step) out.push_back(p);
  return out;
}

// A series' set-up in a frame of 1.35 by 1.2 discs of `discDiameter` pixels, the disc up to
// 10 pixels off its centre each way (two draws of rng), on a mirror of `mirrorRadius`.
inline SeriesSetUp framedSetUp(double discDiameter, double mirrorRadius, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  SeriesSetUp s;
  s.width = static_cast<int>(discDiameter * 1.35);
  s.height = static_cast<int>(discDiameter * 1.2);
  s.disc = {s.width / 2.0 + 20 * (u(rng) - 0.5), s.height / 2.0 + 20 * (u(rng) - 0.5),
            discDiameter / 2};
  s.mirrorRadius = mirrorRadius;
  return s;
}

// The pictures of a series at `positions` and its reference (the knife withdrawn), each drawn
// by draw(position, withdrawn) and finished by finish(raster) (a JPEG read back, or as drawn):
// the reference first, then the pictures in their order, so that the draws of a random
// engine the two share come in that order.
template <class Draw, class Finish>
SimulatedSeries drawSeries(const Disc& disc, std::vector<double> positions, Draw&& draw,
                           Finish&& finish) {
  SimulatedSeries series;
  series.disc = disc;
  series.reference = finish(draw(0.0, true));
  for (double p : positions) series.pictures.push_back(finish(draw(p, false)));
  series.positions = std::move(positions);
  return series;
}

// A 200 mm f/5 paraboloid with a moving source and three zones, and the set-up of its small
// pictures: 320 x 260 pixels, the disc 240 across, the knife's edge 0.01 mm off the axis.
inline SimulatedMirror smallMirror() {
  SimulatedMirror m;
  m.diameter = 200;
  m.R = 2000;
  m.surface = Surface{2000, -1, {}, {}};
  m.zones = Zones{0, {40, 70, 100}};
  m.readings = Optics(m.surface, m.source).readings(m.zones);
  return m;
}

inline SeriesSetUp smallSetUp() {
  SeriesSetUp s;
  s.width = 320;
  s.height = 260;
  s.disc = {161.3, 128.7, 120};
  s.mirrorRadius = 100;
  s.knifeLateral = 0.01;
  return s;
}

// The set-up of the benchmarks' pictures of 12 megapixels: 4000 x 3000, the disc 2400 pixels
// across a 300 mm mirror a little off the frame's centre, noise of 4 grey levels and a 20 %
// lighting gradient.
inline SeriesSetUp twelveMegapixelSetUp() {
  SeriesSetUp s;
  s.width = 4000;
  s.height = 3000;
  s.disc = {2003.4, 1497.2, 1200};
  s.mirrorRadius = 150;
  s.noise = 4;
  s.gradient = 0.2;
  return s;
}

// A raster as it comes back from a JPEG of `quality` (0: as drawn).
inline Raster jpegFinished(Raster r, int quality) {
  if (quality <= 0) return r;
  return images::decodeImage(images::encodeJpeg(r, quality), "simulated");
}

// Pictures every 0.1 mm from 0.3 mm before the first zone's null to 0.3 mm past the last's,
// and a reference with the knife withdrawn.
inline SimulatedSeries simulateSeries(const SimulatedMirror& m, const PictureConditions& c,
                                      std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const Optics optics(m.surface, m.source);
  SeriesSetUp setUp = framedSetUp(c.discDiameter, m.diameter / 2, rng);
  setUp.sourceWidth = 0.15;
  setUp.knifeLateral = 0.02 * (2 * u(rng) - 1);
  setUp.gradient = c.gradient;
  setUp.gradientAngle = 2 * M_PI * u(rng);
  setUp.noise = c.noise;
  Scene scene = sceneOf(setUp);
  const double first = *std::min_element(m.readings.begin(), m.readings.end()) - 0.3;
  const double last = *std::max_element(m.readings.begin(), m.readings.end()) + 0.3;
  return drawSeries(
      scene.disc, positionsEvery(first, last, 0.1),
      [&](double p, bool withdrawn) {
        scene.seed = static_cast<std::uint32_t>(rng());
        return simulate(optics, scene, p, withdrawn);
      },
      [&](Raster r) { return jpegFinished(std::move(r), c.jpegQuality); });
}

inline AnalysisRequest requestFor(const SimulatedMirror& m, const SimulatedSeries& s) {
  AnalysisRequest request;
  request.zones = m.zones;
  request.mirrorRadius = m.diameter / 2;
  for (std::size_t i = 0; i < s.pictures.size(); ++i) {
    request.pictures.push_back({&s.pictures[i], s.positions[i]});
  }
  request.reference = &s.reference;
  return request;
}

}  // namespace cuchilla::analysis
