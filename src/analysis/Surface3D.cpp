// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Surface3D.h"

#include <cmath>
#include <stdexcept>

#include "analysis/Zernike.h"

namespace cuchilla::analysis {

// Finds where a ray from the source, reflected at a surface point, crosses the knife's plane. The
// surface is a figure of revolution plus Zernike terms; at() sums their heights and gradients, and
// offset() builds the normal from that gradient. The revolution part is built from surface_, as
// the parameter has been moved from, so surface_ must stay declared before revolution_.
Trace3D::Trace3D(Surface3D surface, Source source)
    : surface_(std::move(surface)), source_(source), revolution_(surface_.revolution, source) {
  for (const ZernikeTerm& t : surface_.zernike) {
    if (t.noll < 1 || t.noll > kMaxNoll) throw std::invalid_argument("Zernike terms up to Z37");
  }
  if (!surface_.zernike.empty() && !(surface_.apertureRadius > 0))
    throw std::invalid_argument("Zernike terms need the mirror's radius");
}

SurfacePoint Trace3D::at(double x, double y) const {
  const double r = std::hypot(x, y);
  SurfacePoint p;
  p.z = revolution_.sag(r);
  const double m = revolution_.slope(r);
  // At the centre x / r would be 0 / 0, so the gradient of revolution stays 0.
  if (r > 0) {
    p.zx = m * x / r;
    p.zy = m * y / r;
  }
  const double a = surface_.apertureRadius;
  for (const ZernikeTerm& t : surface_.zernike) {
    const ZernikeValue v = zernike(t.noll, x / a, y / a);
    p.z += t.height * v.value;
    // The derivatives are per unit of x / a, so the chain rule divides them by a.
    p.zx += t.height * v.dx / a;
    p.zy += t.height * v.dy / a;
  }
  return p;
}

Offset Trace3D::offset(double x, double y, double position) const {
  return offset(x, y, at(x, y), position);
}

Offset Trace3D::offset(double x, double y, const SurfacePoint& p, double position) const {
  const double R = surface_.revolution.radiusOfCurvature;
  const double knife = R + position;
  const double source = source_ == Source::Moving ? knife : R;
  // Incoming direction (source on the axis to the surface) and the unit normal towards the
  // centre of curvature.
  double dx = x, dy = y, dz = p.z - source;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  dx /= length;
  dy /= length;
  dz /= length;
  const double norm = std::sqrt(p.zx * p.zx + p.zy * p.zy + 1);
  const double nx = -p.zx / norm, ny = -p.zy / norm, nz = 1 / norm;
  const double dot = dx * nx + dy * ny + dz * nz;
  const double ox = dx - 2 * dot * nx, oy = dy - 2 * dot * ny, oz = dz - 2 * dot * nz;
  // Stretches the ray from height p.z to the knife's plane. At the centre with p.z = 0, R = 1000,
  // P = 0 and zx = 0.001, the reflected direction is about (-0.002, 0, 1), t about 1000 and the
  // offset about -2 along x.
  const double t = (knife - p.z) / oz;
  return {x + t * ox, y + t * oy};
}

Offset knifeNormal(double thetaDegrees) {
  const double t = thetaDegrees * (3.14159265358979323846 / 180);
  // Whole quarter turns exactly, so that theta = 90 has no x part at all.
  if (thetaDegrees == 0) return {1, 0};
  // The cosine of the rounded angle would leave about 6e-17 here.
  if (thetaDegrees == 90) return {0, 1};
  return {std::cos(t), std::sin(t)};
}

}  // namespace cuchilla::analysis
