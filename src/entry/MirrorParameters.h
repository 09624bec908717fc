#pragma once
#include "app/Session.h"
#include "reduction/ZoneSuggestion.h"

namespace cuchilla {

// Asks for the diameter, the focal length, the number of zones (offering a suggestion)
// and the conic constant, on three screens; sets onGraphScreen false first.
void enterMirrorParameters(Session& session);

// The colour-10 rectangle around the entry lists, pixel corners (16, 16) and (491, 336).
void drawEntryFrame(GraphicsScreen& graphics);

}  // namespace cuchilla
