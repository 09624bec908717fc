// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A mirror's history: its tests over the weeks of figuring, each reduced, in date order,
// and the change of the profile from one test to another.
#include <optional>
#include <string>
#include <vector>

#include "report/model/ReportReduction.h"
#include "report/model/TestDate.h"

namespace cuchilla::report {

// The astigmatism of a test's surface map, as its map's JSON gives it.
struct MapAstigmatism {
  std::string file;        // the map's JSON
  double nm = 0;           // wavefront P-V
  double axisDegrees = 0;  // the meridian of the shortest radius of curvature, 0-180
  double diameterMm = 0;   // of the mirror mapped: the map's cells across times their size
};

struct HistoryTest {
  int entry = 0;                      // the entry of a test record, 1-based; 0 for a TOML test
  Report report;                      // its input: the file, the date, the notes
  std::optional<MapAstigmatism> map;  // when the test names its surface map
};

struct History {
  std::vector<HistoryTest> tests;  // oldest first
};

// Two tests that are not of one mirror: the diameters differ, or R by more than 0.5 %.
struct MirrorMismatch {
  const HistoryTest* first = nullptr;
  const HistoryTest* other = nullptr;
  bool diameter = false;  // else R
  double firstMm = 0, otherMm = 0;
};

inline constexpr double kSameRadiusOfCurvature = 0.005;

// Puts the tests in date order: tests of one date in the order given, the undated last.
History makeHistory(std::vector<HistoryTest> tests);
// The first pair of tests (the first test and another) that are not of one mirror.
std::optional<MirrorMismatch> differentMirror(const std::vector<HistoryTest>& tests);
// The first test whose map is not of its mirror: the map's diameter more than 0.5 % from the
// test's (the map's cells cover the whole disc, so the two agree but for rounding).
const HistoryTest* mapOfAnotherMirror(const std::vector<HistoryTest>& tests);
// Whether any test has a map (the history then shows the astigmatism).
bool anyMap(const History& history);
// The first test without a date, which a history cannot place.
const HistoryTest* undatedTest(const std::vector<HistoryTest>& tests);

// The profile of B less that of A, both about their best parabolas, at every edge of
// either test where both have glass to compare (r0 the larger of the two inner edges,
// rN the smaller of the outer): each profile linear between its edges, as the reduction
// has it. Radii in A's unit; heights of the surface in nm. Each profile is about its own
// reference, so the change is known up to a constant: the glass taken off is the change
// lowered until it touches 0 at its highest point, the least removal that explains it.
struct ProfileChange {
  std::vector<double> radii;
  std::vector<double> a, b;     // each profile there, nm
  std::vector<double> change;   // b - a, nm
  std::vector<double> removed;  // max(change) - change, nm: 0 where the least came off
  // The interval of the change at each radius, at the tests' confidence, where both tests
  // give the intervals of their heights: each end of B's and A's combined as independent,
  // root of the sum of squares of their distances from the height (0 at r0, where every
  // profile is 0 by definition); an interval between edges is interpolated.
  std::vector<Interval> changeInterval;
  double mostRemovedNm = 0, radiusMostRemoved = 0;
};

// InputError (on B's file) when the tests share no annulus to compare.
ProfileChange compareProfiles(const Report& a, const Report& b);

}  // namespace cuchilla::report
