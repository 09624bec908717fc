// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "session/Session.h"

namespace cuchilla {

// The whole program: the introduction, the title picture, then the phases over the one
// MirrorTest as the main menu chooses them. Returns when the operator picks choice 5.
void runProgram(Session& session);

// The introduction on the start-up text screen, ended by any key.
void showIntroduction(TextConsole& console);

}  // namespace cuchilla
