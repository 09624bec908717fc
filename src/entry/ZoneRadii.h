#pragma once
#include "session/Session.h"

namespace cuchilla {

// Lists the suggested outer radius of every zone, then asks for each; an empty entry takes
// the suggestion rounded half up to a whole millimetre.
void enterZoneRadii(Session& session);

// (i / N)^0.6 * D / 2: the suggested outer radius of zone i of N, in mm.
float suggestedOuterRadius(int zone, int zoneCount, float diameter);

}  // namespace cuchilla
