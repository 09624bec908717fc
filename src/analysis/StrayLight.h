// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Light that does not follow the knife: a ghost reflection (in the camera's lens or the
// phone's cover glass) adds a faint copy of the picture's light, displaced, to every
// picture. Where the copy leaves the disc it lies on the dark ground beside it, a crescent
// lit by that share of the disc's light: found there, in the reference, and taken out of
// every picture's light (docs/photos.md).
#include <array>

#include "analysis/Disc.h"
#include "analysis/Raster.h"

namespace cuchilla::analysis {

// The ghost: the picture's light above its dark ground, times `share`, added again
// displaced by (x, y) pixels. A share of 0: none found.
struct Ghost {
  double x = 0, y = 0;
  double share = 0;
};

// The ghost in a picture of the lit disc (the light of each grey level in `light`): the
// displacement and share that best explain the dark ground's light beside the disc, past
// the edge's band, by the disc's own light. A share under 1 %, or not clearly above the
// ground's noise, is taken as none.
Ghost findGhost(const Raster& grey, const std::array<float, 256>& light, const Disc& disc);

}  // namespace cuchilla::analysis
