// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis measured on pictures a phone at a test stand would take: random mirrors
// (SimulatedMirrors.h), each series drawn under one condition (a camera effect alone at a
// given strength, or several combined), analysed, and the errors against the model's
// readings gathered: their median, 95th percentile and worst, the zones and mirrors
// refused with their causes, and the share of zones whose truth lies within two stated
// standard uncertainties. bench/photo_table.cpp prints the whole table
// (scripts/photo-table.sh); CameraTableTest.cpp holds a few conditions to bounds.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedMirrors.h"
#include "analysis/ToneEstimate.h"

namespace cuchilla::analysis {

// One series' conditions: the scene and camera of every picture, and what varies from
// picture to picture or belongs to the series.
struct SeriesConditions {
  double discDiameter = 600;  // pixels (along the tilt axis)
  Scene scene;                // noise, gradient, source, knife angle, camera...
  double exposureSpread = 0;  // each picture's gain drawn within 1 +- this
  double overExposure = 0;    // > 0: white set at the brightest light / this
  double cut = 0;             // the share of the disc's radius the frame's right edge cuts
  double typedStep = 0;       // > 0: the positions typed rounded to this (mm)
  bool unevenSteps = false;   // steps of 0.04 to 0.16 mm in place of 0.1
  int jpegQuality = 85;       // 0: the raster as drawn
  // The mirror (0: the random mirror's own): its focal ratio, its zones (of equal area) and
  // its central hole's share of the radius.
  double focalRatio = 0;
  int zoneCount = 0;
  double hole = -1;
  SeriesConditions() {
    scene.sourceWidth = 0.15;
    scene.noise = 4;
    scene.gradient = 0.2;
    // Low enough that an effect alone that adds light (a 50 % gradient, a hot spot, the
    // rim's fringes, an exposure 25 % up) stays below white: each is measured by itself.
    scene.brightness = 160;
  }
};

struct Condition {
  std::string name;
  std::function<void(SeriesConditions&)> set;
};

// A random mirror, reshaped as the conditions say, its readings those of its new shape.
inline SimulatedMirror conditionMirror(const SeriesConditions& c, std::mt19937& rng) {
  SimulatedMirror m = randomMirror(rng);
  if (c.focalRatio <= 0 && c.zoneCount <= 0 && c.hole < 0) return m;
  if (c.focalRatio > 0) m.R = m.surface.radiusOfCurvature = 2 * c.focalRatio * m.diameter;
  if (c.zoneCount > 0 || c.hole >= 0) {
    const double rim = m.diameter / 2;
    const int zones = c.zoneCount > 0 ? c.zoneCount : static_cast<int>(m.zones.count());
    m.zones.innerEdge = c.hole >= 0 ? c.hole * rim : m.zones.innerEdge;
    m.zones.edges.clear();
    const double a2 = m.zones.innerEdge * m.zones.innerEdge;
    for (int i = 1; i <= zones; ++i) {
      m.zones.edges.push_back(std::sqrt(a2 + double(i) / zones * (rim * rim - a2)));
    }
  }
  m.readings = Optics(m.surface, m.source).readings(m.zones);
  return m;
}

// The series of one mirror under the conditions: pictures every 0.1 mm (or unevenly) from
// 0.3 mm before the first zone's null to 0.3 mm past the last, a reference, and the
// positions as typed.
inline SimulatedSeries cameraSeries(const SimulatedMirror& m, const SeriesConditions& c,
                                    std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  const Optics optics(m.surface, m.source);
  Scene scene = c.scene;  // the light, the slit and the camera as the conditions say
  const double radius = c.discDiameter / 2;
  const SeriesSetUp frame = framedSetUp(c.discDiameter, m.diameter / 2, rng);
  scene.width = frame.width;
  scene.height = frame.height;
  scene.disc = frame.disc;
  scene.mirrorRadius = frame.mirrorRadius;
  if (c.cut > 0) scene.width = static_cast<int>(std::lround(scene.disc.x + (1 - c.cut) * radius));
  scene.knifeLateral = 0.02 * (2 * u(rng) - 1);
  scene.gradientAngle = 2 * M_PI * u(rng);
  scene.camera.tiltAxis = M_PI * u(rng);
  // The camera behind the knife, at the centre of curvature: R over the mirror's radius.
  scene.camera.distance = m.R / (m.diameter / 2);
  if (c.overExposure > 0) {
    scene.camera.white =
        (scene.background + scene.brightness * (1 + scene.gradient / 2)) / c.overExposure;
  }
  SimulatedSeries series;
  series.disc = scene.disc;
  const auto draw = [&](double position, bool withdrawn) {
    scene.seed = static_cast<std::uint32_t>(rng());
    scene.camera.gain = 1 + c.exposureSpread * (2 * u(rng) - 1);
    Raster r = simulate(optics, scene, position, withdrawn);
    if (c.jpegQuality <= 0) return r;
    return images::decodeImage(images::encodeJpeg(r, c.jpegQuality), "simulated", true);
  };
  series.reference = draw(0, true);
  const double first = *std::min_element(m.readings.begin(), m.readings.end()) - 0.3;
  const double last = *std::max_element(m.readings.begin(), m.readings.end()) + 0.3;
  for (double p = first; p <= last + 1e-9; p += c.unevenSteps ? 0.04 + 0.12 * u(rng) : 0.1) {
    series.pictures.push_back(draw(p, false));
    series.positions.push_back(c.typedStep > 0 ? std::round(p / c.typedStep) * c.typedStep : p);
  }
  return series;
}

// What one condition gave over its mirrors.
struct ConditionResult {
  std::vector<double> errors;  // |found - model| of every zone read, micrometres
  int zones = 0, covered = 0;  // zones read; within two stated standard uncertainties
  int mirrors = 0, refusedMirrors = 0, refusedZones = 0;
  std::map<std::string, int> causes;  // why, and how many times

