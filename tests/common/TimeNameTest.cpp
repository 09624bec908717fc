// SPDX-License-Identifier: GPL-3.0-or-later
// File names from local times: every part at its width, zeros in front.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/TimeName.h"

namespace cuchilla {
namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

TEST(TimeName, EveryPartAtItsWidth) {
  const struct {
    std::tm local;
    const char* name;
  } cases[] = {
      {at(2026, 12, 24, 21, 5, 33), "2026-12-24T21-05-33"},
      {at(2027, 1, 1, 0, 0, 0), "2027-01-01T00-00-00"},
      {at(1999, 9, 9, 9, 9, 9), "1999-09-09T09-09-09"},
      {at(987, 10, 31, 23, 59, 60), "0987-10-31T23-59-60"},  // a leap second as it comes
      {at(12345, 6, 15, 12, 30, 45), "12345-06-15T12-30-45"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeName(c.local), c.name);
}

}  // namespace
}  // namespace cuchilla
