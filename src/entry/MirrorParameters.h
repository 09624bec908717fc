#pragma once
#include "session/Session.h"

namespace cuchilla {

// Asks for the diameter, the focal length, the number of zones (offering a suggestion)
// and the conic constant, on three screens; sets onGraphScreen false first.
void enterMirrorParameters(Session& session);

// (D^2 / F)^0.4, at least 2: the number of zones suggested for the mirror, unrounded.
float suggestedZoneCount(float diameter, float focalLength);

}  // namespace cuchilla
