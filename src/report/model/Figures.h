// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of one set of readings on a test's zones: what the report gives for the
// averaged readings, for each set, and for every resampled or simulated set behind the
// intervals. Every height profile is affine in the unknowns (the focus shift c, and for
// the best-fit conic the conic b): its values at the edges r0..rN are a + c * b, and
// between edges it is linear.
#include <optional>
#include <vector>

#include "report/model/ReportReduction.h"

namespace cuchilla::report {

struct Figures {
  double chordSurfaceWaves = 0;
  double bestParabolaShift = 0, bestParabolaSurfaceWaves = 0;
  double rmsShift = 0, rmsSurfaceWaves = 0;
  std::optional<double> bestConic;
  double bestConicRmsSurfaceWaves = 0, bestConicSurfaceWaves = 0;
  std::vector<double> profile;  // surface at r0..rN about the best parabola, waves
};

// Each zone's reading combined over `sets` (their mean or median), leaving set `leftOut`
// out (an index of sets; sets.size() leaves none out).
std::vector<double> averaged(const std::vector<ReadingSet>& sets, std::size_t leftOut,
                             Average average);

// The zones of a test in one convention of the zone radius, and the figures of readings on
// them (the analysis' Zones are the mask's edges alone).
class ZoneFigures {
 public:
  // `given`: each zone's h in place of the convention's (used when one a zone).
  ZoneFigures(const TestInput& input, ZoneRadius zoneRadius, const std::vector<double>& given = {});

  // The figures of readings x (one per zone).
  Figures figures(const std::vector<double>& x) const;

  std::size_t size() const { return h_.size(); }
  const std::vector<double>& radii() const { return radii_; }  // r0..rN
  double h(std::size_t i) const { return h_[i]; }
  double width(std::size_t i) const { return w_[i]; }
  // T_i - T_1 per unit of conic, and the slope factor h_i / (k R^2).
  double relativeTheoretical(std::size_t i) const { return t_[i]; }
  double slopeFactor(std::size_t i) const { return q_[i]; }
  double wavelength() const { return lambda_; }  // in the input's unit

 private:
  using Profile = std::vector<double>;
  Profile errorsProfile(const std::vector<double>& x) const;

  double conic_ = -1, lambda_ = 0;
  std::vector<double> radii_, h_, w_, q_, t_;
  Profile bt_, bc_;  // the profiles per unit of conic and per unit of focus shift
};

}  // namespace cuchilla::report
