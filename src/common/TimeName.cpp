// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TimeName.h"

namespace cuchilla {

std::string startTimeName(std::chrono::system_clock::time_point time) {
  return timeName(localTime(std::chrono::system_clock::to_time_t(time)));
}

std::string timeName(const std::tm& local) {
  // Written digit by digit: the C library's formatting costs the page the compiling of
  // its printf at start.
  std::string text;
  auto digits = [&text](int value, int count) {
    char buffer[12];
    int n = 0;
    unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
    do buffer[n++] = static_cast<char>('0' + rest % 10), rest /= 10;
    while (rest != 0 || n < count);
    while (n > 0) text += buffer[--n];
  };
  digits(local.tm_year + 1900, 4);
  text += '-';
  digits(local.tm_mon + 1, 2);
  text += '-';
  digits(local.tm_mday, 2);
  text += 'T';
  digits(local.tm_hour, 2);
  text += '-';
  digits(local.tm_min, 2);
  text += '-';
  digits(local.tm_sec, 2);
  return text;
}

}  // namespace cuchilla
