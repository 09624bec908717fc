// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/ZoneSuggestion.h"

#include <cmath>

#include "common/Single.h"

namespace cuchilla {

float suggestedZoneCount(float diameter, float focalLength) {
  const Extended d = diameter;
  const float z = toSingle(std::pow(quotient(d * d, focalLength), static_cast<Extended>(0.4f)));
  return z < 2 ? 2.0f : z;
}

float zoneCountTaken(float count) {
  if (count > 10) count = 10;
  return toSingle(roundHalfEven(count));
}

float suggestedOuterRadius(int zone, int zoneCount, float diameter) {
  const Extended fraction = quotient(zone, zoneCount);
  return toSingle(std::pow(fraction, static_cast<Extended>(0.6f)) * diameter / 2);
}

float suggestedRadiusTaken(int zone, int zoneCount, float diameter) {
  return toSingle(std::floor(suggestedOuterRadius(zone, zoneCount, diameter) + 0.5L));
}

std::vector<float> suggestedZoneRadii(float diameter, float focalLength, int zoneCount) {
  const int n = zoneCount > 0
                    ? zoneCount
                    : static_cast<int>(zoneCountTaken(suggestedZoneCount(diameter, focalLength)));
  std::vector<float> radii;
  for (int i = 1; i <= n; ++i) radii.push_back(suggestedRadiusTaken(i, n, diameter));
  return radii;
}

}  // namespace cuchilla
