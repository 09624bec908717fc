// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Foucaultgrams of a surface traced in three dimensions (Trace3D), with the knife's edge
// turned to any orientation: the pupil point (x, y) passes
// f = clamp(0.5 + (T(x, y, P) . n_theta - e) / s, 0, 1) of its light, and the picture is
// background + brightness x illumination x f, in 8 bits, with noise, as Simulator's. The
// surface is found once for every pixel of the disc, then each picture traces the rays alone.
#include <vector>

#include "analysis/Raster.h"
#include "analysis/Simulator.h"
#include "analysis/Surface3D.h"

namespace cuchilla::analysis {

class MapSimulator {
 public:
  // The scene's disc and mirrorRadius place the mirror; its noise is drawn from its seed
  // and the picture's number, so that every picture has noise of its own.
  MapSimulator(const Trace3D& trace, const Scene& scene);

  // The picture at knife position P with the edge at thetaDegrees (0 vertical, 90
  // horizontal); `withdrawn` draws the fully lit disc.
  Raster picture(double position, double thetaDegrees, bool withdrawn = false,
                 unsigned pictureNumber = 0) const;

 private:
  const Trace3D& trace_;
  Scene scene_;
  struct Pixel {
    int index;    // y * width + x
    float cover;  // the share of the pixel inside the disc
    double x, y;  // the map's coordinates of the point sampled
    SurfacePoint point;
  };
  std::vector<Pixel> pixels_;
};

}  // namespace cuchilla::analysis
