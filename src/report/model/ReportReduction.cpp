// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a test: the figures of its averaged readings and of each set (Figures.cpp),
// the zone table with its tolerance band, the classic screens' figure where they apply,
// the warnings and the intervals (Uncertainty.cpp).
#include "report/model/ReportReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/Optics.h"
#include "common/Fault.h"
#include "reduction/Reduction.h"
#include "report/model/Figures.h"
#include "report/model/Statistics.h"
#include "report/model/Uncertainty.h"
#include "report/model/Validation.h"

namespace cuchilla::report {

namespace {

// The classic screens' own reduction, when the test is one they could have reduced: a
// full disc within the rim, one set, a moving source, at most 10 zones at their mid-points,
// millimetres and 5600 A.
bool classicApplies(const TestInput& in, const Options& options) {
  return in.innerEdge == 0 && in.sets.size() == 1 && in.source == Source::Moving &&
         in.edges.size() <= 10 && in.units == Units::Millimetres && in.wavelengthNm == 560 &&
         options.zoneRadius == ZoneRadius::MidPoint && in.edges.back() <= in.diameter / 2;
}

std::optional<ClassicFigure> classicFigure(const TestInput& in) {
  // Values beyond the single range cannot be typed into the screens.
  std::vector<double> values{in.diameter, in.radiusOfCurvature, in.conic, in.yMagnification};
  values.insert(values.end(), in.edges.begin(), in.edges.end());
  values.insert(values.end(), in.sets[0].values.begin(), in.sets[0].values.end());
  for (double v : values) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
  }
  FoucaultTest test;
  test.setup.diameter = static_cast<float>(in.diameter);
  test.setup.focalLength = static_cast<float>(in.radiusOfCurvature / 2);
  test.setup.conicConstant = static_cast<float>(in.conic);
  test.setup.zoneCount = static_cast<float>(in.edges.size());
  test.wavesPerMm = kWavesPerMm;
  test.yMagnification = static_cast<float>(in.yMagnification);
  for (std::size_t i = 0; i < in.edges.size(); ++i) {
    test.zones(static_cast<int>(i) + 1, OuterRadius) = static_cast<float>(in.edges[i]);
    test.zones(static_cast<int>(i) + 1, ObservedReading) = static_cast<float>(in.sets[0].values[i]);
  }
  try {
    reduce(test);
  } catch (const FatalError&) {
    return std::nullopt;  // beyond single precision: the screens give no figure either
  }
  ClassicFigure figure;
  figure.surfaceWaves = static_cast<float>(
      (static_cast<double>(test.maxPlotHeight) - test.minPlotHeight) / test.yMagnification);
  figure.oneOverN = std::fabs(test.lambdaFraction);
  return figure;
}

// The focus c of the tolerance band: the one that minimises the largest ratio
// |e_i + c| / T_i. That ratio is convex and piecewise linear in c, least where the
// ratios of a zone above and one below are equal, and every such c is tried.
double bandShift(const std::vector<ZoneRow>& zones) {
  auto worst = [&](double c) {
    double w = 0;
    for (const ZoneRow& z : zones) w = std::max(w, std::fabs(z.error + c) / z.tolerance);
    return w;
  };
  double best = -zones.front().error, bestWorst = worst(best);
  for (const ZoneRow& a : zones) {
    for (const ZoneRow& b : zones) {
      const double c =
          -(a.error * b.tolerance + b.error * a.tolerance) / (a.tolerance + b.tolerance);
      const double w = worst(c);
      if (w < bestWorst) {
        best = c;
        bestWorst = w;
      }
    }
  }
  return best;
}

// The input without the sets `drop` names (their numbers checked), and the numbers of the
// sets kept.
TestInput withoutSets(const TestInput& in, const std::vector<std::size_t>& drop,
                      std::vector<std::size_t>& kept, std::vector<NumberedSet>& dropped) {
  const std::size_t count = in.sets.size();
  for (std::size_t number : drop) {
    if (number < 1 || number > count) {
      throw InputError(in.origin, 0, "--drop-set",
                       counted("the test has %lu set, not %lu", "the test has %lu sets, not %lu",
                               count, number));
    }
  }
  TestInput used = in;
  used.sets.clear();
  for (std::size_t s = 0; s < count; ++s) {
    if (std::find(drop.begin(), drop.end(), s + 1) != drop.end()) {
      dropped.push_back({s + 1, in.sets[s].name});
    } else {
      used.sets.push_back(in.sets[s]);
      kept.push_back(s + 1);
    }
  }
  if (used.sets.empty()) throw InputError(in.origin, 0, "--drop-set", "leaves no set");
  return used;
}

// The input with the reading uncertainty `stated` (one value for every zone, or one per
// zone) in place of its own, the values checked; the input as it is when none is stated.
TestInput withStatedUncertainty(const TestInput& in, const std::vector<double>& stated) {
  if (stated.empty()) return in;
  const std::size_t n = in.edges.size();
  const char* field = "--reading-uncertainty";
  if (stated.size() != 1 && stated.size() != n) {
    throw InputError(
        in.origin, 0, field,
        counted("has %lu value for %lu zones", "has %lu values for %lu zones", stated.size(), n));
  }
  for (double u : stated) {
    if (!std::isfinite(u)) throw InputError(in.origin, 0, field, "not a finite number");
    if (u < 0) throw InputError(in.origin, 0, field, "must not be negative");
  }
  TestInput out = in;
  out.readingUncertainty = stated.size() == n ? stated : std::vector<double>(n, stated[0]);
  return out;
}

// The zones' readings combined over the sets but set `leftOut`, each zone's spread and
// whether it is an outlier (its spread more than three times the median spread).
struct Combined {
  std::vector<double> readings, spreads;
  std::vector<bool> outliers;
};

Combined combined(const std::vector<ReadingSet>& sets, std::size_t leftOut, Average average) {
  Combined c;
  c.readings = averaged(sets, leftOut, average);
  for (std::size_t i = 0; i < c.readings.size(); ++i) {
    std::vector<double> zone;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (s != leftOut) zone.push_back(sets[s].values[i]);
    }
    c.spreads.push_back(sampleDeviation(zone));
  }
  const double typical = median(c.spreads);
  for (double spread : c.spreads) c.outliers.push_back(spread > 3 * typical);
  return c;
}

