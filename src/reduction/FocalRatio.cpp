// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/FocalRatio.h"

#include <cmath>

#include "common/Single.h"

namespace cuchilla {

float focalRatioCut(float focalLength, float diameter) {
  return toSingle(std::floor(quotient(100 * static_cast<Extended>(focalLength), diameter)) / 100);
}

}  // namespace cuchilla
