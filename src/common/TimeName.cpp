// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TimeName.h"

#include <cstdio>

namespace cuchilla {

std::string startTimeName(std::chrono::system_clock::time_point time) {
  return timeName(localTime(std::chrono::system_clock::to_time_t(time)));
}

std::string timeName(const std::tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d-%02d-%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace cuchilla
