// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Simulator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace cuchilla::analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The share of the source's image that the knife leaves free, its centre at `offset` past
// the knife's edge (in the test's unit).
double passed(SourceShape shape, double offset, double width) {
  switch (shape) {
    case SourceShape::Slit:
      return std::clamp(0.5 + offset / width, 0.0, 1.0);
    case SourceShape::Pinhole: {
      // The area of the disc of diameter s beyond a chord at `offset` from its centre.
      const double t = std::clamp(offset / (width / 2), -1.0, 1.0);
      return 1 - (std::acos(t) - t * std::sqrt(1 - t * t)) / kPi;
    }
    case SourceShape::Led:
      return 0.5 * std::erfc(-offset / (width / 4) / std::sqrt(2.0));
  }
  return 0;
}

// From the picture to the mirror and back, for a mirror seen tilted by `tilt` about an axis
// through its centre. From afar (distance 0) the direction across the axis is foreshortened
// by cos(tilt): the disc an ellipse about the centre's image. From `distance` disc radii
// the picture is the mirror's central projection: the near side larger, the ellipse off
// the centre's image. Pixels from the centre's image in, pixels on the mirror (at the
// disc's scale) out.
class View {
 public:
  View(const Camera& camera, double discRadius)
      : tilted_(camera.tilt != 0),
        ca_(std::cos(camera.tiltAxis)),
        sa_(std::sin(camera.tiltAxis)),
        cos_(std::cos(camera.tilt)),
        sin_(std::sin(camera.tilt)),
        depth_(camera.distance * discRadius) {}

  bool tilted() const { return tilted_; }

  void toMirror(double dx, double dy, double& mx, double& my) const {
    if (!tilted_) {
      mx = dx, my = dy;
      return;
    }
    const double along0 = dx * ca_ + dy * sa_, across0 = -dx * sa_ + dy * ca_;
    double along = along0, across = across0 / cos_;
    if (depth_ > 0) {
      // The ray (dx, dy, depth) meets the mirror's plane, its normal (sin sa, -sin ca, cos)
      // through (0, 0, depth), at t; the point's coordinates along the axis (ca, sa, 0) and
      // across it (-cos sa, cos ca, sin).
      const double t = depth_ * cos_ / (depth_ * cos_ - across0 * sin_);
      along = t * along0;
      across = t * across0 * cos_ + (t - 1) * depth_ * sin_;
    }
    mx = along * ca_ - across * sa_;
    my = along * sa_ + across * ca_;
  }

  void toPicture(double mx, double my, double& dx, double& dy) const {
    if (!tilted_) {
      dx = mx, dy = my;
      return;
    }
    const double along = mx * ca_ + my * sa_, across = -mx * sa_ + my * ca_;
    double along0 = along, across0 = across * cos_;
    if (depth_ > 0) {
      const double scale = depth_ / (depth_ + across * sin_);
      along0 *= scale;
      across0 *= scale;
    }
    dx = along0 * ca_ - across0 * sa_;
    dy = along0 * sa_ + across0 * ca_;
  }

  // How fast the distance from the mirror's centre grows per pixel at (dx, dy): the edge's
  // distance in pixels is the radii's difference over it.
  double radialRate(double dx, double dy, double mx, double my, double d) const {
    if (!tilted_ || d == 0) return 1;
    double x1, y1, x2, y2;
    toMirror(dx + 0.5, dy, x1, y1);
    toMirror(dx, dy + 0.5, x2, y2);
    return 2 *
           std::hypot(((x1 - mx) * mx + (y1 - my) * my) / d, ((x2 - mx) * mx + (y2 - my) * my) / d);
  }

 private:
  bool tilted_;
  double ca_, sa_, cos_, sin_, depth_;
};

// A separable Gaussian blur of standard deviation sigma, the frame's edge extended.
void blur(std::vector<double>& image, int width, int height, double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(2 * reach + 1);
  double sum = 0;
  for (int i = -reach; i <= reach; ++i)
    sum += kernel[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
  for (double& k : kernel) k /= sum;
  std::vector<double> line(std::max(width, height));
  for (int y = 0; y < height; ++y) {
    double* row = image.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int i = -reach; i <= reach; ++i)
        v += kernel[i + reach] * row[std::clamp(x + i, 0, width - 1)];
      line[x] = v;
    }
    std::copy(line.begin(), line.begin() + width, row);
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      double v = 0;
      for (int i = -reach; i <= reach; ++i)
        v += kernel[i + reach] * image[std::size_t(std::clamp(y + i, 0, height - 1)) * width + x];
      line[y] = v;
    }
    for (int y = 0; y < height; ++y) image[std::size_t(y) * width + x] = line[y];
  }
}

