// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TimeName.h"

#include <ctime>

namespace cuchilla {

std::string startTimeName(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
  return text;
}

}  // namespace cuchilla
