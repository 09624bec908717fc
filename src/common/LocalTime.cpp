// SPDX-License-Identifier: GPL-3.0-or-later
// The local time from the C library (the page has its own: platform/web/LocalTime.cpp).
#include <ctime>

#include "common/TimeName.h"

namespace cuchilla {

std::tm localTime(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace cuchilla
