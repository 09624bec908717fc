// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace cuchilla {

// The focal ratio F / D cut down to two decimals: floor(100 F / D) / 100, as a single.
float focalRatioCut(float focalLength, float diameter);

}  // namespace cuchilla