struct Speck {
  double x, y, radius, opacity;  // on the mirror, pixels from the disc's centre
};

std::vector<Speck> specks(const Camera& camera, double discRadius) {
  std::mt19937 engine(camera.dustSeed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Speck> out;
  for (int i = 0; i < camera.dust; ++i) {
    const double r = discRadius * 0.95 * std::sqrt(u(engine)), a = 2 * kPi * u(engine);
    out.push_back({r * std::cos(a), r * std::sin(a), 1 + 3 * u(engine), 0.3 + 0.5 * u(engine)});
  }
  return out;
}

}  // namespace

double toneCurve(const Camera& camera, double x) {
  x = std::clamp(x, 0.0, 1.0);
  const auto srgb = [](double v) {
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  };
  switch (camera.tone) {
    case Tone::Linear:
      return x;
    case Tone::Srgb:
      return srgb(x);
    case Tone::Gamma:
      return std::pow(x, 1 / camera.gamma);
    case Tone::SCurve: {
      const auto logistic = [&](double v) {
        return 1 / (1 + std::exp(-camera.contrast * (v - 0.5)));
      };
      return (logistic(srgb(x)) - logistic(0)) / (logistic(1) - logistic(0));
    }
  }
  return x;
}

Raster simulate(const Optics& optics, const Scene& scene, double position, bool knifeWithdrawn) {
  const Camera& camera = scene.camera;
  const int channels = camera.colour() ? 3 : 1;
  Raster out(scene.width, scene.height, channels);
  const Disc& disc = scene.disc;
  const double unitsPerPixel = scene.mirrorRadius / disc.radius;
  // rho over the disc, tabulated finely along the radius and interpolated.
  const int samples = std::max(64, static_cast<int>(disc.radius * 4));
  std::vector<double> table(samples + 2);
  const double step = scene.mirrorRadius / samples;
  for (int i = 0; i < samples + 2; ++i) {
    table[i] = optics.rho(std::min(i * step, scene.mirrorRadius), position);
  }
  const View view(camera, disc.radius);
  const double gx = std::cos(scene.gradientAngle), gy = std::sin(scene.gradientAngle);
  const double kx = std::cos(scene.knifeAngle), ky = std::sin(scene.knifeAngle);
  const double cornerSquared = (scene.width * scene.width + scene.height * scene.height) / 4.0;
  // The fringes fade over three periods; they are drawn out to nine, either side of the rim.
  const double fringeReach = camera.rimFringes > 0 ? 9 * camera.rimFringePeriod : 0;

  // The mirror's light (above the dark ground) in every pixel.
  std::vector<double> light(std::size_t(scene.width) * scene.height);
  for (int y = 0; y < scene.height; ++y) {
    const double dy = y + 0.5 - disc.y;
    for (int x = 0; x < scene.width; ++x) {
      const double dx = x + 0.5 - disc.x;
      double mx, my;
      view.toMirror(dx, dy, mx, my);
      const double d = std::hypot(mx, my);
      // The signed distance to the rim in the picture's pixels (positive inside).
      const double scale = view.radialRate(dx, dy, mx, my, d);
      const double inside = (disc.radius - d) / scale;
      const double cover = std::clamp(inside + 0.5, 0.0, 1.0);
      double value = 0;
      const bool fringed = fringeReach > 0 && std::abs(inside) < fringeReach;
      if (cover > 0 || fringed) {
        double f = 1;
        if (!knifeWithdrawn) {
          const double r = std::min(d, disc.radius) * unitsPerPixel;
          const double at = r / step;
          const int i = std::min(static_cast<int>(at), samples);
          const double rho = table[i] + (at - i) * (table[i + 1] - table[i]);
          const double cosPhi = d > 0 ? (mx * kx + my * ky) / d : 0;
          f = passed(scene.sourceShape, rho * cosPhi - scene.knifeLateral, scene.sourceWidth);
        }
        const double lit = 1 + 0.5 * scene.gradient * (dx * gx + dy * gy) / disc.radius;
        value = scene.brightness * lit * cover * f;
        if (fringed) {
          const double phase = 2 * kPi * inside / camera.rimFringePeriod;
          const double fade = std::exp(-std::abs(inside) / (3 * camera.rimFringePeriod));
          const double ripple = inside > 0 ? std::cos(phase) : 0.5 * (1 + std::cos(phase));
          value += scene.brightness * lit * f * camera.rimFringes * ripple * fade *
                   (inside > 0 ? cover : 1 - cover);
        }
        if (camera.hotSpot > 0) {
          const double hx = mx / disc.radius - camera.hotSpotX,
                       hy = my / disc.radius - camera.hotSpotY;
          value *= 1 + camera.hotSpot * std::exp(-0.5 * (hx * hx + hy * hy) /
                                                 (camera.hotSpotWidth * camera.hotSpotWidth));
        }
      }
      if (camera.rimGlow > 0) {
        const double w = camera.rimGlowWidth;
        value += scene.brightness * camera.rimGlow * std::exp(-0.5 * inside * inside / (w * w));
      }
      if (camera.vignette > 0) {
        const double cx = x + 0.5 - scene.width / 2.0, cy = y + 0.5 - scene.height / 2.0;
        value *= 1 - camera.vignette * (cx * cx + cy * cy) / cornerSquared;
      }
      light[std::size_t(y) * scene.width + x] = value;
    }
  }
  // Dust on the mirror darkens what lies under it, in every picture alike.
  for (const Speck& speck : specks(camera, disc.radius)) {
    double sx, sy;
    view.toPicture(speck.x, speck.y, sx, sy);
    const int reach = static_cast<int>(std::ceil(speck.radius)) + 2;
    const int cx = static_cast<int>(std::floor(disc.x + sx)),
              cy = static_cast<int>(std::floor(disc.y + sy));
    for (int y = std::max(0, cy - reach); y <= std::min(scene.height - 1, cy + reach); ++y) {
      for (int x = std::max(0, cx - reach); x <= std::min(scene.width - 1, cx + reach); ++x) {
        double mx, my;
        view.toMirror(x + 0.5 - disc.x, y + 0.5 - disc.y, mx, my);
        const double depth =
            std::clamp(speck.radius - std::hypot(mx - speck.x, my - speck.y) + 0.5, 0.0, 1.0);
        light[std::size_t(y) * scene.width + x] *= 1 - speck.opacity * depth;
      }
    }
  }
  // A ghost: a faint copy of the light, displaced (bilinear), added to it.
  if (camera.ghost > 0) {
    const std::vector<double> copy = light;
    const double ox = camera.ghostX * disc.radius, oy = camera.ghostY * disc.radius;
    for (int y = 0; y < scene.height; ++y) {
      for (int x = 0; x < scene.width; ++x) {
        const double fx = x - ox, fy = y - oy;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        const auto at = [&](int xi, int yi) {
          return xi < 0 || yi < 0 || xi >= scene.width || yi >= scene.height
                     ? 0.0
                     : copy[std::size_t(yi) * scene.width + xi];
        };
        const double v = (1 - ty) * ((1 - tx) * at(x0, y0) + tx * at(x0 + 1, y0)) +
                         ty * ((1 - tx) * at(x0, y0 + 1) + tx * at(x0 + 1, y0 + 1));
        light[std::size_t(y) * scene.width + x] += camera.ghost * v;
      }
    }
  }
  if (camera.blur > 0) blur(light, scene.width, scene.height, camera.blur);

  // The sensor: the exposure, the noise, white, the tone curve, 8 bits.
  std::mt19937 engine(scene.seed);
  std::normal_distribution<double> noise(0.0, scene.noise > 0 ? scene.noise : 1.0);
  const bool linear = camera.tone == Tone::Linear;
  for (int y = 0; y < scene.height; ++y) {
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < scene.width; ++x) {
      double value = (scene.background + light[std::size_t(y) * scene.width + x]) * camera.gain;
      if (scene.noise > 0) value += noise(engine);
      for (int c = 0; c < channels; ++c) {
        const double v = value * camera.tint[c];
        const double level =
            linear ? v * (255 / camera.white) : 255 * toneCurve(camera, v / camera.white);
        row[x * channels + c] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
      }
    }
  }
  return out;
}

}  // namespace cuchilla::analysis
