// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "session/Session.h"

namespace cuchilla {

// The reduction with its calculation notice on the input row; as its last step it takes
// one keystroke typed ahead, if one is waiting, and drops it.
void runReduction(Session& session);

}  // namespace cuchilla
