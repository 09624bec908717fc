// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local times as parts of file names: the journals' and the saved screens' names.
#include <chrono>
#include <ctime>
#include <string>

namespace cuchilla {

// The local time as a file name: 2026-12-24T21-05-33.
std::string startTimeName(std::chrono::system_clock::time_point time);

// A broken-down local time written so (only its date and time of day are read).
std::string timeName(const std::tm& local);

// The local time of a moment. The C library's localtime_r natively (LocalTime.cpp); in the
// page the browser's own clock and zone (platform/web/LocalTime.cpp), which tell it without
// the C library's reading of the zone's names, the page's part of a millisecond at start.
std::tm localTime(std::time_t seconds);

}  // namespace cuchilla
