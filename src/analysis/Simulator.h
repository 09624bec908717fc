// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Foucaultgrams on the model of Optics: a slit source of width s and the knife's edge at
// lateral position e (the knife covers the side x < e, seen from behind it); a pupil point
// at (r, phi) passes f = clamp(0.5 + (rho(r, P) cos phi - e) / s, 0, 1) of its light, and
// the picture is background + brightness x illumination(x, y) x f, in 8 bits, with noise.
#include <cstdint>

#include "analysis/Disc.h"
#include "analysis/Optics.h"
#include "analysis/Raster.h"

namespace cuchilla::analysis {

struct Scene {
  int width = 1000, height = 1000;
  Disc disc{500, 500, 400};
  double mirrorRadius = 100;  // the mirror's radius in the test's unit (the disc's edge)
  double sourceWidth = 0.2;   // s, in the test's unit
  double knifeLateral = 0;    // e, in the test's unit
  double background = 16;     // grey level of the dark ground
  double brightness = 200;    // grey level added by the fully lit mirror
  double gradient = 0;        // the lighting's relative change from one side to the other
  double gradientAngle = 0;   // its direction, radians from +x towards +y (down)
  double noise = 0;           // standard deviation of the noise, grey levels
  std::uint32_t seed = 1;
};

// The picture at knife position P; `knifeWithdrawn` draws the fully lit disc (f = 1).
Raster simulate(const Optics& optics, const Scene& scene, double position,
                bool knifeWithdrawn = false);

}  // namespace cuchilla::analysis