// The set (an index of in.sets) whose readings lie far from the others, as Report::farSet.
std::optional<std::size_t> farSet(const TestInput& in, const ZoneFigures& zones,
                                  const Combined& all, Average average) {
  if (in.sets.size() < 2) return std::nullopt;
  std::optional<std::size_t> found;
  double least = 0;
  for (std::size_t s = 0; s < in.sets.size(); ++s) {
    const Combined without = combined(in.sets, s, average);
    bool clears = true;
    for (std::size_t i = 0; i < all.outliers.size(); ++i)
      clears = clears && !(all.outliers[i] && without.outliers[i]);
    if (!clears) continue;
    const double pv = zones.figures(without.readings).bestParabolaSurfaceWaves;
    if (!found || pv < least) {
      found = s;
      least = pv;
    }
  }
  return found;
}

}  // namespace

double strehlOfSurfaceRms(double surfaceRmsWaves) {
  const double phase = 2 * M_PI * 2 * surfaceRmsWaves;
  return std::exp(-phase * phase);
}

std::vector<double> exactBalanceRadii(const TestInput& test) {
  const analysis::Optics target(analysis::Surface{test.radiusOfCurvature, test.conic, {}, {}},
                                test.source);
  const double k = test.source == Source::Fixed ? 2 : 1;
  const double perH2 = -test.conic * k / (2 * test.radiusOfCurvature);
  std::vector<double> radii;
  double a = test.innerEdge;
  for (double b : test.edges) {
    const double h2 = target.reading(a, b) / perH2;
    if (!std::isfinite(h2) || h2 <= 0 || std::abs(test.conic) < 1e-6) return {};
    radii.push_back(std::sqrt(h2));
    a = b;
  }
  return radii;
}

