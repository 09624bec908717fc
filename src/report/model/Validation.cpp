// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/Validation.h"

#include <cmath>

namespace cuchilla::report {

namespace {

std::string numbered(const std::string& field, std::size_t index) {
  return field + "[" + std::to_string(index + 1) + "]";
}

}  // namespace

void validate(const TestInput& in, const std::function<int(const std::string&)>& lineOf) {
  auto fail = [&](const std::string& field, const auto& problem) {
    throw InputError(in.origin, lineOf ? lineOf(field) : 0, field, problem);
  };
  auto finite = [&](double v, const std::string& field) {
    if (!std::isfinite(v)) fail(field, "not a finite number");
  };
  finite(in.diameter, "diameter");
  if (!(in.diameter > 0)) fail("diameter", "must be greater than 0");
  finite(in.radiusOfCurvature, "radius_of_curvature");
  if (!(in.radiusOfCurvature > 0)) fail("radius_of_curvature", "must be greater than 0");
  finite(in.conic, "conic");
  finite(in.wavelengthNm, "wavelength_nm");
  if (!(in.wavelengthNm > 0)) fail("wavelength_nm", "must be greater than 0");
  finite(in.innerEdge, "inner_edge");
  if (in.innerEdge < 0) fail("inner_edge", "must not be negative");
  const std::size_t n = in.edges.size();
  static_assert(kMinZones == 2 && kMaxZones == 64, "the message below names the limits");
  if (n < kMinZones || n > kMaxZones) {
    fail("edges", counted("needs from 2 to 64 zone edges, not %lu",
                          "needs from 2 to 64 zone edges, not %lu", n));
  }
  double previous = in.innerEdge;
  for (std::size_t i = 0; i < n; ++i) {
    finite(in.edges[i], numbered("edges", i));
    if (!(in.edges[i] > previous)) {
      fail(numbered("edges", i), i == 0 ? "must be greater than inner_edge"
                                        : "edges must increase from one zone to the next");
    }
    previous = in.edges[i];
  }
  if (in.edges.back() > in.diameter / 2 * (1 + kRimAllowance)) {
    fail(numbered("edges", n - 1),
         "lies past the rim by more than 5 % of the radius (the radius is half the diameter)");
  }
  if (in.sets.empty()) fail("readings", "needs at least one set of readings");
  for (std::size_t s = 0; s < in.sets.size(); ++s) {
    const std::string field = numbered("readings", s) + ".values";
    if (in.sets[s].values.size() != n) {
      fail(field, counted("has %lu reading for %lu zones", "has %lu readings for %lu zones",
                          in.sets[s].values.size(), n));
    }
    for (std::size_t i = 0; i < n; ++i) finite(in.sets[s].values[i], numbered(field, i));
  }
  const auto& u = in.readingUncertainty;
  if (!u.empty() && u.size() != n) {
    fail("reading_uncertainty",
         counted("has %lu value for %lu zones", "has %lu values for %lu zones", u.size(), n));
  }
  for (std::size_t i = 0; i < u.size(); ++i) {
    finite(u[i], numbered("reading_uncertainty", i));
    if (u[i] < 0) fail(numbered("reading_uncertainty", i), "must not be negative");
  }
  if (!std::isfinite(in.yMagnification) || in.yMagnification == 0) {
    fail("y_magnification", "must be a finite number other than 0");
  }
}

}  // namespace cuchilla::report
