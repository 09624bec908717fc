// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Optics.h"

#include <cmath>
#include <stdexcept>

namespace cuchilla::analysis {

namespace {

// Gauss-Legendre nodes and weights on [-1, 1], 8 points.
constexpr double kNode[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                             -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                             0.7966664774136267,  0.9602898564975363};
constexpr double kWeight[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                               0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                               0.2223810344533745, 0.1012285362903763};
constexpr int kPanels = 16;

}  // namespace

Optics::Optics(Surface surface, Source source) : surface_(std::move(surface)), source_(source) {
  const auto& x = surface_.radii;
  const auto& y = surface_.heights;
  if (x.size() != y.size()) throw std::invalid_argument("one height per radius");
  const std::size_t n = x.size();
  second_.assign(n, 0.0);
  if (n < 3) return;
  // The spline's tridiagonal system, solved by the Thomas algorithm: natural at its ends,
  // but flat on the axis when it starts there (a surface of revolution has no slope at its
  // centre).
  const bool axis = x[0] == 0;
  std::vector<double> c(n, 0.0), d(n, 0.0);
  if (axis) {
    const double h0 = x[1] - x[0];
    c[0] = 0.5;
    d[0] = 3 * (y[1] - y[0]) / (h0 * h0);
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
    const double diag = 2 * (h0 + h1) - h0 * c[i - 1];
    const double rhs = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0) - h0 * d[i - 1];
    c[i] = h1 / diag;
    d[i] = rhs / diag;
  }
  for (std::size_t i = n - 1; i-- > (axis ? 0 : 1);) second_[i] = d[i] - c[i] * second_[i + 1];
}

double Optics::sag(double r) const {
  const double R = surface_.radiusOfCurvature;
  double z = r * r / (R + std::sqrt(R * R - (1 + surface_.conic) * r * r));
  const auto& x = surface_.radii;
  if (x.size() == 1) z += surface_.heights[0];
  if (x.size() >= 2) {
    std::size_t i = 1;
    while (i + 1 < x.size() && r > x[i]) ++i;
    const double h = x[i] - x[i - 1];
    const double t = (r - x[i - 1]) / h;
    const double y0 = surface_.heights[i - 1], y1 = surface_.heights[i];
    const double m0 = second_[i - 1], m1 = second_[i];
    z += (1 - t) * y0 + t * y1 +
         h * h / 6 * (((1 - t) * (1 - t) - 1) * (1 - t) * m0 + (t * t - 1) * t * m1);
  }
  return z;
}

double Optics::slope(double r) const {
  const double R = surface_.radiusOfCurvature;
  double m = r / std::sqrt(R * R - (1 + surface_.conic) * r * r);
  const auto& x = surface_.radii;
  if (x.size() >= 2) {
    std::size_t i = 1;
    while (i + 1 < x.size() && r > x[i]) ++i;
    const double h = x[i] - x[i - 1];
    const double t = (r - x[i - 1]) / h;
    const double m0 = second_[i - 1], m1 = second_[i];
    m += (surface_.heights[i] - surface_.heights[i - 1]) / h +
         h / 6 * ((1 - 3 * (1 - t) * (1 - t)) * m0 + (3 * t * t - 1) * m1);
  }
  return m;
}

double Optics::rho(double r, double position) const {
  const double R = surface_.radiusOfCurvature;
  const double knife = R + position;
  const double source = source_ == Source::Moving ? knife : R;
  const double z = sag(r), m = slope(r);
  // Incoming direction (source to surface) and the unit normal towards the centre.
  double dx = r, dz = z - source;
  const double length = std::hypot(dx, dz);
  dx /= length;
  dz /= length;
  const double norm = std::hypot(m, 1.0);
  const double nx = -m / norm, nz = 1 / norm;
  const double dot = dx * nx + dz * nz;
  const double ox = dx - 2 * dot * nx, oz = dz - 2 * dot * nz;
  return r + (knife - z) / oz * ox;
}

double Optics::balance(double a, double b, double position) const {
  double sum = 0;
  const double panel = (b - a) / kPanels;
  for (int p = 0; p < kPanels; ++p) {
    const double mid = a + (p + 0.5) * panel;
    for (int k = 0; k < 8; ++k) {
      const double r = mid + 0.5 * panel * kNode[k];
      sum += kWeight[k] * rho(r, position) * r;
    }
  }
  return sum * 0.5 * panel;
}

double Optics::reading(double a, double b) const {
  // The balance falls as the knife moves out, almost linearly: secant steps from the
  // paraxial guess, then bisection inside the bracket they found should they stall.
  const double R = surface_.radiusOfCurvature;
  const double scale = source_ == Source::Fixed ? 2 : 1;
  double p0 = scale * (a * a + b * b) / (4 * R);
  double p1 = p0 + 1e-3 * (b + 1e-9 * R);
  double g0 = balance(a, b, p0), g1 = balance(a, b, p1);
  for (int i = 0; i < 60 && g1 != g0; ++i) {
    const double p2 = p1 - g1 * (p1 - p0) / (g1 - g0);
    p0 = p1;
    g0 = g1;
    p1 = p2;
    g1 = balance(a, b, p1);
    if (std::abs(p1 - p0) < 1e-13 * R) break;
  }
  if (!std::isfinite(p1)) throw std::runtime_error("the zone's balance has no root");
  return p1;
}

std::vector<double> Optics::readings(const Zones& zones) const {
  std::vector<double> out;
  for (std::size_t i = 0; i < zones.count(); ++i)
    out.push_back(reading(zones.inner(i), zones.outer(i)));
  return out;
}

}  // namespace cuchilla::analysis