Report reduceReport(const TestInput& given, const Options& givenOptions) {
  validate(given, {});
  Report report;
  Options options = givenOptions;
  const TestInput in = withoutSets(withStatedUncertainty(given, options.readingUncertainty),
                                   options.dropSets, report.setNumbers, report.droppedSets);
  report.input = in;
  if (options.zoneRadius == ZoneRadius::Balance && options.balanceRadii.empty())
    options.balanceRadii = exactBalanceRadii(in);
  report.options = options;
  const std::size_t n = in.edges.size();
  const ZoneFigures zones(
      in, options.zoneRadius,
      options.zoneRadius == ZoneRadius::Balance ? options.balanceRadii : std::vector<double>{});
  report.wavelength = zones.wavelength();
  report.radii = zones.radii();
  if (in.edges.back() > in.diameter / 2) {
    report.warnings.push_back(
        {"edges[" + std::to_string(n) + "]", in.edges.back(), in.diameter / 2});
  }

  // The readings of each zone combined over the sets.
  const Combined all = combined(in.sets, in.sets.size(), options.average);
  const std::vector<double>& x = all.readings;
  report.zones.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ZoneRow& row = report.zones[i];
    for (const ReadingSet& set : in.sets) row.readings.push_back(set.values[i]);
    row.reading = x[i];
    row.spread = all.spreads[i];
    row.outlier = all.outliers[i];
  }
  if (std::find(all.outliers.begin(), all.outliers.end(), true) != all.outliers.end()) {
    if (const auto far = farSet(in, zones, all, options.average))
      report.farSet = NumberedSet{report.setNumbers[*far], in.sets[*far].name};
  }

  const Figures f = zones.figures(x);
  report.chordSurfaceWaves = f.chordSurfaceWaves;
  if (classicApplies(in, options)) report.classic = classicFigure(in);
  report.bestParabolaShift = f.bestParabolaShift;
  report.bestParabolaSurfaceWaves = f.bestParabolaSurfaceWaves;
  report.profile = f.profile;
  report.rmsShift = f.rmsShift;
  report.rmsSurfaceWaves = f.rmsSurfaceWaves;
  report.strehl = strehlOfSurfaceRms(f.rmsSurfaceWaves);
  report.bestConic = f.bestConic;
  report.bestConicRmsSurfaceWaves = f.bestConicRmsSurfaceWaves;
  report.bestConicSurfaceWaves = f.bestConicSurfaceWaves;

  // Per zone, about the best parabola, and the tolerance band: T_i = k R rho / h_i with
  // rho = 1.22 lambda F / D, the radius of the Airy disc.
  const double k = in.source == Source::Fixed ? 2 : 1;
  const double rho = 1.22 * zones.wavelength() * (in.radiusOfCurvature / 2) / in.diameter;
  for (std::size_t i = 0; i < n; ++i) {
    ZoneRow& row = report.zones[i];
    row.h = zones.h(i);
    row.width = zones.width(i);
    row.theoretical = -k * in.conic * row.h * row.h / (2 * in.radiusOfCurvature);
    row.error = in.conic * zones.relativeTheoretical(i) - x[i];
    row.slope = (row.error + f.bestParabolaShift) * zones.slopeFactor(i) / zones.wavelength();
    row.height = report.profile[i + 1];
    row.tolerance = k * in.radiusOfCurvature * rho / row.h;
  }
  report.bandShift = bandShift(report.zones);
  for (ZoneRow& row : report.zones) {
    row.bandReading = row.error + report.bandShift;
    row.inside = std::fabs(row.bandReading) <= row.tolerance * (1 + 1e-12);
    report.allInside = report.allInside && row.inside;
  }

  // Each set on its own.
  for (const ReadingSet& set : in.sets) {
    const Figures own = zones.figures(set.values);
    report.sets.push_back(
        {set.name, own.bestParabolaSurfaceWaves, own.rmsSurfaceWaves, own.profile});
  }

  // Lengths so far apart in scale that the arithmetic overflows or underflows give no
  // figure at all, rather than infinities and NaN in the report.
  std::vector<double> figures{report.chordSurfaceWaves,
                              report.bestParabolaSurfaceWaves,
                              report.bestParabolaShift,
                              report.rmsSurfaceWaves,
                              report.rmsShift,
                              report.strehl,
                              report.bestConicRmsSurfaceWaves,
                              report.bestConicSurfaceWaves,
                              report.bandShift};
  if (report.bestConic) figures.push_back(*report.bestConic);
  for (const ZoneRow& row : report.zones) {
    figures.insert(figures.end(), {row.h, row.theoretical, row.reading, row.spread, row.error,
                                   row.slope, row.height, row.tolerance, row.bandReading});
  }
  for (const SetFigures& set : report.sets) {
    figures.insert(figures.end(), {set.bestParabolaSurfaceWaves, set.surfaceRmsWaves});
  }
  for (double v : figures) {
    if (!std::isfinite(v)) {
      throw InputError(in.origin, 0, "input",
                       "the lengths and readings are too far apart in scale to be reduced");
    }
  }
  estimateUncertainty(zones, report);
  return report;
}

}  // namespace cuchilla::report
