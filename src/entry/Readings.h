// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "session/Session.h"

namespace cuchilla {

// One knife-edge reading per zone on the readings picture, then the results window and
// the Y magnification.
void enterReadings(Session& session);

// The Y magnification prompt alone; an empty entry or 0 keeps the previous value, 1 when
// there is none.
void enterYMagnification(Session& session);

}  // namespace cuchilla
