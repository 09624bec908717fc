// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/History.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cuchilla::report {

namespace {

// A profile, linear between its edges, at r (within them).
double at(const std::vector<double>& radii, const std::vector<double>& heights, double r) {
  const auto upper = std::upper_bound(radii.begin(), radii.end(), r);
  if (upper == radii.begin()) return heights.front();
  if (upper == radii.end()) return heights.back();
  const std::size_t j = static_cast<std::size_t>(upper - radii.begin());
  const double t = (r - radii[j - 1]) / (radii[j] - radii[j - 1]);
  return heights[j - 1] + t * (heights[j] - heights[j - 1]);
}

double mm(double length, Units units) {
  return length / unitsPerMm(units);
}

}  // namespace

History makeHistory(std::vector<HistoryTest> tests) {
  std::stable_sort(tests.begin(), tests.end(), [](const HistoryTest& a, const HistoryTest& b) {
    const auto& da = a.report.input.date;
    const auto& db = b.report.input.date;
    if (!da || !db) return da.has_value() && !db;  // the undated last
    return da->key() < db->key();
  });
  return {std::move(tests)};
}

const HistoryTest* undatedTest(const std::vector<HistoryTest>& tests) {
  for (const HistoryTest& test : tests) {
    if (!test.report.input.date) return &test;
  }
  return nullptr;
}

std::optional<MirrorMismatch> differentMirror(const std::vector<HistoryTest>& tests) {
  if (tests.empty()) return std::nullopt;
  const HistoryTest& first = tests.front();
  const TestInput& a = first.report.input;
  for (const HistoryTest& test : tests) {
    const TestInput& b = test.report.input;
    const double da = mm(a.diameter, a.units), db = mm(b.diameter, b.units);
    // The same diameter, in whichever unit: to a micrometre.
    if (std::fabs(da - db) > 1e-3) return MirrorMismatch{&first, &test, true, da, db};
    const double ra = mm(a.radiusOfCurvature, a.units), rb = mm(b.radiusOfCurvature, b.units);
    if (std::fabs(ra - rb) > kSameRadiusOfCurvature * ra) {
      return MirrorMismatch{&first, &test, false, ra, rb};
    }
  }
  return std::nullopt;
}

const HistoryTest* mapOfAnotherMirror(const std::vector<HistoryTest>& tests) {
  for (const HistoryTest& test : tests) {
    if (!test.map) continue;
    const double diameter = mm(test.report.input.diameter, test.report.input.units);
    if (!(std::fabs(test.map->diameterMm - diameter) <= kSameRadiusOfCurvature * diameter))
      return &test;
  }
  return nullptr;
}

bool anyMap(const History& history) {
  for (const HistoryTest& test : history.tests)
    if (test.map) return true;
  return false;
}

ProfileChange compareProfiles(const Report& a, const Report& b) {
  const double scale = unitsPerMm(a.input.units) / unitsPerMm(b.input.units);  // B's to A's
  std::vector<double> radiiB;
  for (double r : b.radii) radiiB.push_back(r * scale);
  const double from = std::max(a.radii.front(), radiiB.front());
  const double to = std::min(a.radii.back(), radiiB.back());
  if (!(to > from)) {
    throw InputError(b.input.origin, 0, "edges", "shares no annulus with the first test");
  }
  ProfileChange change;
  for (const std::vector<double>* radii :
       {&a.radii, static_cast<const std::vector<double>*>(&radiiB)}) {
    for (double r : *radii) {
      if (r >= from && r <= to) change.radii.push_back(r);
    }
  }
  change.radii.push_back(from);
  change.radii.push_back(to);
  std::sort(change.radii.begin(), change.radii.end());
  // Edges closer than a millionth of the radius are one edge.
  std::vector<double> radii;
  for (double r : change.radii) {
    if (radii.empty() || r - radii.back() > 1e-6 * to) radii.push_back(r);
  }
  change.radii = radii;
  // The distances of each height's interval below and above it, nm, at r0..rN; none when the
  // test gives no intervals.
  auto spreads = [](const Report& r, std::vector<double>& below, std::vector<double>& above) {
    below = {0};
    above = {0};
    if (r.zones.empty() || r.zones.size() + 1 != r.radii.size()) return false;
    for (std::size_t i = 0; i < r.zones.size(); ++i) {
      const auto& interval = r.zones[i].heightInterval;
      if (!interval) return false;
      below.push_back((r.profile[i + 1] - interval->lo) * r.input.wavelengthNm);
      above.push_back((interval->hi - r.profile[i + 1]) * r.input.wavelengthNm);
    }
    return true;
  };
  std::vector<double> belowA, aboveA, belowB, aboveB;
  const bool intervals = spreads(a, belowA, aboveA) && spreads(b, belowB, aboveB);
  std::vector<double> nmA, nmB;
  for (double v : a.profile) nmA.push_back(v * a.input.wavelengthNm);
  for (double v : b.profile) nmB.push_back(v * b.input.wavelengthNm);
  for (double r : change.radii) {
    change.a.push_back(at(a.radii, nmA, r));
    change.b.push_back(at(radiiB, nmB, r));
    change.change.push_back(change.b.back() - change.a.back());
    if (intervals) {
      // B - A is lowest where B is low and A high.
      const double down = std::hypot(at(radiiB, belowB, r), at(a.radii, aboveA, r));
      const double up = std::hypot(at(radiiB, aboveB, r), at(a.radii, belowA, r));
      change.changeInterval.push_back({change.change.back() - down, change.change.back() + up});
    }
  }
  const auto [low, high] = std::minmax_element(change.change.begin(), change.change.end());
  for (double v : change.change) change.removed.push_back(*high - v);
  change.mostRemovedNm = *high - *low;
  change.radiusMostRemoved = change.radii[static_cast<std::size_t>(low - change.change.begin())];
  return change;
}

}  // namespace cuchilla::report
