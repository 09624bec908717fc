// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Simulator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace cuchilla::analysis {

Raster simulate(const Optics& optics, const Scene& scene, double position, bool knifeWithdrawn) {
  Raster out(scene.width, scene.height, 1);
  const Disc& disc = scene.disc;
  const double unitsPerPixel = scene.mirrorRadius / disc.radius;
  // rho over the disc, tabulated finely along the radius and interpolated.
  const int samples = std::max(64, static_cast<int>(disc.radius * 4));
  std::vector<double> table(samples + 2);
  const double step = scene.mirrorRadius / samples;
  for (int i = 0; i < samples + 2; ++i) {
    table[i] = optics.rho(std::min(i * step, scene.mirrorRadius), position);
  }
  std::mt19937 engine(scene.seed);
  std::normal_distribution<double> noise(0.0, scene.noise > 0 ? scene.noise : 1.0);
  const double gx = std::cos(scene.gradientAngle), gy = std::sin(scene.gradientAngle);
  for (int y = 0; y < scene.height; ++y) {
    std::uint8_t* row = out.row(y);
    const double dy = y + 0.5 - disc.y;
    for (int x = 0; x < scene.width; ++x) {
      const double dx = x + 0.5 - disc.x;
      const double d = std::hypot(dx, dy);
      const double cover = std::clamp(disc.radius - d + 0.5, 0.0, 1.0);
      double value = scene.background;
      if (cover > 0) {
        double f = 1;
        if (!knifeWithdrawn) {
          const double r = std::min(d, disc.radius) * unitsPerPixel;
          const double at = r / step;
          const int i = std::min(static_cast<int>(at), samples);
          const double rho = table[i] + (at - i) * (table[i + 1] - table[i]);
          const double cosPhi = d > 0 ? dx / d : 0;
          f = std::clamp(0.5 + (rho * cosPhi - scene.knifeLateral) / scene.sourceWidth, 0.0, 1.0);
        }
        const double light = 1 + 0.5 * scene.gradient * (dx * gx + dy * gy) / disc.radius;
        value += scene.brightness * light * cover * f;
      }
      if (scene.noise > 0) value += noise(engine);
      row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
  return out;
}

}  // namespace cuchilla::analysis
