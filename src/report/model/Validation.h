// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the reduction can take: the check every reader makes of the test it read.
#include <functional>
#include <string>

#include "report/model/TestInput.h"

namespace cuchilla::report {

// How far past the rim the last edge may lie, as a fraction of the radius: published data
// sheets round it outwards. Such an edge is reduced as given, with a warning.
inline constexpr double kRimAllowance = 0.05;

// Throws InputError for anything the reduction cannot take: fewer than 2 or more than 64
// zones, edges not increasing or more than kRimAllowance past the rim, a set of the wrong
// size, R, the diameter or the wavelength not positive, a value that is not finite, a
// reading uncertainty negative or not one per zone.
void validate(const TestInput& input,
              const std::function<int(const std::string& field)>& lineOf = {});

}  // namespace cuchilla::report
