// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The knife-edge test of a surface that need not be one of revolution, traced exactly in
// three dimensions: the ray from the source to the surface point (x, y), reflected about
// the surface's normal there, meets the knife's plane at the transverse offset T(x, y, P).
// The map's coordinates: x to the right and y up as seen from behind the knife, in the
// test's unit from the mirror's centre; heights towards the centre of curvature. The
// definitions are in docs/map.md.
#include <array>
#include <vector>

#include "analysis/Optics.h"

namespace cuchilla::analysis {

struct ZernikeTerm {
  int noll = 0;       // 1 ... kMaxNoll
  double height = 0;  // the surface's coefficient, in the test's unit
};

struct Surface3D {
  Surface revolution;         // the conic and its heights of revolution (Optics' surface)
  double apertureRadius = 0;  // the Zernike terms' unit disc: the mirror's radius
  std::vector<ZernikeTerm> zernike;
};

// The surface's height and gradient at a point.
struct SurfacePoint {
  double z = 0, zx = 0, zy = 0;
};

using Offset = std::array<double, 2>;  // T, along x and y

class Trace3D {
 public:
  Trace3D(Surface3D surface, Source source);

  SurfacePoint at(double x, double y) const;
  // The ray's offset in the knife's plane for the knife at P.
  Offset offset(double x, double y, double position) const;
  // The same from a surface point already found (the simulator's per-pixel table).
  Offset offset(double x, double y, const SurfacePoint& point, double position) const;

  double radiusOfCurvature() const { return surface_.revolution.radiusOfCurvature; }
  Source source() const { return source_; }
  const Surface3D& surface() const { return surface_; }

 private:
  Surface3D surface_;
  Source source_;
  Optics revolution_;
};

// n_theta = (cos theta, sin theta): the knife edge's normal for the edge at theta degrees
// (0: vertical, 90: horizontal).
Offset knifeNormal(double thetaDegrees);

}  // namespace cuchilla::analysis
