// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "reduction/ZoneSuggestion.h"
#include "session/Session.h"

namespace cuchilla {

// Asks for the diameter, the focal length, the number of zones (offering a suggestion)
// and the conic constant, on three screens; sets onGraphScreen false first.
void enterMirrorParameters(Session& session);

}  // namespace cuchilla
