// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "reduction/ZoneSuggestion.h"
#include "session/Session.h"

namespace cuchilla {

// Lists the suggested outer radius of every zone, then asks for each; an empty entry takes
// the suggestion rounded half up to a whole millimetre.
void enterZoneRadii(Session& session);

}  // namespace cuchilla
