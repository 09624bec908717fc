// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MapSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/NormalDraws.h"

namespace cuchilla::analysis {

// Draws knife-edge pictures in two stages. The constructor traces the surface once for each pixel
// the disc covers and keeps the points; picture() reuses them for one knife position and angle,
// then turns the summed light into noisy 8-bit samples. The scene is copied but the trace is held
// by reference, so it must outlive this object. The disc is taken as round: its minor and axis are
// not read.
MapSimulator::MapSimulator(const Trace3D& trace, const Scene& scene)
    : trace_(trace), scene_(scene) {
  const Disc& disc = scene.disc;
  const double unitsPerPixel = scene.mirrorRadius / disc.radius;
  const int top = std::max(0, static_cast<int>(std::floor(disc.y - disc.radius - 1)));
  const int bottom = std::min(scene.height, static_cast<int>(std::ceil(disc.y + disc.radius + 1)));
  const int left = std::max(0, static_cast<int>(std::floor(disc.x - disc.radius - 1)));
  const int right = std::min(scene.width, static_cast<int>(std::ceil(disc.x + disc.radius + 1)));
  for (int py = top; py < bottom; ++py) {
    const double dy = py + 0.5 - disc.y;
    for (int px = left; px < right; ++px) {
      const double dx = px + 0.5 - disc.x;
      const double d = std::hypot(dx, dy);
      // Falls from 1 to 0 over one pixel centred on the edge: with radius 100, a pixel centre at
      // 100.2 gets 0.3, and at 100.5 or beyond it is dropped.
      const double cover = std::clamp(disc.radius - d + 0.5, 0.0, 1.0);
      if (cover <= 0) continue;
      // Pixels cut by the edge sample the mirror at its edge; y up in the map.
      const double shrink = d > disc.radius ? disc.radius / d : 1.0;
      const double x = dx * shrink * unitsPerPixel, y = -dy * shrink * unitsPerPixel;
      pixels_.push_back({py * scene.width + px, static_cast<float>(cover), x, y, trace.at(x, y)});
    }
  }
}

Raster MapSimulator::picture(double position, double thetaDegrees, bool withdrawn,
                             unsigned pictureNumber) const {
  const Scene& s = scene_;
  std::vector<float> light(std::size_t(s.width) * s.height, static_cast<float>(s.background));
  const Offset n = knifeNormal(thetaDegrees);
  const double gx = std::cos(s.gradientAngle), gy = std::sin(s.gradientAngle);
  const double pixelsPerUnit = s.disc.radius / s.mirrorRadius;
  for (const Pixel& p : pixels_) {
    double f = 1;
    if (!withdrawn) {
      const Offset t = trace_.offset(p.x, p.y, p.point, position);
      // Half the light passes where the offset along n equals knifeLateral; a quarter of
      // sourceWidth beyond that, f is 0.75.
      f = std::clamp(0.5 + (t[0] * n[0] + t[1] * n[1] - s.knifeLateral) / s.sourceWidth, 0.0, 1.0);
    }
    // The lighting's gradient in the picture's own directions (y down).
    const double along = (p.x * gx - p.y * gy) * pixelsPerUnit / s.disc.radius;
    light[p.index] +=
        static_cast<float>(s.brightness * (1 + 0.5 * s.gradient * along) * p.cover * f);
  }
  Raster out(s.width, s.height, 1);
  // The same seed and pictureNumber repeat the same noise, so a series needs a different number
  // for each picture.
  NormalDraws noise(s.seed * 2654435761u + pictureNumber);
  // The sensor: the exposure, the noise, white, the camera's tone curve, 8 bits.
  const Camera& camera = s.camera;
  const bool linear = camera.tone == Tone::Linear;
  for (std::size_t i = 0; i < light.size(); ++i) {
    const double value = (light[i] + (s.noise > 0 ? s.noise * noise.next() : 0)) * camera.gain;
    const double level =
        linear ? value * (255 / camera.white) : 255 * toneCurve(camera, value / camera.white);
    // Clamped before the cast, since a level of 260 would otherwise wrap to 4.
    out.samples[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
  }
  return out;
}

}  // namespace cuchilla::analysis