  double quantile(double q) const {
    if (errors.empty()) return NAN;
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    const double at = q * (sorted.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < sorted.size() ? sorted[i] + (at - i) * (sorted[i + 1] - sorted[i]) : sorted[i];
  }
  double median() const { return quantile(0.5); }
  double p95() const { return quantile(0.95); }
  double worst() const {
    return errors.empty() ? NAN : *std::max_element(errors.begin(), errors.end());
  }
  double coverage() const { return zones ? 100.0 * covered / zones : NAN; }
};

inline std::string causeOf(const AnalysisError& e) {
  using Kind = AnalysisError::Kind;
  switch (e.kind()) {
    case Kind::SizesDiffer:
      return "sizes differ";
    case Kind::NoDisc:
      return "no disc";
    case Kind::NoPictures:
      return "no pictures";
    case Kind::AllBefore:
      return "all before a null";
    case Kind::AllPast:
      return "all past a null";
    case Kind::TooFewUsable:
      return "too few usable";
    case Kind::CutByFrame:
      return "cut by the frame";
    case Kind::OverExposed:
      return "reference white";
    case Kind::DiscOutside:
      return "disc outside the picture";
  }
  return e.what();
}

// The condition over `mirrors` random mirrors, mirror k drawn from seed + k whatever the
// condition (the same mirrors in every condition), on up to `threads` threads.
inline ConditionResult runCondition(const Condition& condition, int mirrors, std::uint32_t seed,
                                    int threads = 1) {
  SeriesConditions c;
  condition.set(c);
  std::vector<ConditionResult> parts(mirrors);
  const auto one = [&](int k) {
    ConditionResult& r = parts[k];
    std::mt19937 rng(seed + static_cast<std::uint32_t>(k));
    const SimulatedMirror m = conditionMirror(c, rng);
    const SimulatedSeries s = cameraSeries(m, c, rng);
    r.mirrors = 1;
    try {
      // The tone curve as a user names it: a phone's own contrast curve is not known to
      // them, so they ask for it to be found from the pictures (sRGB the first guess).
      AnalysisRequest request = requestFor(m, s);
      const Camera& camera = c.scene.camera;
      request.tone = ToneCurve{camera.tone == Tone::SCurve ? Tone::Srgb : camera.tone, camera.gamma,
                               camera.contrast};
      if (camera.tone == Tone::SCurve) request.findTone = estimateTone;
      // Positions rounded to a step are each off by up to half of it, evenly: the user
      // says so (position_uncertainty in the pictures file).
      request.positionUncertainty = c.typedStep / std::sqrt(12.0);
      const Optics target(Surface{m.R, -1, {}, {}}, m.source);  // the test's paraboloid
      request.target = &target;
      const Analysis a = analyse(request);
      std::vector<bool> read(m.readings.size());
      for (const ZoneReading& z : a.zones) {
        const std::size_t i = static_cast<std::size_t>(z.zone - 1);
        if (i >= read.size()) continue;
        read[i] = true;
        const double error = std::abs(z.reading - m.readings[i]);
        r.errors.push_back(1000 * error);
        ++r.zones;
        r.covered += error <= 2 * z.uncertainty;
      }
      const int missing = static_cast<int>(std::count(read.begin(), read.end(), false));
      r.refusedZones += missing;
      for (const AnalysisError& e : a.refused) r.causes[causeOf(e)] += 1;
      const int unsaid = missing - static_cast<int>(a.refused.size());
      if (unsaid > 0) r.causes["zone not given"] += unsaid;
    } catch (const AnalysisError& e) {
      r.refusedMirrors = 1;
      r.refusedZones = static_cast<int>(m.readings.size());
      r.causes[causeOf(e)] = 1;
    }
  };
  std::vector<std::thread> pool;
  const int n = std::max(1, std::min(threads, mirrors));
  for (int t = 0; t < n; ++t) {
    pool.emplace_back([&, t] {
      for (int k = t; k < mirrors; k += n) one(k);
    });
  }
  for (std::thread& t : pool) t.join();
  ConditionResult total;
  for (const ConditionResult& r : parts) {
    total.errors.insert(total.errors.end(), r.errors.begin(), r.errors.end());
    total.zones += r.zones;
    total.covered += r.covered;
    total.mirrors += r.mirrors;
    total.refusedMirrors += r.refusedMirrors;
    total.refusedZones += r.refusedZones;
    for (const auto& [cause, n] : r.causes) total.causes[cause] += n;
  }
  return total;
}

// The conditions of the table: the baseline (noise 4, a 20 % gradient, JPEG 85, grey, the
// lit mirror 160 grey levels above a dark ground of 16),
// each effect alone on it, and a mild and a strong phone combined.
inline std::vector<Condition> cameraConditions() {
  constexpr double degree = M_PI / 180;
  const auto mild = [](SeriesConditions& c) {
    c.scene.camera.tone = Tone::Srgb;
    c.exposureSpread = 0.10;
    c.scene.camera.blur = 1.5;
    c.scene.gradient = 0.3;
    c.scene.camera.vignette = 0.3;
    c.scene.knifeAngle = 1 * degree;
    c.scene.camera.tilt = 5 * degree;
    c.typedStep = 0.01;
    c.jpegQuality = 90;
    c.scene.camera.tint[1] = 0.9, c.scene.camera.tint[2] = 0.75;
    c.scene.sourceShape = SourceShape::Led;
    c.scene.camera.rimGlow = 0.05;
  };
  const auto strong = [](SeriesConditions& c) {
    c.scene.camera.tone = Tone::SCurve;
    c.overExposure = 1.3;
    c.exposureSpread = 0.25;
    c.scene.camera.blur = 3;
    c.scene.gradient = 0.5;
    c.scene.camera.hotSpot = 0.3;
    c.scene.camera.dust = 40;
    c.scene.camera.ghost = 0.05;
    c.scene.knifeAngle = 3 * degree;
    c.scene.camera.tilt = 10 * degree;
    c.jpegQuality = 60;
    c.scene.camera.rimFringes = 0.3;
  };
  return {
      {"clean baseline", [](SeriesConditions&) {}},
      {"noiseless", [](SeriesConditions& c) { c.scene.noise = 0; }},
      {"1500 px disc", [](SeriesConditions& c) { c.discDiameter = 1500; }},
      {"noise 8", [](SeriesConditions& c) { c.scene.noise = 8; }},
      {"sRGB tone", [](SeriesConditions& c) { c.scene.camera.tone = Tone::Srgb; }},
      {"gamma 2.2", [](SeriesConditions& c) { c.scene.camera.tone = Tone::Gamma; }},
      {"S-curve", [](SeriesConditions& c) { c.scene.camera.tone = Tone::SCurve; }},
      {"clipped 1.3x white, 30 % gradient",
       [](SeriesConditions& c) {
         c.overExposure = 1.3;
         c.scene.gradient = 0.3;
       }},
      {"auto-exposure +-10 %", [](SeriesConditions& c) { c.exposureSpread = 0.10; }},
      {"auto-exposure +-25 %", [](SeriesConditions& c) { c.exposureSpread = 0.25; }},
      {"auto-exposure +-25 %, clipping",
       [](SeriesConditions& c) {
         c.exposureSpread = 0.25;
         c.scene.brightness = 220;  // the brightest light up to 1.26 times white
       }},
      {"blur 1.5 px", [](SeriesConditions& c) { c.scene.camera.blur = 1.5; }},
      {"blur 3 px", [](SeriesConditions& c) { c.scene.camera.blur = 3; }},
      {"blur 5 px", [](SeriesConditions& c) { c.scene.camera.blur = 5; }},
      {"gradient 50 %", [](SeriesConditions& c) { c.scene.gradient = 0.5; }},
      {"vignette 30 %", [](SeriesConditions& c) { c.scene.camera.vignette = 0.3; }},
      {"hot spot 30 %", [](SeriesConditions& c) { c.scene.camera.hotSpot = 0.3; }},
      {"40 dust specks", [](SeriesConditions& c) { c.scene.camera.dust = 40; }},
      {"ghost 3 %", [](SeriesConditions& c) { c.scene.camera.ghost = 0.03; }},
      {"ghost 8 %", [](SeriesConditions& c) { c.scene.camera.ghost = 0.08; }},
      {"rim glow 10 %", [](SeriesConditions& c) { c.scene.camera.rimGlow = 0.1; }},
      {"rim fringes 3 px", [](SeriesConditions& c) { c.scene.camera.rimFringes = 0.3; }},
      {"knife turned 1 deg", [=](SeriesConditions& c) { c.scene.knifeAngle = 1 * degree; }},
      {"knife turned 3 deg", [=](SeriesConditions& c) { c.scene.knifeAngle = 3 * degree; }},
      {"camera tilted 5 deg", [=](SeriesConditions& c) { c.scene.camera.tilt = 5 * degree; }},
      {"camera tilted 10 deg", [=](SeriesConditions& c) { c.scene.camera.tilt = 10 * degree; }},
      {"frame cuts 25 % of the radius", [](SeriesConditions& c) { c.cut = 0.25; }},
      {"positions typed to +-0.005 mm", [](SeriesConditions& c) { c.typedStep = 0.01; }},
      {"uneven positions", [](SeriesConditions& c) { c.unevenSteps = true; }},
      {"JPEG q90, tint, 4:2:0",
       [](SeriesConditions& c) {
         c.jpegQuality = 90;
         c.scene.camera.tint[1] = 0.9, c.scene.camera.tint[2] = 0.75;
       }},
      {"JPEG q60", [](SeriesConditions& c) { c.jpegQuality = 60; }},
      {"LED source", [](SeriesConditions& c) { c.scene.sourceShape = SourceShape::Led; }},
      {"pinhole source", [](SeriesConditions& c) { c.scene.sourceShape = SourceShape::Pinhole; }},
      {"f/3.5", [](SeriesConditions& c) { c.focalRatio = 3.5; }},
      {"f/10", [](SeriesConditions& c) { c.focalRatio = 10; }},
      {"10 zones", [](SeriesConditions& c) { c.zoneCount = 10; }},
      {"a hole of 25 % of the radius", [](SeriesConditions& c) { c.hole = 0.25; }},
      {"mild phone combined", mild},
      {"strong phone combined", strong},
  };
}

}  // namespace cuchilla::analysis
