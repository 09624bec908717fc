// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated camera's settings by name, as `cuchilla-report simulate --camera KEY=VALUE`
// takes them (docs/photos.md, "The camera"): the tone curve, the exposure, blur, stray
// light, tilt, the source's shape and the knife's angle (in degrees), the disc's place.
#include <string>

#include "analysis/Simulator.h"

namespace cuchilla::report {

// Sets one setting, "KEY=VALUE", in the scene; the problem in words when the key is not
// one or the value is not a value of it, else empty.
std::string setCameraOption(analysis::Scene& scene, const std::string& assignment);

}  // namespace cuchilla::report
