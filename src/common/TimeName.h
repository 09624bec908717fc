// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local times as parts of file names: the journals' and the saved screens' names.
#include <chrono>
#include <string>

namespace cuchilla {

// The local time as a file name: 2026-12-24T21-05-33.
std::string startTimeName(std::chrono::system_clock::time_point time);

}  // namespace cuchilla
