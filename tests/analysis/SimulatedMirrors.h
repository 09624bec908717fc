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

// Pictures every 0.1 mm from 0.3 mm before the first zone's null to 0.3 mm past the last's,
// and a reference with the knife withdrawn.
// A scene's frame, 1.35 by 1.2 discs of `discDiameter` pixels, the disc up to 10 pixels off
// its centre each way (two draws of rng), on a mirror of `mirrorRadius`.
inline Scene framedScene(double discDiameter, double mirrorRadius, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Scene scene;
  scene.width = static_cast<int>(discDiameter * 1.35);
  scene.height = static_cast<int>(discDiameter * 1.2);
  scene.disc = {scene.width / 2.0 + 20 * (u(rng) - 0.5), scene.height / 2.0 + 20 * (u(rng) - 0.5),
                discDiameter / 2};
  scene.mirrorRadius = mirrorRadius;
  return scene;
}

inline SimulatedSeries simulateSeries(const SimulatedMirror& m, const PictureConditions& c,
                                      std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const Optics optics(m.surface, m.source);
  Scene scene = framedScene(c.discDiameter, m.diameter / 2, rng);
  scene.sourceWidth = 0.15;
  scene.knifeLateral = 0.02 * (2 * u(rng) - 1);
  scene.gradient = c.gradient;
  scene.gradientAngle = 2 * M_PI * u(rng);
  scene.noise = c.noise;
  SimulatedSeries series;
  series.disc = scene.disc;
  auto finish = [&](Raster r) {
    if (c.jpegQuality <= 0) return r;
    return images::decodeImage(images::encodeJpeg(r, c.jpegQuality), "simulated");
  };
  scene.seed = static_cast<std::uint32_t>(rng());
  series.reference = finish(simulate(optics, scene, 0, true));
  const double first = *std::min_element(m.readings.begin(), m.readings.end()) - 0.3;
  const double last = *std::max_element(m.readings.begin(), m.readings.end()) + 0.3;
  for (double p = first; p <= last + 1e-9; p += 0.1) {
    scene.seed = static_cast<std::uint32_t>(rng());
    series.pictures.push_back(finish(simulate(optics, scene, p)));
    series.positions.push_back(p);
  }
  return series;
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
