// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/model/TestDate.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace cuchilla::report {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long daysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::string TestDate::text() const {
  std::string text = iso();
  if (hasTime) {
    text[10] = ' ';
    if (second == 0) text.erase(16, 3);  // ":00"
  }
  return text;
}

std::string TestDate::iso() const {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  if (hasTime) {
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), "T%02d:%02d:%02d",
                       hour, minute, second);
  }
  if (offsetMinutes) {
    const int off = std::abs(*offsetMinutes);
    if (off == 0) {
      std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), "Z");
    } else {
      std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), "%c%02d:%02d",
                    *offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    }
  }
  return buffer;
}

double TestDate::key() const {
  const double seconds = static_cast<double>(daysFromCivil(year, month, day)) * 86400 +
                         hour * 3600.0 + minute * 60.0 + second;
  return seconds - (offsetMinutes ? *offsetMinutes * 60.0 : 0.0);
}

namespace {

// A field of 1 to `width` decimal digits at `at`, which is moved past it: no sign, no blanks.
bool readDigits(const std::string& text, std::size_t& at, std::size_t width, int& value) {
  std::size_t count = 0;
  value = 0;
  while (count < width && at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++count;
  }
  return count > 0;
}

}  // namespace

bool journalDate(const std::string& name, TestDate& date) {
  // YYYY-MM-DDTHH-MM-SS, as the program names its journals (a field may be shorter).
  TestDate d;
  int* const fields[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
  const char separators[] = "--T--";
  std::size_t at = 0;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0 && (at >= name.size() || name[at++] != separators[i - 1])) return false;
    if (!readDigits(name, at, i == 0 ? 4 : 2, *fields[i])) return false;
  }
  // A second start in the same second is "-2", "-3" ...
  const std::string rest = name.substr(at);
  if (!rest.empty() && (rest.size() < 2 || rest[0] != '-' ||
                        rest.find_first_not_of("0123456789", 1) != std::string::npos)) {
    return false;
  }
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
      d.second > 60) {
    return false;
  }
  d.hasTime = true;
  date = d;
  return true;
}

}  // namespace cuchilla::report
