// SPDX-License-Identifier: GPL-3.0-or-later
// The page's local time: the browser's Date, in its own zone, instead of the C library's
// (common/LocalTime.cpp, left out of the page), whose first use reads the zone's names out
// of the browser's date texts.
#include <emscripten.h>

#include <ctime>

#include "common/TimeName.h"

namespace {

// clang-format off
EM_JS(void, pageLocalTime, (double seconds, int* fields), {
  const date = new Date(seconds * 1000);
  const parts = [date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(),
                 date.getMinutes(), date.getSeconds()];
  HEAP32.set(parts, fields >> 2);
});
// clang-format on

}  // namespace

namespace cuchilla {

std::tm localTime(std::time_t seconds) {
  int fields[6] = {};
  pageLocalTime(static_cast<double>(seconds), fields);
  std::tm local{};
  local.tm_year = fields[0] - 1900;
  local.tm_mon = fields[1];
  local.tm_mday = fields[2];
  local.tm_hour = fields[3];
  local.tm_min = fields[4];
  local.tm_sec = fields[5];
  return local;
}

}  // namespace cuchilla
