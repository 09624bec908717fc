// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The knife-edge test in the meridional plane, traced exactly: the ray from the source to
// the surface point at radius r, reflected about the surface normal, meets the knife's
// plane at the signed radial offset rho(r, P) (positive on the point's own side of the
// axis) for the knife at position P. Lengths are in the test's unit; P = 0 puts the knife
// at the paraxial centre of curvature, larger P farther from the mirror. The definitions
// are in docs/photos.md.
#include <vector>

#include "analysis/Source.h"

namespace cuchilla::analysis {

// A surface: the conic of vertex radius R and conic constant K, plus heights added at the
// given radii (towards the centre of curvature, the glass higher), joined by a natural
// cubic spline. No heights: the conic alone.
struct Surface {
  double radiusOfCurvature = 0;
  double conic = -1;
  std::vector<double> radii;    // increasing
  std::vector<double> heights;  // one per radius
};

// The zones of a test: r0 (innerEdge) < r1 < ... < rN.
struct Zones {
  double innerEdge = 0;
  std::vector<double> edges;
  std::size_t count() const { return edges.size(); }
  double inner(std::size_t i) const { return i == 0 ? innerEdge : edges[i - 1]; }
  double outer(std::size_t i) const { return edges[i]; }
};

class Optics {
 public:
  Optics(Surface surface, Source source);

  double sag(double r) const;    // the surface's height at r
  double slope(double r) const;  // its derivative
  // The ray's offset at the knife's plane, for the knife at position P.
  double rho(double r, double position) const;

  // The reading of the zone from a to b: the knife position at which the mean of rho over
  // the annulus (weighted by area) is zero, where its two windows pass equal light.
  double reading(double a, double b) const;
  std::vector<double> readings(const Zones& zones) const;

  double radiusOfCurvature() const { return surface_.radiusOfCurvature; }
  Source source() const { return source_; }

 private:
  double balance(double a, double b, double position) const;  // integral of rho r dr

  Surface surface_;
  Source source_;
  std::vector<double> second_;  // the spline's second derivatives at the radii
};

}  // namespace cuchilla::analysis
