// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "session/Session.h"

namespace cuchilla {

// Clears the screen, shows the five choices and the general-data panel, and returns the
// key the operator presses, 1 to 5. Any other key gets a message on row 17 and a tone.
int mainMenu(Session& session);

// "f/" and the focal ratio rounded half up to one decimal, left-padded to 5 characters.
std::string focalRatioText(float focalLength, float diameter);

}  // namespace cuchilla
